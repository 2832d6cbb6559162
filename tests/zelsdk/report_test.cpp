// The library's failure line when stderr is a pipe that nobody reads any
// more (a program run as `prog 2>&1 | head -n 1`): the line is lost, the
// program lives on, and the thread's signal state is as the program left it.
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "zelsdk.h"

namespace {

struct BrokenPipeCase {
    const char* name;
    bool blockedBefore;  // SIGPIPE blocked by the program before the call
    bool pendingBefore;  // and one already pending, raised by someone else
};

std::ostream& operator<<(std::ostream& os, const BrokenPipeCase& c) { return os << c.name; }

// What the child found wrong, as its exit code.
enum Fault { kNone = 0, kSetUp = 10, kAnswer, kPending, kMask };

bool pipeSignalIn(int (*read)(sigset_t*))
{
    sigset_t set;
    sigemptyset(&set);
    return read(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
}

int pendingSet(sigset_t* set) { return ::sigpending(set); }
int blockedSet(sigset_t* set) { return ::pthread_sigmask(SIG_SETMASK, nullptr, set); }

// Runs in a child: stderr becomes a pipe whose read end is closed, SIGPIPE
// has its default disposition (it would end the process), then two failures
// are reported through the public functions.
int reportIntoBrokenPipe(const BrokenPipeCase& c)
{
    int fds[2];
    if (::signal(SIGPIPE, SIG_DFL) == SIG_ERR || ::pipe(fds) != 0 || ::close(fds[0]) != 0 ||
        ::dup2(fds[1], STDERR_FILENO) < 0 || ::close(fds[1]) != 0) {
        return kSetUp;
    }
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    if ((c.blockedBefore && ::pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr) != 0) ||
        (c.pendingBefore && ::raise(SIGPIPE) != 0)) {
        return kSetUp;
    }
    for (const char* config : {"LPT1,9600", "COM0,9600"}) {
        if (uart_Open(config) != INVALID_HANDLE_VALUE) {
            return kAnswer;
        }
    }
    if (pipeSignalIn(pendingSet) != c.pendingBefore) {
        return kPending;
    }
    if (pipeSignalIn(blockedSet) != c.blockedBefore) {
        return kMask;
    }
    return kNone;
}

class BrokenPipeReport : public ::testing::TestWithParam<BrokenPipeCase> {};

TEST_P(BrokenPipeReport, ProgramLivesOnAndKeepsItsSignalState)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::_exit(reportIntoBrokenPipe(GetParam()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // kPending: a SIGPIPE left behind, or one of the program's taken; kMask:
    // the thread's mask not restored.
    EXPECT_EQ(WEXITSTATUS(status), kNone);
}

INSTANTIATE_TEST_SUITE_P(
    SignalState, BrokenPipeReport,
    ::testing::Values(BrokenPipeCase{"Unblocked", false, false}, BrokenPipeCase{"Blocked", true, false},
                      BrokenPipeCase{"BlockedAndPending", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
