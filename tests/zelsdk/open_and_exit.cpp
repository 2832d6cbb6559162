// Opens the port that its one argument configures and ends without closing
// it, leaving the port to the library's clean-up at the process's exit.
#include <windows.h>

#include "zelsdk.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    return uart_Open(argv[1]) == INVALID_HANDLE_VALUE ? 1 : 0;
}
