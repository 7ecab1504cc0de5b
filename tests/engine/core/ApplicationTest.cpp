/*
 * Checks what the application layer takes from its surroundings: links handed to an opener, the
 * locale, network reachability, the platform and the quit request. The settings involved are
 * static and outlive a test, so the fixture swaps in its own URL handler and clears every override
 * afterwards. Environment variables are changed through a small guard that puts the old value back
 * at the end of its scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/EngineLoop.h"
#include "engine/io/IoTestSupport.h"

using Engine::Application;
using Engine::Locale;
using Engine::NetworkReachability;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this fixture, so it must be replaced in TearDown before the object
        // dies. It accepts every link, so a false result from OpenURL means the link never got
        // here.
        previous = Application::SetURLHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        Application::SetURLHandler(previous);
        Application::SetDefaultLocaleOverride(std::nullopt);
        Application::SetInternetReachabilityOverride(std::nullopt);
        Application::SetEmulateMobile(false);
        // The quit test leaves a request on the static loop, and that test also expects to begin
        // without one.
        Engine::EngineLoop::Reset();
    }
    Application::URLHandler previous;
    std::vector<std::string> opened;
};

// Sets a variable, or unsets it for a null value, until the scope ends. The name is kept as a
// pointer and must outlive the guard, as a string literal does.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(ApplicationTest, OpenURLPassesAllowedLinksUnchangedAndRefusesTheRest) {
    // The links must arrive byte for byte: "$(id)" is not expanded and the upper-case scheme is
    // accepted without being rewritten.
    const std::string allowed[] = {"https://example.com/privacy?lang=de&x=$(id)",
                                   "http://example.com", "HTTPS://example.com/",
                                   "mailto:support@example.com", "market://details?id=org.x"};
    // Among the reasons for refusal are a scheme that is not allowed, a leading dash that an
    // opener could read as an option, white space, a missing host and a missing scheme.
    const std::string refused[] = {"file:///etc/passwd",
                                   "javascript:alert(1)",
                                   "-o/tmp/x",
                                   "https://example.com/a b",
                                   "https://example.com/\nsecond",
                                   "https:///etc/passwd",
                                   "intent://scan",
                                   "",
                                   "example.com"};
    for (const auto& url : allowed) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(Application::OpenURL(url));
    }
    EXPECT_EQ(opened, std::vector<std::string>(std::begin(allowed), std::end(allowed)));
    opened.clear();
    BillowTest::LogCapture logs;
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Application::OpenURL(url));
    }
    EXPECT_TRUE(opened.empty());
    // Each refused link logs exactly one warning, nine in all.
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning), std::size(refused));
}

TEST_F(ApplicationTest, OpenURLWithoutAnOpenerFailsWithAWarning) {
    Application::SetURLHandler(nullptr);
    BillowTest::LogCapture logs;
    EXPECT_FALSE(Application::OpenURL("https://example.com"));
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Warning, "no URL opener"));
}

TEST_F(ApplicationTest, DefaultLocaleComesFromTheEnvironment) {
    // The codeset after "." and the modifier after "@" are cut off. LC_ALL wins over LANG, "C",
    // "POSIX" and no value at all give en_US, and the malformed region "Y1" is dropped while its
    // language stays.
    struct Case {
        const char* lcAll;
        const char* lang;
        Locale expected;
    } cases[] = {
        {nullptr, "de_AT.UTF-8", {"de", "AT"}},
        {nullptr, "fr_FR@euro", {"fr", "FR"}},
        {nullptr, "pt", {"pt", ""}},
        {nullptr, "C.UTF-8", {"en", "US"}},
        {nullptr, "POSIX", {"en", "US"}},
        {nullptr, nullptr, {"en", "US"}},
        {"ja_JP.UTF-8", "de_DE.UTF-8", {"ja", "JP"}},
        {nullptr, "xx_Y1", {"xx", ""}},
    };
    // LC_MESSAGES ranks between LC_ALL and LANG by the POSIX rules, so a value from the host could
    // otherwise decide the cases.
    ScopedEnv messages("LC_MESSAGES", nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang ? c.lang : "(unset)"));
        ScopedEnv all("LC_ALL", c.lcAll);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(Application::defaultLocale(), c.expected);
        EXPECT_EQ(Application::systemLanguage(), c.expected.language);
    }
    Application::SetDefaultLocaleOverride(Locale{"es", "MX"});
    EXPECT_EQ(Application::defaultLocale().Name(), "es_MX");
}

TEST_F(ApplicationTest, ReachabilityCanBeForcedOffByEnvironmentOrOverride) {
    {
        // The inner scope restores the variable, so the check after it depends on the override
        // alone.
        ScopedEnv offline("BILLOW_OFFLINE", "1");
        EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
        Application::SetInternetReachabilityOverride(
            NetworkReachability::ReachableViaCarrierDataNetwork);
        EXPECT_EQ(Application::internetReachability(),
                  NetworkReachability::ReachableViaCarrierDataNetwork)
            << "a test's override wins";
    }
    Application::SetInternetReachabilityOverride(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
}

TEST_F(ApplicationTest, PlatformVersionAndQuit) {
    EXPECT_EQ(Application::version(), "0.1.0");
    // Holds on a Linux build only; emulating mobile then changes the reported platform to Android.
    EXPECT_EQ(Application::platform(), Engine::RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(Application::isMobilePlatform());
    Application::SetEmulateMobile(true);
    EXPECT_EQ(Application::platform(), Engine::RuntimePlatform::Android);
    EXPECT_TRUE(Application::isMobilePlatform());
    EXPECT_FALSE(Engine::EngineLoop::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Engine::EngineLoop::quitRequested());
}

}  // namespace
