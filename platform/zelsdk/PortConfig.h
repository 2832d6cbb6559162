// The configuration text of an open, "PORT,BAUD", and what it names.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "Expected.h"

namespace zelsdk {

struct LineRate {
    int baud = 0;     // bits per second, as written
    speed_t code = 0; // the termios constant for it
};

// "COMn" or "COMn:", any case, n from 1 to 255 written without leading zeros.
// Gives n; anything else is refused, so that no other text becomes a path.
Expected<int> parsePortName(std::string_view text);

// The device of COMn: the environment variable ZELSDK_COMn when set and not
// empty, else /dev/ttyS<n-1>.
std::string deviceForPort(int number);

// A decimal rate without sign, blanks or leading zeros that termios knows.
Expected<LineRate> parseBaud(std::string_view text);

}  // namespace zelsdk
