// The billow-backend program: its command line, its start-up message and its refusals.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "tools/backend/FaultRule.h"

// Checks the backend as a program, and in process the rule parser whose text form its fault option
// takes. Bad arguments are run to completion and judged by exit code and message. The long-running
// case is spawned by hand with its standard output on a pipe, because the test must read the
// address while the program is still alive, then send a request, signal it and collect its exit
// status, in that order. The environment declared here is handed on to that child.
extern char** environ;

namespace {

TEST(BackendProgram, FaultsOnTheCommandLineAreCheckedKeyByKey) {
    struct Case {
        const char* ruleText;
        bool ok;
    };
    // Beyond the syntax, values have ranges and keys have places: a status of 50 and a rate of 1.5
    // are out of range, a latency may not be negative, and offline_seconds is accepted for the
    // star but refused for a single route. Route names are case-sensitive, and a trailing comma is
    // an error.
    const Case cases[] = {
        {"impressions:status=503", true},
        {"creatives:drop_after_bytes=100,rate=0.5,seed=9", true},
        {"*:offline_seconds=2.5", true},
        {"assets:content_length_delta=-10,times=3", true},
        {"impressions", false},
        {"impressions:", false},
        {"impressions:status", false},
        {"impressions:status=abc", false},
        {"impressions:status=50", false},
        {"impressions:status=503,", false},
        {"impressions:rate=1.5", false},
        {"impressions:latency_ms=-1", false},
        {"impressions:offline_seconds=1", false},
        {"Impressions:status=500", false},
        {"impressions:mood=grumpy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ruleText);
        std::string why;
        auto rule = Backend::FaultRule::Parse(c.ruleText, &why);
        EXPECT_EQ(rule.has_value(), c.ok) << why;
        // A refusal must come with a reason, since that text is all the user has to find the bad
        // key.
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
        }
        // What is accepted reads back as the same rule.
        if (rule) {
            auto again = Backend::FaultRule::FromJson(rule->ToJson(), &why);
            ASSERT_TRUE(again) << why;
            EXPECT_EQ(again->ToJson(), rule->ToJson());
        }
    }
}

TEST(BackendProgram, RefusesWhatItCannotServeWithAMessage) {
    std::string dir = BillowTest::MakeTempDir("billow-backend-program-");
    // A plain file with one letter serves two cases: no folder can be created beneath it, and it
    // is neither a certificate nor a key.
    std::ofstream(dir + "/a-file") << "x";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--port", "0", "--data", dir + "/a-file/data"}, "data folder"},
        {{"--port", "0", "--data", dir + "/d", "--content", dir + "/none"}, "content folder"},
        {{"--port", "0", "--data", dir + "/d", "--fault", "nowhere:status=500"}, "nowhere"},
        {{"--port", "0", "--data", dir + "/d", "--fault", "assets:status"}, "key=value"},
        {{"--port", "0", "--data", dir + "/d", "--tls", dir + "/a-file", dir + "/a-file"}, "TLS"},
        {{"--port", "70000"}, "--port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        auto r = BillowTest::RunProcess(BILLOW_BACKEND_EXE, c.args, 30);
        EXPECT_NE(r.exitCode, 0);
        // Both streams are searched together, so the test does not fix which of them carries the
        // message.
        EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << r.err << r.out;
    }
    std::filesystem::remove_all(dir);
}

// A port nobody listens on now (the system's pick for a socket bound to port 0).
int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    // By now getsockname has replaced the zero port with the one the system chose. It is in
    // network byte order and must be converted before it is printed as a number.
    return ntohs(a.sin_port);
}

// Started as a developer starts it, on the port given: it prints where it listens, serves,
// and stops cleanly on SIGTERM.
TEST(BackendProgram, PrintsItsAddressServesAndStopsOnSigterm) {
    std::string dir = BillowTest::MakeTempDir("billow-backend-program-");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child needs only the writing end, which now stands in for its standard output; the
    // reading end belongs to the test.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string data = dir + "/data";
    const std::string port = std::to_string(FreePort());
    std::vector<std::string> args = {BILLOW_BACKEND_EXE, "--port", port, "--data", data};
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so args must not change or go away before the
    // spawn call.
    for (auto& a : args) argv.push_back(a.data());
    // The spawn call finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, BILLOW_BACKEND_EXE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The test's own copy of the writing end is closed just above. If it stayed open, a child that
    // exits without printing a line would leave the read below waiting for ever instead of seeing
    // the end of the pipe.
    std::string line;
    char ch = 0;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
    ::close(out[0]);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(listening on (http://127\.0\.0\.1:\d+))")))
        << line;
    EXPECT_EQ(m[1].str(), "http://127.0.0.1:" + port);
    // The request follows at once, without a retry, so the program must already accept connections
    // when it prints its address.
    httplib::Client client(m[1].str());
    auto res = client.Post("/send-data/v1", R"({"ad_mediation": "MoPub"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    ::kill(pid, SIGTERM);
    int status = 0;
    // Collects the child, so no zombie is left, and gets the status that the next check takes
    // apart.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A process killed by the signal itself would not count as exited, so this passes only if the
    // program handles SIGTERM and returns 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::exists(data + "/received.db"));
    std::filesystem::remove_all(dir);
}

}  // namespace
