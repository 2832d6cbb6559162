#include "MessageBox.h"

#include <QEventLoop>

#include <memory>

#include "Application.h"
#include "win/window.h"

namespace win::gui {

std::vector<QPointer<QMessageBox>>& OpenMessageBoxes()
{
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

namespace {

QString FromWide(LPCWSTR text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Keeps the list of open boxes right however the box's loop is left.
class OpenBoxEntry {
public:
    explicit OpenBoxEntry(QMessageBox* box) { OpenMessageBoxes().emplace_back(box); }
    ~OpenBoxEntry() { OpenMessageBoxes().pop_back(); }
    OpenBoxEntry(const OpenBoxEntry&) = delete;
    OpenBoxEntry& operator=(const OpenBoxEntry&) = delete;
};

}  // namespace
}  // namespace win::gui

int MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT)
{
    win::gui::EnsureApplication();
    const QString caption = lpCaption ? win::gui::FromWide(lpCaption) : QStringLiteral("Error");
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, win::gui::FromWide(lpText),
                                             QMessageBox::Ok, nullptr);
    box->setObjectName(QStringLiteral("MessageBox"));
    box->setAccessibleName(caption);
    // Its own loop, not the toolkit's modal one: the dialog stays usable and
    // its handlers can run inside this call.
    box->setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(box.get(), &QDialog::finished, &loop, [&loop] { loop.exit(); });
    win::gui::OpenBoxEntry entry(box.get());
    box->show();
    box->activateWindow();
    loop.exec();
    return IDOK;
}
