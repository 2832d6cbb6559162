#include "Application.h"

#include <QApplication>
#include <QString>

#include <memory>
#include <string>

#include "win/window.h"

namespace win::gui {
namespace {

struct AppState {
    std::u16string name = u"Arvolt";
    // QApplication keeps references to argc and argv for its whole life.
    int argc = 1;
    std::string arg0;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app;
};

AppState& State()
{
    static AppState state;
    return state;
}

}  // namespace

QApplication& EnsureApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    AppState& s = State();
    s.arg0 = QString::fromUtf16(s.name.data(), static_cast<qsizetype>(s.name.size())).toStdString();
    s.argv[0] = s.arg0.data();
    s.app = std::make_unique<QApplication>(s.argc, s.argv);
    QApplication::setApplicationName(QString::fromStdString(s.arg0));
    // Modal loops end by EndDialog only; the toolkit must never quit them
    // because a window (a message box, say) was the last one to close.
    QApplication::setQuitOnLastWindowClosed(false);
    return *s.app;
}

}  // namespace win::gui

void win::SetApplicationName(std::u16string_view name)
{
    auto& s = win::gui::State();
    s.name.assign(name);
    if (QCoreApplication::instance()) {
        QCoreApplication::setApplicationName(
            QString::fromUtf16(s.name.data(), static_cast<qsizetype>(s.name.size())));
    }
}
