// --screenshot: the windowed run writes frame N as a PNG; runs that cannot make one say so and
// fail instead of leaving no file behind a zero exit code.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Texture.h"
#include "support/Process.h"

namespace {

// Runs the game with --screenshot and checks its exit code, its messages and the file it leaves.
// The first two tests need a real display and are skipped without one; they cover a picture that
// is saved and targets that cannot be written. The parameterised test covers option combinations
// that are refused, and the last test points DISPLAY at a server that cannot be reached. Apart
// from the two unwritable targets, each run works in a fresh temporary folder, so a file found
// there can only come from that test.
bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

TEST(ScreenshotScenario, WindowedRunWritesThePngOfTheLastFrame) {
    if (!HasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run, as scripts/test.sh does)";
    std::string dir = BillowTest::MakeTempDir("billow-shot-");
    std::string png = dir + "/frame.png";
    auto r = BillowTest::RunProcess(BILLOW_EXE, {"--frames", "5", "--speed", "max", "--data-dir",
                                                 dir + "/data", "--screenshot", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto image = Engine::Texture::Load(png);
    ASSERT_FALSE(image->isPlaceholder()) << r.err;
    EXPECT_EQ(image->width(), 540);
    EXPECT_EQ(image->height(), 960);
}

// The system's reason is given; a full disk shows only in the writes, which are all checked.
TEST(ScreenshotScenario, UnwritablePathFailsTheRunWithTheReason) {
    if (!HasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run, as scripts/test.sh does)";
    std::string dir = BillowTest::MakeTempDir("billow-shot-");
    // The two targets fail at different moments: the first cannot be opened because its folder
    // does not exist, while /dev/full opens normally and then refuses the data written to it.
    const std::pair<std::string, const char*> targets[] = {
        {dir + "/no/such/folder/frame.png", "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const auto& [target, reason] : targets) {
        SCOPED_TRACE(target);
        auto r =
            BillowTest::RunProcess(BILLOW_EXE, {"--frames", "2", "--speed", "max", "--data-dir",
                                                dir + "/data", "--screenshot", target});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("was not saved: " + std::string(reason)), std::string::npos) << r.err;
        // A run that failed must not also claim success, so the message for a saved picture has to
        // be absent.
        EXPECT_EQ(r.err.find("saved to"), std::string::npos) << r.err;
    }
}

struct RefusedCase {
    const char* name;
    // Only the options that differ between cases; the test body adds the data folder and the
    // screenshot path.
    std::vector<std::string> args;
    const char* message;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenshotRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ScreenshotRefused, ExitsNonZeroWithAMessageAndNoFile) {
    std::string dir = BillowTest::MakeTempDir("billow-shot-");
    std::string png = dir + "/frame.png";
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--data-dir", dir + "/data", "--screenshot", png});
    auto r = BillowTest::RunProcess(BILLOW_EXE, args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}

// The last argument turns each case's name into the end of the test's name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotRefused,
    ::testing::Values(RefusedCase{"WithoutFrames", {"--headless"}, "--frames"},
                      RefusedCase{"ZeroFrames", {"--headless", "--frames", "0"}, "at least 1"},
                      RefusedCase{"Headless",
                                  {"--headless", "--frames", "3", "--speed", "max"},
                                  "needs a window"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A display that is named but cannot be reached: the game still runs, headless, and says so;
// a screenshot it cannot take is an error, not an empty success.
TEST(WindowScenario, UnreachableDisplayRunsHeadlessAndRefusesScreenshots) {
    std::string dir = BillowTest::MakeTempDir("billow-window-");
    const char* saved = std::getenv("DISPLAY");
    // Copied before setenv, which may make the pointer from getenv invalid.
    std::string display = saved ? saved : "";
    setenv("DISPLAY", ":987", 1);
    auto run = BillowTest::RunProcess(
        BILLOW_EXE, {"--frames", "3", "--speed", "max", "--data-dir", dir + "/data"});
    // The same command as before plus a screenshot, so the different exit code comes from the
    // picture that was asked for.
    auto shot =
        BillowTest::RunProcess(BILLOW_EXE, {"--frames", "3", "--speed", "max", "--data-dir",
                                            dir + "/data", "--screenshot", dir + "/frame.png"});
    // Put back before the checks and for the tests that follow in this process. The pointer is
    // only tested for null here, which keeps a variable that was unset apart from one that was
    // empty.
    if (saved)
        setenv("DISPLAY", display.c_str(), 1);
    else
        unsetenv("DISPLAY");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("running headless"), std::string::npos) << run.err;
    EXPECT_NE(shot.exitCode, 0);
    EXPECT_NE(shot.err.find("--screenshot needs a window"), std::string::npos) << shot.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame.png"));
}

}  // namespace
