#include "Application.h"

#include <QApplication>
#include <QString>

#include <string>

#include "win/window.h"

namespace win::gui {
namespace {

struct AppState {
    std::u16string name = u"Arvolt";
    // QApplication keeps references to argc and argv for its whole life.
    int argc = 1;
    char arg0[256] = {};
    char* argv[2] = {arg0, nullptr};
    // Not owned by a static's destructor: by the time static objects are
    // destroyed, parts of the toolkit it needs are gone. ShutdownWindowing
    // deletes it at the program's orderly end.
    QApplication* app = nullptr;
};

AppState& State()
{
    static AppState state;
    return state;
}

QString ToQString(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QApplication& EnsureApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    AppState& s = State();
    const QByteArray name = ToQString(s.name).toUtf8().left(sizeof s.arg0 - 1);
    std::copy(name.begin(), name.end(), s.arg0);
    s.arg0[name.size()] = '\0';
    s.app = new QApplication(s.argc, s.argv);
    QApplication::setApplicationName(ToQString(s.name));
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
        QCoreApplication::setApplicationName(win::gui::ToQString(s.name));
    }
}

void win::ShutdownWindowing()
{
    auto& s = win::gui::State();
    delete s.app;
    s.app = nullptr;
}
