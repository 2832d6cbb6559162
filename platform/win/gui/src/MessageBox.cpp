#include "MessageBox.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <memory>

#include "Application.h"
#include "DialogUnits.h"
#include "DialogWindow.h"
#include "WindowManager.h"
#include "win/window.h"

namespace win::gui {
namespace {

// In dialog units of the box's font: the margin around the text and the
// button, and the push button's size.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

QString FromWide(LPCWSTR text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Keeps the list of open boxes right however the box's loop is left.
class OpenBoxEntry {
public:
    explicit OpenBoxEntry(MessageBoxWindow* box) { OpenMessageBoxes().emplace_back(box); }
    ~OpenBoxEntry() { OpenMessageBoxes().pop_back(); }
    OpenBoxEntry(const OpenBoxEntry&) = delete;
    OpenBoxEntry& operator=(const OpenBoxEntry&) = delete;
};

// The program's dialog whose loop runs innermost, once it has a window.
QWidget* RunningDialog()
{
    const auto& dialogs = DialogWindow::ModalDialogs();
    if (dialogs.empty() || dialogs.back()->windowHandle() == nullptr) {
        return nullptr;
    }
    return dialogs.back();
}

}  // namespace

std::vector<QPointer<MessageBoxWindow>>& OpenMessageBoxes()
{
    static std::vector<QPointer<MessageBoxWindow>> boxes;
    return boxes;
}

MessageBoxWindow::MessageBoxWindow(const QString& caption, const QString& text)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_text(new QLabel(text, this)), m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    // Its own loop, not the toolkit's modal one: the dialog stays usable and
    // its handlers can run inside this call.
    setWindowModality(Qt::NonModal);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_ok->setDefault(true);
    m_ok->setFocus(Qt::OtherFocusReason);
    // Whichever way the box goes (OK, Enter, Esc, the close button), an
    // MB_OK box answers IDOK.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString MessageBoxWindow::Text() const
{
    return m_text->text();
}

int MessageBoxWindow::CaptionWidth(const QString& caption, const std::optional<QMargins>& frame)
{
    // The window manager's title font is its own; title bars draw the
    // platform's title font in bold, or something close to it.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    // The icon and the close button are each about as wide as the title bar
    // is high, with about as much again in the gaps around them.
    const int barHeight = frame ? frame->top() : metrics.height() * 3 / 2;
    const int sides = frame ? frame->left() + frame->right() : 0;
    return metrics.horizontalAdvance(caption) + 3 * barHeight - sides;
}

void MessageBoxWindow::Arrange(const std::optional<QMargins>& frame)
{
    const DialogUnits units(font());
    const int marginX = units.X(kMargin);
    const int marginY = units.Y(kMargin);
    const QSize button(units.X(kButtonWidth), units.Y(kButtonHeight));
    // A long text wraps rather than making the box wider than most of the screen.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() * 5 / 8 : 640;
    const QFontMetrics metrics(m_text->font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, widest, 1 << 20),
                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Text());
    const QSize text(bounds.width(), std::max(bounds.height(), metrics.height()));
    const int width = std::max({text.width() + 2 * marginX, button.width() + 2 * marginX,
                                CaptionWidth(windowTitle(), frame)});
    m_text->setGeometry(marginX, marginY, text.width(), text.height());
    const int buttonY = marginY + text.height() + marginY;
    m_ok->setGeometry((width - button.width()) / 2, buttonY, button.width(), button.height());
    setFixedSize(width, buttonY + button.height() + marginY);
}

}  // namespace win::gui

int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT)
{
    using namespace win::gui;
    EnsureApplication();
    const QString caption = lpCaption ? FromWide(lpCaption) : QStringLiteral("Error");
    auto box = std::make_unique<MessageBoxWindow>(caption, FromWide(lpText));
    box->Arrange(std::nullopt);
    // The box has no owner, as asked; still the window manager keeps it above
    // the program's dialog, so that it never ends up hidden behind it.
    QWidget* dialog = RunningDialog();
    if (dialog != nullptr) {
        box->winId();
        box->windowHandle()->setTransientParent(dialog->windowHandle());
    }
    OfferCloseOnly(*box);
    // Sized before the frame is asked for: the window manager frames a box
    // that cannot be resized differently.
    const std::optional<QMargins> frame = FrameExtents(*box);
    if (frame) {
        box->Arrange(frame);
    }
    if (QScreen* screen = dialog ? dialog->screen() : QGuiApplication::primaryScreen()) {
        MoveFrameTo(*box, CentredIn(screen->availableGeometry(), box->size().grownBy(frame.value_or(QMargins()))),
                    frame);
    }
    QEventLoop loop;
    QObject::connect(box.get(), &QDialog::finished, &loop, [&loop] { loop.exit(); });
    OpenBoxEntry entry(box.get());
    box->show();
    box->activateWindow();
    loop.exec();
    return IDOK;
}
