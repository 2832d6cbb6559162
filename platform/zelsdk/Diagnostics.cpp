#include "Diagnostics.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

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

namespace {

// SIGPIPE held back on the calling thread while it lives. A report to a
// stderr that nobody reads any more must not end the program that called
// the library; the process's own signal dispositions stay the program's.
class PipeSignalHold {
public:
    PipeSignalHold()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        m_held = ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
        sigset_t pending;
        m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }

    ~PipeSignalHold()
    {
        if (m_held) {
            ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
        }
    }

    // Drops the SIGPIPE that a write to a broken pipe raised here, unless one
    // was already pending: that one belongs to someone else.
    void discardRaised()
    {
        if (!m_held || m_wasPending) {
            return;
        }
        const timespec now{};
        while (::sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_held = false;
    bool m_wasPending = false;
};

}  // namespace

void reportFailure(std::string_view subject, std::string_view reason)
{
    std::string line = "zelsdk: ";
    line += subject;
    line += ": ";
    line += reason;
    line += '\n';
    const int saved = errno;
    {
        PipeSignalHold hold;
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // Nobody reads the line (EPIPE) or stderr is unusable: the
                // report is given up without a word.
                if (n < 0 && errno == EPIPE) {
                    hold.discardRaised();
                }
                break;
            }
        }
    }
    errno = saved;
}

}  // namespace zelsdk
