/*
 * Turns outside text into printable ASCII and writes failure lines to stderr with raw write calls.
 */
#include "Diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zelsdk {

namespace {
constexpr std::size_t kMaxShown = 200;
}

std::string printable(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The limit is tested before each byte, so an escape started at length 199 ends at 203
        // before the dots follow.
        if (out.size() >= kMaxShown) {
            out += "...";
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so a literal \x0A in the input shows as \x5Cx0A and cannot
        // pass for an escaped newline.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    return out;
}

void reportFailure(std::string_view subject, std::string_view reason)
{
    std::string line = "zelsdk: ";
    line += subject;
    line += ": ";
    line += reason;
    line += '\n';
    // The writes below may change errno, which the caller still finds as it was.
    const int saved = errno;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    errno = saved;
}

}  // namespace zelsdk
