// Start-up and end of a program built like the real one, run as a process:
// InitInstance once, FALSE, no main window left, no message loop of the
// application's own, the application object destroyed once and in its place
// among the exit functions, and nothing written to the user's folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::string> lines;
    int status = -1;
};

Outcome RunProgram(const std::string& variant, const std::string& home)
{
    const std::string command = "HOME='" + home + "' XDG_CONFIG_HOME= XDG_DATA_HOME= XDG_CACHE_HOME= timeout 60 '" +
                                LIFECYCLE_PROGRAM + "' " + variant;
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        outcome.lines.push_back(text);
    }
    outcome.status = pclose(pipe);
    return outcome;
}

struct LifecycleCase {
    const char* name;
    std::vector<std::string> dialog;  // what the dialog's run traces
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, EndsThroughInitInstanceOnceAndTheExitList)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("lifecycle-home-" + std::string(GetParam().name));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);

    const Outcome outcome = RunProgram(GetParam().name, home.string());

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
    EXPECT_EQ(outcome.status, 0);
    // No setting, cache or other file of the program's.
    EXPECT_TRUE(std::filesystem::is_empty(home));
    std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lifecycle,
    ::testing::Values(LifecycleCase{"cancel", {"OnInitDialog", "DoModal 2, no main window"}},
                      LifecycleCase{"missing", {"DoModal -1, no main window"}},
                      LifecycleCase{"refused", {"OnInitDialog", "DoModal -1, no main window"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
