// Import header of the controller I/O library (libzelsdk.so).
// Every answer is a BOOL-sized word of which the caller keeps the low 8 bits.
#pragma once

#include <windows.h>

extern "C" {

HANDLE uart_Open(const char* config);
BOOL uart_Close(HANDLE hPort);
BOOL zel_WriteDOBit(HANDLE hPort, int nSlot, int nTotal, int nChannel, int nValue);

}
