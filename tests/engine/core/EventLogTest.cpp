// The event log keeps every record a killed or crashed run made, and says why when it cannot.

#include <gtest/gtest.h>

#include "engine/core/EventLog.h"
#include "engine/io/IoTestSupport.h"

namespace {

TEST(EventLogTest, EachRecordIsInTheFileOnceWritten) {
    BillowTest::TempDir dir;
    const std::string path = dir.path() + "/events.jsonl";
    ASSERT_TRUE(Engine::EventLog::Open(path));
    Engine::EventLog::Write("first", {{"n", 1}});
    // Read by another handle while the log is still open, as after a kill.
    auto lines = BillowTest::ReadEventLog(path);
    Engine::EventLog::Write("second");
    auto more = BillowTest::ReadEventLog(path);
    EXPECT_TRUE(Engine::EventLog::Close());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["type"], "first");
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1]["type"], "second");
    EXPECT_EQ(Engine::EventLog::LastError(), "");
}

TEST(EventLogTest, AFailedWriteIsReportedWithTheSystemsReason) {
    ASSERT_TRUE(Engine::EventLog::Open("/dev/full"));
    Engine::EventLog::Write("lost");
    EXPECT_NE(Engine::EventLog::LastError().find("No space left on device"), std::string::npos)
        << Engine::EventLog::LastError();
    EXPECT_FALSE(Engine::EventLog::Close());

    EXPECT_FALSE(Engine::EventLog::Open("/nonexistent/billow/events.jsonl"));
    EXPECT_NE(Engine::EventLog::LastError().find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(Engine::EventLog::IsOpen());
}

}  // namespace
