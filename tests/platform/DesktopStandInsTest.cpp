/*
 * Checks what the desktop build answers in place of a phone's services: classes looked up by Java
 * name, arrays made through reflection, the current activity, opening links and the advertising
 * identifier. Bridge calls return a NativeResult that can itself be called on, so the tests chain
 * from class to object to value. Much of the state is static (locale override, installed packages,
 * opener program, data path, cached identifier), so tests, a scope object and the fixtures'
 * TearDown set it back. Identifier answers pass through MainThreadQueue and arrive when it is
 * drained.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "platform/DesktopActivity.h"
#include "platform/DesktopAdvertisingId.h"
#include "platform/DesktopPlatform.h"
#include "platform/NativeArray.h"
#include "platform/NativeBridge.h"
#include "platform/NativeClass.h"
#include "platform/UrlOpener.h"
#include "support/Process.h"

using namespace Platform;
using Engine::Application;
namespace fs = std::filesystem;

namespace {

// The destructor clears the override and does not bring back an earlier one, so these scopes
// cannot be nested.
class LocaleScope {
public:
    explicit LocaleScope(Engine::Locale l) { Application::SetDefaultLocaleOverride(std::move(l)); }
    ~LocaleScope() { Application::SetDefaultLocaleOverride(std::nullopt); }
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores. An empty iso3 is the expected answer when the country is missing or unknown.
struct CountryCase {
    const char* name;
    Engine::Locale locale;
    const char* iso3;
};
// GoogleTest finds this by argument type and prints the case's name. Without it a failure would
// show the raw bytes of the struct.
void PrintTo(const CountryCase& c, std::ostream* os) {
    *os << c.name;
}

class DeviceUtilsTest : public ::testing::TestWithParam<CountryCase> {};

TEST_P(DeviceUtilsTest, AnswersTheLocalesCountryThroughInstanceAndClass) {
    // Held until the test returns, also when an ASSERT ends it early, so the locale does not leak
    // into the next case.
    LocaleScope scope(GetParam().locale);
    NativeClass utils("com.orvik.devicenative.Utils");
    // The same question is put through the object in the static field and through the class
    // itself, because both ways must give the same answer.
    NativeResult instance = utils.GetStatic("instance");
    ASSERT_TRUE(instance.AsObject());
    EXPECT_EQ(instance.Call("getISOCountry").AsString(), GetParam().iso3);
    EXPECT_EQ(utils.CallStatic("getISOCountry").AsString(), GetParam().iso3);
    EXPECT_EQ(instance.Call("IsHmsOnly").AsBool(), false);
    EXPECT_EQ(utils.CallStatic("IsHmsOnly").AsBool(), false);

    NativeResult locale = NativeClass("java.util.Locale").CallStatic("getDefault");
    EXPECT_EQ(locale.Call("getLanguage").AsString(), GetParam().locale.language);
    EXPECT_EQ(locale.Call("getCountry").AsString(), GetParam().locale.country);
    EXPECT_EQ(locale.Call("getISO3Country").AsString(), GetParam().iso3);
}

// AT gives AUT through the country table. An empty country and ZZ, which is no known country, both
// give empty text and not a failure.
INSTANTIATE_TEST_SUITE_P(Locales, DeviceUtilsTest,
                         ::testing::Values(CountryCase{"de_AT", {"de", "AT"}, "AUT"},
                                           CountryCase{"en_US", {"en", "US"}, "USA"},
                                           CountryCase{"pt_BR", {"pt", "BR"}, "BRA"},
                                           CountryCase{"NoCountry", {"fr", ""}, ""},
                                           CountryCase{"UnknownCountry", {"en", "ZZ"}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativeArrayTest, ReflectionMakesReadsAndWritesArrays) {
    NativeClass array("java.lang.reflect.Array");
    // An array of length 0 is still an object, not null, and carries its element type in its class
    // name.
    NativeResult empty = array.CallStatic("newInstance", "java.lang.String", 0);
    ASSERT_TRUE(empty.AsObject());
    EXPECT_EQ(empty.AsObject()->className(), "java.lang.String[]");
    EXPECT_EQ(array.CallStatic("getLength", empty.value).AsInt(), 0);

    NativeObjectPtr keys = NativeArray::Make("java.lang.String", Args("a", "b"));
    EXPECT_EQ(array.CallStatic("getLength", keys).AsInt(), 2);
    EXPECT_EQ(array.CallStatic("get", keys, 1).AsString(), "b");
    // The write goes to the array that `keys` points to, so the next read through the same handle
    // sees "c".
    EXPECT_TRUE(array.CallStatic("set", keys, 1, "c").ok());
    EXPECT_EQ(array.CallStatic("get", keys, 1).AsString(), "c");

    // The two nearest indexes outside the valid range 0 to 1 of an array with two elements.
    for (int64_t bad : {int64_t{-1}, int64_t{2}}) {
        NativeResult r = array.CallStatic("get", keys, bad);
        EXPECT_EQ(r.error, NativeError::Failed) << bad;
        EXPECT_NE(r.message.find("out of bounds for length 2"), std::string::npos) << r.message;
    }
    EXPECT_EQ(array.CallStatic("newInstance", "java.lang.String", -1).error, NativeError::Failed);
    // A locale object is not an array at all, which is BadArguments. A bad index or length on the
    // right kind of object is Failed.
    EXPECT_EQ(
        array.CallStatic("get", NativeClass("java.util.Locale").CallStatic("getDefault").value, 0)
            .error,
        NativeError::BadArguments);
}

TEST(DesktopActivityTest, PackageManagerKnowsOnlyInstalledPackagesAndNoActivityStarts) {
    NativeObjectPtr activity = NativeBridge::CurrentActivity();
    ASSERT_TRUE(activity);
    // Asking again gives the same object, not a new one.
    EXPECT_EQ(activity, NativeBridge::CurrentActivity());
    NativeResult pm = activity->Call("getPackageManager");
    // A package that is not installed gives a successful null, so callers have to look at IsNull()
    // and not only at ok().
    EXPECT_TRUE(pm.Call("getLaunchIntentForPackage", "com.example.chat").IsNull());

    DesktopActivity::SetInstalledPackages({"com.example.chat"});
    NativeResult intent = pm.Call("getLaunchIntentForPackage", "com.example.chat");
    // Cleared before the checks, so a failing ASSERT cannot leave the package installed for other
    // tests. The intent already fetched stays usable, and `pm`, fetched before either change,
    // answers from the current list.
    DesktopActivity::SetInstalledPackages({});
    ASSERT_TRUE(intent.AsObject());
    EXPECT_EQ(intent.Call("getPackage").AsString(), "com.example.chat");
    EXPECT_TRUE(pm.Call("getLaunchIntentForPackage", "com.example.chat").IsNull());

    EXPECT_TRUE(activity->Call("getIntentExtras").IsNull());

    NativeResult wifi =
        NativeClass("android.content.Intent").New(Args("android.settings.WIFI_SETTINGS"));
    ASSERT_EQ(wifi.Call("getAction").AsString(), "android.settings.WIFI_SETTINGS");
    // Starting an activity is refused with a failure that names the action; it neither succeeds
    // quietly nor throws.
    NativeResult started = activity->Call("startActivity", wifi.value);
    EXPECT_EQ(started.error, NativeError::Failed);
    EXPECT_NE(started.message.find("android.settings.WIFI_SETTINGS"), std::string::npos);
}

// A stand-in opener that writes each argument it got on a line of its own.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = BillowTest::MakeTempDir("billow-url");
        script = dir + "/opener.sh";
        out = dir + "/args.txt";
        // The arguments go to a .part file that is renamed at the end. args.txt therefore appears
        // only when it is complete, and WaitForArgs cannot read half of it.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << out << ".part' && mv '" << out << ".part' '" << out << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        previousProgram = UrlOpener::program();
        UrlOpener::SetProgram(script);
        // OpenURL refuses to open anything in batch mode, so it has to be off for the opener to be
        // reached.
        Application::SetBatchMode(false);
        DesktopPlatform::Install();
    }
    void TearDown() override {
        DesktopPlatform::Uninstall();
        UrlOpener::SetProgram(previousProgram);
        Application::SetBatchMode(false);
        fs::remove_all(dir);
    }
    std::string WaitForArgs() {
        // Waits up to 500 x 10 ms, five seconds, since the opener runs as a process of its own. If
        // the file never appears, the result is empty text and the caller's comparison fails.
        for (int i = 0; i < 500 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir, script, out, previousProgram;
};

TEST_F(UrlOpenerTest, TheLinkIsTheOpenersOneArgumentAndNoShellReadsIt) {
    // Full of characters a shell would act on: a command substitution, backquotes, a semicolon, a
    // pipe, a redirect and an ampersand. Read by a shell, the link would be split up or the
    // `pwned` file created.
    const std::string url =
        "https://example.com/p?a=1&b=$(touch${IFS}" + dir + "/pwned);c=`id`|x>y";
    ASSERT_TRUE(Application::OpenURL(url));
    // One line means one argument. The opener has finished by then, so the check for `pwned` does
    // not come too early.
    EXPECT_EQ(WaitForArgs(), url + "\n");
    EXPECT_FALSE(fs::exists(dir + "/pwned"));
}

TEST_F(UrlOpenerTest, RefusedHeadlessAndWhenTheOpenerIsMissing) {
    // Asked of UrlOpener directly: a file link is refused although the opener is present and batch
    // mode is off.
    EXPECT_FALSE(UrlOpener::Open("file:///etc/passwd"));
    Application::SetBatchMode(true);
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
    Application::SetBatchMode(false);
    UrlOpener::SetProgram(dir + "/no-such-opener");
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
    // False means no opener was started (the start is synchronous). The opener still works,
    // and what it was given is the one link it was allowed to see.
    UrlOpener::SetProgram(script);
    ASSERT_TRUE(Application::OpenURL("https://example.com/allowed"));
    EXPECT_EQ(WaitForArgs(), "https://example.com/allowed\n");
}

class AdvertisingIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = BillowTest::MakeTempDir("billow-adid");
        previousPath = Engine::Paths::persistentDataPath();
        Engine::Paths::SetPersistentDataPath(dir);
        // The cache is emptied after the path has moved to the new folder, so each test begins
        // without an identifier from the one before.
        DesktopAdvertisingId::ForgetCached();
        Engine::MainThreadQueue::Reset();
        Engine::MainThreadQueue::BindMainThread();
        DesktopPlatform::Install();
    }
    void TearDown() override {
        DesktopPlatform::Uninstall();
        Engine::MainThreadQueue::Reset();
        Engine::Paths::SetPersistentDataPath(previousPath);
        DesktopAdvertisingId::ForgetCached();
        fs::remove_all(dir);
    }
    // The order of the members matters: the callback fills them by position, while its own
    // parameters come as id, tracking, error.
    struct Answer {
        bool called = false;
        std::string id, error;
        bool tracking = false;
    };
    // The callback writes to the local `a` by reference. That works because Drain runs it before
    // Ask returns. The check before Drain shows that the answer is not given inside the request
    // itself.
    Answer Ask() {
        Answer a;
        EXPECT_TRUE(Application::RequestAdvertisingIdentifierAsync(
            [&a](const std::string& id, bool tracking, const std::string& error) {
                a = {true, id, error, tracking};
                EXPECT_TRUE(Engine::MainThreadQueue::IsMainThread());
            }));
        EXPECT_FALSE(a.called) << "answered before the main thread's drain";
        Engine::MainThreadQueue::Drain();
        EXPECT_TRUE(a.called);
        return a;
    }
    std::string dir, previousPath;
};

// The size is tested first, so the fixed positions exist. In the 8-4-4-4-12 layout, position 14
// holds the version digit and position 19 the variant, which is 8, 9, a or b. Upper case is not
// accepted.
bool LooksLikeUuid4(const std::string& s) {
    return s.size() == 36 && s[8] == '-' && s[14] == '4' &&
           std::string("89ab").find(s[19]) != std::string::npos;
}

TEST_F(AdvertisingIdTest, OneIdentifierPerInstallationKeptAcrossRuns) {
    Answer first = Ask();
    EXPECT_TRUE(LooksLikeUuid4(first.id)) << first.id;
    EXPECT_TRUE(first.tracking);
    EXPECT_EQ(first.error, "");
    // The first repeat may be answered from memory. After ForgetCached only the file can give the
    // same identifier.
    EXPECT_EQ(Ask().id, first.id);
    DesktopAdvertisingId::ForgetCached();  // as a new process would
    EXPECT_EQ(Ask().id, first.id);
}

TEST_F(AdvertisingIdTest, TrackingIsLimitedWhileTheUsersFileIsThere) {
    EXPECT_FALSE(DesktopAdvertisingId::IsTrackingLimited());
    ASSERT_TRUE(DesktopAdvertisingId::SetTrackingLimited(true));
    EXPECT_TRUE(fs::exists(dir + "/limit-ad-tracking"));
    Answer limited = Ask();
    EXPECT_FALSE(limited.tracking);
    EXPECT_TRUE(LooksLikeUuid4(limited.id)) << "the identifier is still there";
    ASSERT_TRUE(DesktopAdvertisingId::SetTrackingLimited(false));
    // The cache was not emptied in between, so the limit is looked up for each request and not
    // remembered with the identifier.
    EXPECT_TRUE(Ask().tracking);
}

TEST_F(AdvertisingIdTest, AFileWithoutAnIdentifierIsReplacedAndAnUnwritableFolderIsAnError) {
    std::ofstream(dir + "/advertising-id") << "rm -rf /\n";
    Answer replaced = Ask();
    EXPECT_TRUE(LooksLikeUuid4(replaced.id)) << replaced.id;
    DesktopAdvertisingId::ForgetCached();
    // The same value after forgetting shows that the replacement was written back to the file.
    EXPECT_EQ(Ask().id, replaced.id);

    // A folder below a plain file cannot be made, whoever runs the test.
    std::ofstream(dir + "/plain") << "x";
    // The identifier found a moment ago must not be given out for the new folder, although
    // ForgetCached was not called. The request itself is still accepted, and the error arrives
    // through the callback.
    Engine::Paths::SetPersistentDataPath(dir + "/plain/data");
    Answer failed = Ask();
    EXPECT_EQ(failed.id, "");
    EXPECT_FALSE(failed.tracking);
    EXPECT_FALSE(failed.error.empty());
}

}  // namespace
