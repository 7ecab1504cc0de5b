/*
 * Checks the thread, text, hash and timing helpers. Work handed over by a worker thread waits in a
 * queue inside ThreadUtility until the main thread calls InvokeAwaitingCallbacks(), while work
 * from the main thread runs at once. The tests that drain after using workers join them first, so
 * the queue's content is settled. That queue is static state, so a fixture resets it around each
 * thread test. The text and hash tests compare inputs with fixed outputs, and messages are checked
 * through a log capture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/Performance.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/utility/CryptographyUtility.h"
#include "foundation/utility/TextUtility.h"
#include "foundation/utility/ThreadUtility.h"
#include "support/LogCapture.h"

using namespace Talvane::Utility;

namespace {

class ThreadUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static state outlives a test, so it is reset on both sides: callbacks left by one test
        // would otherwise run in another and touch locals that no longer exist.
        ThreadUtility::ResetForTesting();
        // Makes the thread running the test the main one, so calls from a std::thread count as
        // coming from a worker.
        ThreadUtility::SetMainThreadId();
    }
    void TearDown() override { ThreadUtility::ResetForTesting(); }
};
}  // namespace

TEST_F(ThreadUtilityTest, WorkFromWorkersWaitsForTheDrainAndRunsInOrderAdded) {
    std::vector<int> ran;
    std::atomic<int> added{0};
    // Each worker adds after the previous one did, so the order added is known.
    for (int i = 0; i < 4; ++i) {
        std::thread([&, i] {
            // `i` is copied again into the callback, because the worker's own copy is gone by the
            // time the drain runs it.
            ThreadUtility::ExecuteOnMainThread([&, i] { ran.push_back(i); });
            added.fetch_add(1);
        }).join();
    }
    EXPECT_EQ(added.load(), 4);
    EXPECT_TRUE(ran.empty());
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    // A drain takes its callbacks out of the queue, so a second one finds nothing to run and the
    // size stays at 4.
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(ran.size(), 4u);
}

TEST_F(ThreadUtilityTest, ManyWorkersLoseNothing) {
    std::atomic<int> count{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            // The increments happen in the drain, not here. With 8 workers adding 500 callbacks
            // each, a lost or repeated one would move the total away from 4000.
            for (int i = 0; i < 500; ++i) ThreadUtility::ExecuteOnMainThread([&] { ++count; });
        });
    for (auto& w : workers) w.join();
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(count.load(), 4000);
}

TEST_F(ThreadUtilityTest, MainThreadRunsAtOnceAndWarnsBeforeTheFirstDrain) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    int ran = 0;
    // Runs before the call returns because this is the main thread. No drain has happened since
    // the reset, so a warning naming InvokeAwaitingCallbacks is logged as well.
    ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(console.Containing("InvokeAwaitingCallbacks").size(), 1u);
    ThreadUtility::InvokeAwaitingCallbacks();
    ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 2);
    // Still one message in total: after the first drain the same call no longer warns.
    EXPECT_EQ(console.Containing("InvokeAwaitingCallbacks").size(), 1u);
}

TEST_F(ThreadUtilityTest, ThrowingCallbackEndsTheDrainAndTheRestRunNextTime) {
    std::vector<int> ran;
    std::thread([&] {
        ThreadUtility::AddAwaitingCallback([&] { ran.push_back(1); });
        auto removed = ThreadUtility::AddAwaitingCallback([&] { ran.push_back(99); });
        // Removing through the handle takes the callback out before the drain, so 99 never shows
        // up in `ran`.
        removed.Remove();
        ThreadUtility::AddAwaitingCallback([] { throw std::runtime_error("boom"); });
        ThreadUtility::AddAwaitingCallback([&] { ran.push_back(3); });
    }).join();
    // The exception leaves the drain and reaches its caller. The callback that threw is used up,
    // which is why the next drain does not throw again.
    EXPECT_THROW(ThreadUtility::InvokeAwaitingCallbacks(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    // What came after the throw is kept, ahead of what was handed over since.
    std::thread([&] { ThreadUtility::ExecuteOnMainThread([&] { ran.push_back(4); }); }).join();
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST_F(ThreadUtilityTest, AWorkerHandleLetGoJoinsInsteadOfEndingTheProcess) {
    std::atomic<bool> finished{false};
    // Declared outside the block, like `finished`, so that both outlive the worker that uses them.
    std::promise<void> release;
    {
        // The body blocks on the gate, so the worker cannot end before the promise is set. share()
        // gives a copyable future, which lets the closure be copied too.
        auto worker = ThreadUtility::RunMethodInThread(
            "LetGo", [gate = release.get_future().share()] { gate.wait(); },
            [&] { finished = true; });
        // Must come before the handle goes out of scope: letting go of it joins, and with the gate
        // closed that join would never return.
        release.set_value();
    }  // dropped unjoined: a plain thread would end the process here
    // Set by the completion callback, so the join covers that callback as well as the body.
    EXPECT_TRUE(finished.load());
}

TEST_F(ThreadUtilityTest, WorkerExceptionIsLoggedThenResultThenCallback) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    std::atomic<bool> called{false};
    // An exception in the body stays within the worker: it is logged, a result line follows, and
    // the completion callback is still called.
    ThreadUtility::RunMethodInThread(
        "LoadThings", [] { throw std::runtime_error("disk on fire"); }, [&] { called = true; })
        .join();
    EXPECT_TRUE(called.load());
    auto errors = console.Containing("Exception while executing thread:\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("disk on fire"), std::string::npos);
    EXPECT_EQ(console.Containing("[Thread / LoadThings] Result: Unexpected error").size(), 1u);
    EXPECT_EQ(console.Containing("[Thread / LoadThings] Started").size(), 1u);

    std::string name;
    // The asynchronous form takes a function that returns a future. A TaskCanceledException stored
    // in that future is reported as a cancellation, not as an unexpected error.
    ThreadUtility::RunMethodInThreadAsync("CancelMe", [&] {
        // Linux limits a thread name to 16 bytes with its terminator, so "CancelMe" fits without
        // being cut.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        std::promise<void> p;
        p.set_exception(std::make_exception_ptr(TaskCanceledException()));
        return p.get_future();
    }).join();
    EXPECT_EQ(name, "CancelMe");
    EXPECT_EQ(console.Containing("[Thread / CancelMe] Result: Async task cancelled.").size(), 1u);
}

TEST(TextUtility, CaseFormats) {
    // Upper case depends on the culture: Turkish turns "i" into a dotted capital, English into a
    // plain "I". Sentence case works on the pieces between full stops, raising the first letter of
    // each and lowering the rest, and drops the spaces at both ends, so three spaces become an
    // empty string.
    struct Case {
        std::u16string in;
        TextCaseFormat format;
        const char* culture;
        std::u16string out;
    } cases[] = {
        {u"hello world", TextCaseFormat::TitleCase, "en-US", u"Hello World"},
        {u"hELLO wORLD", TextCaseFormat::TitleCase, "en-US", u"Hello World"},
        {u"istanbul", TextCaseFormat::UpperCase, "tr-TR", u"\u0130STANBUL"},
        {u"istanbul", TextCaseFormat::UpperCase, "en-US", u"ISTANBUL"},
        {u"STRASSE", TextCaseFormat::LowerCase, "de-DE", u"strasse"},
        {u"MiXeD", TextCaseFormat::Raw, "", u"MiXeD"},
        {u"a.b", TextCaseFormat::SentenceCase, "en-US", u"A.B"},
        {u"a.b.", TextCaseFormat::SentenceCase, "en-US", u"A.B."},
        {u"   ", TextCaseFormat::SentenceCase, "en-US", u""},
        {u"  hELLO tHERE. hOW aRE yOU.  ", TextCaseFormat::SentenceCase, "en-US",
         u"Hello there. How are you."},
        {u"one..two", TextCaseFormat::SentenceCase, "en-US", u"One..Two"},  // empty piece kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.culture) + " " + std::to_string(static_cast<int>(c.format)));
        EXPECT_EQ(TextUtility::ToCase(c.in, c.format, c.culture), c.out);
    }
    // A format value out of range throws; the text is not handed back unchanged.
    EXPECT_THROW(TextUtility::ToCase(u"x", static_cast<TextCaseFormat>(7)),
                 Talvane::ArgumentOutOfRangeException);
    // The second argument replaces the full stop as separator: "x; y" is split at the semicolon,
    // and the space after it is kept.
    EXPECT_EQ(TextUtility::ToSentenceCase(u"x; y", u";"), u"X; Y");
}

TEST(TextUtility, RightToLeft) {
    // One right-to-left letter anywhere is enough, so Latin text ending in alef counts.
    struct Case {
        std::u16string text;
        bool rtl;
    } cases[] = {
        {u"", false},           {u"plain latin", false}, {u"abc \u05D0", true},  // Hebrew alef
        {u"\u0627", true},                                                       // Arabic alef
        {u"\u200F", true},       // right-to-left mark
        {u"\u05BF", false},      // a Hebrew point, not a letter of class R
        {u"\U00010C00", false},  // Old Turkic: above the last range
        {u"\U00010800", true},   // Cypriot syllable, a surrogate pair
        {u"x\xD802", false},     // a lone surrogate is not a letter
    };
    for (const auto& c : cases) {
        // Prints the code units as numbers, since the text may hold marks that do not show or a
        // surrogate without its partner.
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.text.begin(), c.text.end())));
        EXPECT_EQ(TextUtility::IsAnyCharacterRightToLeft(c.text), c.rtl);
    }
    // Three code units: "a", then 0xD802 and 0xDC00 for U+10800. Index 1 is the high half and is
    // judged together with the low half after it; the same 0xD802 standing alone in the table
    // above gives false.
    std::u16string pair = u"a\U00010800";
    EXPECT_TRUE(TextUtility::IsCharacterRAndAlCat(pair, 1));
    EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat(pair, 0));
    // An index past the end gives false instead of an error.
    EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat(pair, 9));
}

TEST(CryptographyUtility, MD5) {
    EXPECT_EQ(CryptographyUtility::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(CryptographyUtility::MD5("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    // The zero byte shows that the length comes from the span and not from a terminator.
    const uint8_t bytes[] = {0x00, 0xFF};
    EXPECT_EQ(CryptographyUtility::MD5(std::span<const uint8_t>(bytes)),
              "d07d34efac6328007ad67c7e0a985e00");
    // UTF-8 bytes of the text ("\u00e9" is two bytes).
    EXPECT_EQ(CryptographyUtility::MD5("\xC3\xA9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

TEST(Performance, StartTwiceKeepsFirstAndEndingUnknownKeyOnlyLogs) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    using Talvane::Diagnostics::Performance;
    Performance::StartExecution("load");
    // A copy of the registered value, taken before the second start, so the comparison would
    // notice if that start had replaced it.
    int64_t first = Performance::RegisteredExecutions().at("load");
    Performance::StartExecution("load");
    EXPECT_EQ(Performance::RegisteredExecutions().at("load"), first);
    EXPECT_EQ(console.Containing("The key load already is measured. ignoring").size(), 1u);
    Performance::EndExecution("load");
    // Ending a measurement removes its key, so the same name can be started afresh.
    EXPECT_FALSE(Performance::RegisteredExecutions().contains("load"));
    EXPECT_EQ(console.Containing("Execution of load ended. Measured time: ").size(), 1u);
    // A key that was never started gives a log message and no exception.
    Performance::EndExecution("never");
    EXPECT_EQ(
        console.Containing("The key never already not being currently measured. ignoring").size(),
        1u);
}
