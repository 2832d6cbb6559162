// Start-up and end of a program built like the real one, run as a process:
// InitInstance once, FALSE, no main window left, no message loop of the
// application's own, the application object destroyed once and in its place
// among the exit functions, and nothing written to the user's folders.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    std::vector<std::string> lines;  // the trace
    std::string errors;              // what the program wrote on stderr
    int status = -1;                 // as waitpid gives it
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Runs the program with a fresh home; it is killed after a minute. With
// standardClosed it starts with descriptors 0, 1 and 2 closed and traces on 3.
Outcome RunProgram(const std::string& variant, const std::string& home, bool standardClosed = false)
{
    Outcome outcome;
    const int errors = ::memfd_create("stderr", MFD_CLOEXEC);
    int trace[2];
    if (errors < 0 || ::pipe2(trace, O_CLOEXEC) != 0) {
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardClosed) {
        posix_spawn_file_actions_adddup2(&actions, trace[1], 3);
        for (int fd = 0; fd <= 2; ++fd) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
    } else {
        posix_spawn_file_actions_adddup2(&actions, trace[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    }

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_") && !entry.starts_with("LIFECYCLE_")) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="});
    if (standardClosed) {
        env.push_back("LIFECYCLE_TRACE_FD=3");
    }
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = LIFECYCLE_PROGRAM;
    std::string argument = variant;
    char* argv[] = {program.data(), argument.data(), nullptr};

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(trace[1]);
    if (spawned == 0) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{trace[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
                ::kill(pid, SIGKILL);
                break;
            }
            char buffer[512];
            const ssize_t n = ::read(trace[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ::waitpid(pid, &outcome.status, 0);
        outcome.lines = Lines(text);
        char buffer[4096];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(errors, buffer, sizeof buffer, at)) > 0; at += n) {
            outcome.errors.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(trace[0]);
    ::close(errors);
    return outcome;
}

// A fresh, empty home for one run, removed with the object.
class FreshHome {
public:
    explicit FreshHome(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / ("lifecycle-home-" + name))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~FreshHome() { std::filesystem::remove_all(m_path); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    std::string path() const { return m_path.string(); }
    bool empty() const { return std::filesystem::is_empty(m_path); }

private:
    std::filesystem::path m_path;
};

struct LifecycleCase {
    const char* name;
    std::vector<std::string> dialog;  // what the dialog's run traces
    bool standardClosed = false;      // started with descriptors 0, 1 and 2 closed
};

std::ostream& operator<<(std::ostream& os, const LifecycleCase& c) { return os << c.name; }

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, EndsThroughInitInstanceOnceAndTheExitList)
{
    const FreshHome home(GetParam().name);

    const Outcome outcome = RunProgram(GetParam().name, home.path(), GetParam().standardClosed);

    std::vector<std::string> expected = {"application constructed", "InitInstance"};
    expected.insert(expected.end(), GetParam().dialog.begin(), GetParam().dialog.end());
    const std::string name = std::filesystem::path(LIFECYCLE_PROGRAM).stem().string();
    expected.insert(expected.end(), {
                                        "dialog destroyed",
                                        "InitInstance returns FALSE",
                                        "ExitInstance, no main window",
                                        "names " + name + " " + name + " Local AppWizard-Generated Applications",
                                        "exit: registered after the application",
                                        "application destroyed",
                                        "exit: registered before the application",
                                    });
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
        << "status " << outcome.status << ", stderr:\n" << outcome.errors;
    // No setting, cache or other file of the program's.
    EXPECT_TRUE(home.empty());
}

// Each closed standard descriptor is on /dev/null, for reading and writing,
// before any shared library's initialiser runs, and stays so.
const std::string kOnNull = "0 /dev/null O_RDWR, 1 /dev/null O_RDWR, 2 /dev/null O_RDWR";

INSTANTIATE_TEST_SUITE_P(
    Cases, Lifecycle,
    ::testing::Values(LifecycleCase{"cancel", {"OnInitDialog", "DoModal 2, no main window"}},
                      LifecycleCase{"missing", {"DoModal -1, no main window"}},
                      LifecycleCase{"refused", {"OnInitDialog", "DoModal -1, no main window"}},
                      LifecycleCase{"descriptors",
                                    {"descriptors at a library's initialisation: " + kOnNull,
                                     "descriptors at static initialisation: " + kOnNull,
                                     "descriptors in InitInstance: " + kOnNull, "OnInitDialog",
                                     "DoModal 2, no main window"},
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// An exception out of the dialog's run unwinds InitInstance, so the dialog
// object is destroyed; nobody catches it, and the process ends abnormally
// without the exit list: no atexit function runs, the application object is
// not destroyed. The one line on stderr names the exception.
TEST(LifecycleException, UnwindsTheDialogThenAbortsWithoutTheExitList)
{
    const FreshHome home("throws");
    // The abort is expected: no core file.
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);

    const Outcome outcome = RunProgram("throws", home.path());

    EXPECT_EQ(outcome.lines,
              (std::vector<std::string>{"application constructed", "InitInstance", "OnInitDialog", "dialog destroyed"}));
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGABRT)
        << "status " << outcome.status << ", stderr:\n" << outcome.errors;
    const std::string name = std::filesystem::path(LIFECYCLE_PROGRAM).filename().string();
    const std::vector<std::string> errors = Lines(outcome.errors);
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         name + ": exception not handled: std::runtime_error: the dialog's run failed"),
              1)
        << outcome.errors;
    EXPECT_TRUE(home.empty());
}

}  // namespace
