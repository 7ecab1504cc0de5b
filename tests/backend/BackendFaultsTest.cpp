// Faults billow-backend injects on request: statuses, rates with a seed, broken transfers,
// refused connections, and HTTPS that a client trusts through a CA file.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "tools/backend/FaultPlan.h"
#include "tools/backend/FaultRule.h"

namespace {
using BillowTest::BackendFixture;
using nlohmann::json;

// Sends real requests to a backend while fault rules are active, and compares what the client sees
// with what the backend stored. Rules arrive as text through the fixture, as JSON through the
// admin route, or go straight into a plan with no server at all. A test that changes faults sets
// one, sends requests, then replaces or clears it on the same backend. Backends are local to their
// test, so rules, request counts and stored records do not carry over.
TEST(BackendFaults, AnInjectedStatusAnswersItAndStoresNothing) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    for (int status : {404, 500, 503, 402}) {
        SCOPED_TRACE(status);
        // Each pass expects the new status, so a rule set again for a route takes the place of the
        // earlier one: the second pass must see 500, not 404.
        backend.SetFault("impressions:status=" + std::to_string(status));
        auto res = client.Post("/send-data/v1", R"({"ad_mediation": "MoPub"})", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status);
        EXPECT_EQ(json::parse(res->body)["status"], "error");
    }
    // Checked before the fault is cleared. The accepted post below has the same body, and repeats
    // are stored once, so the final count of 1 could not show whether a failed post had been kept.
    EXPECT_TRUE(backend.Impressions().empty());
    // Other routes are not touched by the route's rule; clearing it restores the route.
    EXPECT_EQ(client.Get("/remote-config")->status, 200);
    backend.ClearFaults();
    EXPECT_EQ(
        client.Post("/send-data/v1", R"({"ad_mediation": "MoPub"})", "application/json")->status,
        200);
    EXPECT_EQ(backend.Impressions().size(), 1u);
}

// Sends n requests one after another and returns their statuses in order, which matters because a
// seeded rule picks by request number. The result is dereferenced unchecked, so use it only with
// rules that still give a complete answer, not with drops or an offline server.
std::vector<int> Statuses(BackendFixture& backend, int n) {
    httplib::Client client(backend.url());
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(client.Get("/remote-config")->status);
    return out;
}

TEST(BackendFaults, TheSameSeedFailsTheSameRequests) {
    const std::string ruleText = "remote-config:status=503,rate=0.3,seed=42";
    // Two separate servers, so equal lists mean the picks come from the rule and the request
    // number, not from the state of one instance.
    BackendFixture a, b;
    a.SetFault(ruleText);
    b.SetFault(ruleText);
    std::vector<int> first = Statuses(a, 200), second = Statuses(b, 200);
    EXPECT_EQ(first, second);
    long failed = std::count(first.begin(), first.end(), 503);
    // About 30% of 200; the bounds only say the rate is honoured at all.
    EXPECT_GT(failed, 30);
    EXPECT_LT(failed, 90);
    // A fresh backend starts counting at its first request, so the seed is the only difference
    // from the first list.
    BackendFixture c;
    c.SetFault("remote-config:status=503,rate=0.3,seed=43");
    EXPECT_NE(Statuses(c, 200), first);
}

TEST(BackendFaults, TimesLimitsARuleToTheNextRequests) {
    BackendFixture backend({.faults = {"*:status=500,times=2"}});
    // The two hits are used up by the first two requests, and the last two are served normally.
    // The star makes the rule cover the remote-config route.
    EXPECT_EQ(Statuses(backend, 4), (std::vector<int>{500, 500, 200, 200}));
}

// A slow server that also fails: the base latency holds for every request of the route, the
// rest of the rule only for those its rate and times pick.
TEST(BackendFaults, BaseLatencyHoldsForSparedRequestsToo) {
    std::string error;
    auto rule = Backend::FaultRule::Parse(
        "impressions:status=503,rate=0.2,seed=3,times=5,latency_ms=7,base_latency_ms=40", &error);
    ASSERT_TRUE(rule) << error;
    // The base latency has to survive the trip through JSON, not only the parsing of the text
    // form.
    EXPECT_EQ(Backend::FaultRule::FromJson(rule->ToJson(), &error)->baseLatencyMs, 40);
    Backend::FaultPlan plan;
    plan.Set(*rule);
    int hit = 0;
    for (int n = 0; n < 100; ++n) {
        SCOPED_TRACE(n);
        Backend::FaultPlan::Decision d = plan.Decide("impressions");
        // Works out the expected pick independently: the rate, the seed and the zero-based request
        // number decide, until five hits are used up. Spared requests advance the number too, so n
        // is the loop counter and not the count of hits.
        const bool picked = hit < 5 && Backend::FaultPlan::Hits(0.2, 3, uint64_t(n));
        hit += picked;
        EXPECT_EQ(d.status, picked ? 503 : 0);
        // The two delays add up for a picked request, 40 + 7 = 47 ms; a spared one waits the base
        // 40 ms.
        EXPECT_EQ(d.latencyMs, picked ? 47 : 40);
    }
    // Shows that the cap was really reached; without it the loop could pass with fewer than five
    // hits and never test the limit.
    EXPECT_EQ(hit, 5);
    EXPECT_EQ(plan.Decide("analytics").latencyMs, 0);
}

// Broken transfers: the client sees a short or failed body, never a silently wrong one of the
// announced length.
TEST(BackendFaults, BrokenTransfersAreWhatTheyClaim) {
    BackendFixture backend;
    std::string bytes(20000, 'x');
    // A repeating alphabet instead of one letter, so that most lost or shifted pieces change the
    // content and not just the length.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    backend.WriteContent("creatives/clip.mp4", bytes);
    httplib::Client client(backend.url());

    backend.SetFault("creatives:drop_after_bytes=5000");
    auto dropped = client.Get("/creatives/clip.mp4");
    EXPECT_FALSE(dropped) << "a body cut short is a failed transfer";

    // Announces 20100 bytes and sends 20000, so the client still misses 100 when the transfer ends
    // and reports failure.
    backend.SetFault("creatives:content_length_delta=100");
    EXPECT_FALSE(client.Get("/creatives/clip.mp4")) << "more announced than sent";

    // Announces 19900 bytes. The client takes exactly that many and sees a successful transfer, so
    // only the comparison with the original shows the missing tail.
    backend.SetFault("creatives:content_length_delta=-100");
    auto cut = client.Get("/creatives/clip.mp4");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->body, bytes.substr(0, bytes.size() - 100));

    // 20000 bytes at 200000 per second take about a tenth of a second: slow enough to arrive in
    // pieces, and still complete.
    backend.SetFault("creatives:trickle_bytes_per_second=200000");
    auto slow = client.Get("/creatives/clip.mp4");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->body, bytes);

    // A post whose answer is lost was still stored: the client's re-send must not double it.
    backend.SetFault("impressions:drop_after_bytes=0");
    EXPECT_FALSE(client.Post("/send-data/v1",
                             R"({"ad_mediation": "MoPub", "request_timestamp": "1"})",
                             "application/json"));
    backend.ClearFaults();
    auto resent =
        client.Post("/send-data/v1", R"({"ad_mediation": "MoPub", "request_timestamp": "2"})",
                    "application/json");
    ASSERT_TRUE(resent);
    EXPECT_EQ(json::parse(resent->body)["status"], "ok");
    // The two posts differ only in request_timestamp, which does not make a record new, so the
    // re-send is answered ok and one record remains.
    EXPECT_EQ(backend.Impressions().size(), 1u);
}

TEST(BackendFaults, OfflineRefusesConnectionsUntilItEnds) {
    BackendFixture backend;
    backend.SetOffline(true);
    httplib::Client client(backend.url());
    auto refused = client.Get("/remote-config");
    ASSERT_FALSE(refused);
    // The kind of error matters: a failure to connect is an offline server, while a read error
    // would mean that the connection had been accepted first.
    EXPECT_EQ(refused.error(), httplib::Error::Connection);
    backend.SetOffline(false);
    // The same client and address work again, so coming back online must keep the port.
    auto back = client.Get("/remote-config");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
}

TEST(BackendFaults, AdminRouteSetsAndListsRulesAndRefusesBadOnes) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    struct Case {
        std::string body;
        int status;
    };
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const Case cases[] = {
        {R"({"route": "assets", "status": 404})", 200},
        {R"([{"route": "click", "latency_ms": 1}, {"route": "analytics", "rate": 0.5, "status": 500}])",
         200},
        {R"({"route": "nowhere", "status": 404})", 400},
        {R"({"route": "assets", "status": 99})", 400},
        {R"({"route": "assets", "rate": 2, "status": 500})", 400},
        {R"({"route": "assets", "colour": 1})", 400},
        {R"({"route": "assets", "offline_seconds": 5})", 400},
        {R"({"status": 500})", 400},
        {"{not json", 400},
        // One bad rule keeps the whole list out.
        {R"([{"route": "creatives", "status": 500}, {"route": "nowhere"}])", 400},
        // Copying a document this deep overflowed the stack of the server's thread.
        {R"({"route": "assets", "status": 500, "x": )" + deep + "}", 400},
    };
    for (const Case& c : cases) {
        // Shortened because one body holds 400,000 brackets and would flood the failure output.
        SCOPED_TRACE(c.body.substr(0, 80));
        auto res = client.Put("/admin/faults", c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
    }
    auto listed = json::parse(client.Get("/admin/faults")->body)["faults"];
    std::vector<std::string> routes;
    for (auto& r : listed) routes.push_back(r["route"]);
    // Just the rules from the two accepted bodies are listed, sorted by route. The creatives rule
    // is absent because its list also held a bad rule.
    EXPECT_EQ(routes, (std::vector<std::string>{"analytics", "assets", "click"}));
    // The refused bodies for assets came after the accepted one and must not have disturbed it, so
    // its 404 still applies.
    EXPECT_EQ(client.Get("/assets/images/badge.png")->status, 404);
    EXPECT_EQ(client.Delete("/admin/faults?route=assets")->status, 200);
    EXPECT_EQ(client.Get("/assets/images/badge.png")->status, 200);
}

TEST(BackendFaults, HttpsIsTrustedThroughTheCaFileAndOnlyThrough) {
    BackendFixture backend({.tls = true});
    ASSERT_EQ(backend.url().rfind("https://127.0.0.1:", 0), 0u);
    httplib::Client trusting(backend.url());
    trusting.set_ca_cert_path(backend.caFile().c_str());
    trusting.enable_server_certificate_verification(true);
    auto ok = trusting.Get("/remote-config");
    ASSERT_TRUE(ok) << httplib::to_string(ok.error());
    EXPECT_EQ(ok->status, 200);

    // Another throw-away certificate is not this server's.
    BillowTest::BackendFixture other({.tls = true});
    // Same server, wrong authority: the connection itself can be made, so the error must name
    // certificate verification and not a failed connection.
    httplib::Client stranger(backend.url());
    stranger.set_ca_cert_path(other.caFile().c_str());
    stranger.enable_server_certificate_verification(true);
    auto refused = stranger.Get("/remote-config");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
}

}  // namespace
