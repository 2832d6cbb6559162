// The process entry: the run-time start-up has built the static objects
// (among them the application object); the rest is wWinMain's.
#include <afxwin.h>

#include <string>

extern "C" int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

int main(int argc, char** argv)
{
    // The command line without the program's name, as wWinMain receives it.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    std::u16string commandLine = win::Utf8ToUtf16(line);
    // The image's base address stands for the instance handle.
    HINSTANCE hInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
    return wWinMain(hInstance, nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
