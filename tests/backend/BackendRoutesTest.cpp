// The routes of billow-backend over real sockets: what each serves, what it refuses, and what
// it stores.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"

namespace {
using BillowTest::BackendFixture;
using nlohmann::json;

// Starts a backend on a local socket for each test and compares what an HTTP client receives with
// the files and records behind it. Content is checked against the example files in the source
// tree, which ReadExample loads in binary mode so that images and video match byte for byte. Tests
// that store something post JSON, mostly through the Post helper, and read it back through the
// fixture or the admin routes. Each test owns its backend, so counts of stored records start at
// zero.
std::string ReadExample(const std::string& relative) {
    std::ifstream in(std::string(BILLOW_SOURCE_DIR "/tools/backend/example/") + relative,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BackendRoutes, ServesEachKindOfContentWithItsType) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    struct Case {
        const char* path;
        const char* type;
        std::string body;  // empty: not compared
    };
    const Case cases[] = {
        {"/remote-config", "application/json", ReadExample("remote-config.json")},
        {"/creatives/skyline-dash.html", "text/html", ReadExample("creatives/skyline-dash.html")},
        {"/creatives/promo-icon.png", "image/png", ReadExample("creatives/promo-icon.png")},
        {"/creatives/promo-cover.jpg", "image/jpeg", ReadExample("creatives/promo-cover.jpg")},
        {"/creatives/skyline-dash.mp4", "video/mp4", ReadExample("creatives/skyline-dash.mp4")},
        {"/assets/images/badge.png", "image/png", ReadExample("assets/images/badge.png")},
        {"/assets/bundles/badges.json", "application/json",
         ReadExample("assets/bundles/badges.json")},
        {"/waterfalls/com.billow.runner/default", "application/json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = client.Get(c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // Compared whole, so a parameter such as a charset added to the type would fail here.
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        // The waterfall's body is left empty in the table because its URLs carry this server's own
        // address, which no file on disk can match.
        if (!c.body.empty()) {
            EXPECT_EQ(res->body, c.body);
        }
    }
    // A test's own files are served too; an MP4 goes out as video.
    backend.WriteContent("creatives/clip.mp4", std::string(1000, 'v'));
    auto clip = client.Get("/creatives/clip.mp4");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(clip->body.size(), 1000u);
}

TEST(BackendRoutes, WaterfallNamesCreativesAndClicksOnThisServer) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    auto res = client.Get("/waterfalls/com.billow.runner/default");
    ASSERT_TRUE(res);
    json entries = json::parse(res->body);
    ASSERT_TRUE(entries.is_array());
    ASSERT_FALSE(entries.empty());
    for (auto& e : entries) {
        std::string host = e["hostAssetUrl"], click = e["clickUrl"];
        // A search that may match only at position 0 is a test for a prefix: the URL must begin
        // with this server's address and the creatives route.
        EXPECT_EQ(host.rfind(backend.url() + "/creatives/", 0), 0u) << host;
        EXPECT_EQ(click.rfind(backend.url() + "/click/", 0), 0u) << click;
        // What the waterfall names is there.
        std::vector<std::string> creatives = {host};
        // The content assets are an object from kind to URL; the kind does not matter here, only
        // that each URL can be fetched.
        for (auto& [kind, url] : e["contentAssetsUrl"].items()) creatives.push_back(url);
        for (const std::string& url : creatives) {
            ASSERT_EQ(url.rfind(backend.url(), 0), 0u) << url;
            auto creative = client.Get(url.substr(backend.url().size()));
            ASSERT_TRUE(creative);
            EXPECT_EQ(creative->status, 200) << url;
        }
    }
    // An unknown placement is an error of its own and not an empty list.
    auto missing = client.Get("/waterfalls/com.billow.runner/no-such-placement");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// Nothing outside the served folder is ever answered, however the path is spelt; every
// refusal is a clear status with a JSON message, and the server goes on serving.
TEST(BackendRoutes, PathsThatLeaveTheServedFolderAreRefused) {
    BackendFixture backend;
    namespace fs = std::filesystem;
    // A secret beside the served folder, and a link inside it that points out.
    std::ofstream(backend.folder() + "/secret.txt") << "secret";
    // The path through this link has no dots or doubled slashes, so its spelling gives nothing
    // away. It can be refused only by looking at where the link leads, hence 403 in the table and
    // not 400.
    fs::create_directory_symlink(backend.folder(), backend.contentDir() + "/creatives/out");
    httplib::Client client(backend.url());
    struct Case {
        const char* target;
        int status;
    };
    // The statuses tell three cases apart: 400 for a path whose spelling is refused, 403 for one
    // that leaves the folder through the link, and 404 for a proper path with nothing behind it.
    // In the escaped forms %2e is a dot, %2F a slash, %5C a backslash and %00 a zero byte, so the
    // check has to hold for the decoded path as well.
    const Case cases[] = {
        {"/creatives/../../secret.txt", 400},
        {"/creatives/%2e%2e/%2e%2e/secret.txt", 400},
        {"/creatives/..%2F..%2Fsecret.txt", 400},
        {"/creatives/..%5C..%5Csecret.txt", 400},
        {"/creatives//etc/passwd", 400},
        {"/creatives/%2Fetc%2Fpasswd", 400},
        {"/creatives/promo-icon.png%00.html", 400},
        {"/creatives/./promo-icon.png", 400},
        {"/creatives/out/secret.txt", 403},
        {"/assets/..", 400},
        {"/creatives/no-such-file.png", 404},
        {"/waterfalls/..%2F..%2Fsecret/x", 400},
        {"/click/..", 400},
        {"/no/such/route", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Sent byte for byte: the client library would tidy the path otherwise.
        httplib::Request req;
        req.method = "GET";
        req.path = c.target;
        auto res = client.send(req);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body.find("secret\""), std::string::npos);
        EXPECT_NE(res->body, "secret");
        // With exceptions turned off, a body that is not JSON gives a discarded value, which is
        // not an object, so the assertion below fails with the body shown instead of the test
        // ending in an exception.
        json body = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res->body;
        EXPECT_EQ(body["status"], "error");
        EXPECT_TRUE(body["message"].is_string());
    }
    // The same icon that was refused under two odd spellings is served under its plain one.
    auto ok = client.Get("/creatives/promo-icon.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

TEST(BackendRoutes, RangeRequestsAnswerTheSliceOrRefuseWith416) {
    BackendFixture backend;
    std::string bytes;
    // Changing content makes a slice from the wrong offset visible: the byte at 990 is a 'c' (990
    // = 38 * 26 + 2), while the file starts with 'a'.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    backend.WriteContent("creatives/clip.mp4", bytes);
    httplib::Client client(backend.url());
    struct Case {
        const char* range;
        int status;
        size_t first;  // expected slice
        size_t length;
        const char* contentRange;
    };
    // Both ends of a range are included, so 0-9 is ten bytes. A range with no start counts from
    // the end: -4 begins at 1000 - 4 = 996. An end past the file is cut back to 999, but a start
    // at 1000 or later has no byte to give and is refused, with the real size in Content-Range so
    // that the client can correct itself.
    const Case cases[] = {
        {"bytes=0-9", 206, 0, 10, "bytes 0-9/1000"},
        {"bytes=990-", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=-4", 206, 996, 4, "bytes 996-999/1000"},
        {"bytes=500-999999", 206, 500, 500, "bytes 500-999/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=5000-6000", 416, 0, 0, "bytes */1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        auto res = client.Get("/creatives/clip.mp4", {{"Range", c.range}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
        // A refusal has no slice to compare; its status and Content-Range have been checked above.
        if (c.status == 206) {
            EXPECT_EQ(res->body, bytes.substr(c.first, c.length));
        }
    }
    auto head = client.Head("/creatives/clip.mp4");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // A HEAD answer has no body, so this header is how a client learns the size before it asks for
    // ranges.
    EXPECT_EQ(head->get_header_value("Content-Length"), "1000");
    EXPECT_EQ(head->get_header_value("Accept-Ranges"), "bytes");
}

TEST(BackendRoutes, RemoteConfigurationCarriesAnETagThatChangesWithTheDocument) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    auto first = client.Get("/remote-config");
    ASSERT_TRUE(first);
    std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    auto again = client.Get("/remote-config", {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    // The tag still matches, so the answer is only a confirmation and the client keeps the copy it
    // has.
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());

    backend.SetRemoteConfig({{"ads_mediation", "other"}});
    // The old tag is sent on purpose: it no longer matches, so the full document must come back
    // with a new tag and not another 304.
    auto changed = client.Get("/remote-config", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), etag);
    EXPECT_EQ(json::parse(changed->body)["ads_mediation"], "other");

    // A damaged document on disk is the server's fault, said as such.
    backend.Reset();
    // Cut off after the colon, so the file exists and can be read but is not valid JSON.
    backend.WriteContent("remote-config.json", "{\"ads_mediation\": ");
    auto broken = client.Get("/remote-config");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    // The message has to name the file, so that whoever edits it knows where to look.
    EXPECT_NE(broken->body.find("remote-config.json"), std::string::npos);
}

TEST(BackendRoutes, ClickRedirectsToTheStoreWithoutABodyAndIsRecorded) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    auto res = client.Get("/click/skyline-dash?placement=default&unit=Interstitial");
    ASSERT_TRUE(res);
    // The client library does not follow redirects unless told to, so the test sees the 302 itself
    // and never contacts the store.
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"),
              "https://play.google.com/store/apps/details?id=com.billow.skylinedash");
    EXPECT_TRUE(res->body.empty());
    auto clicks = backend.Clicks();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0]["id"], "skyline-dash");
    // The query travels with the recorded click, so a test can tell which placement it came from.
    EXPECT_EQ(clicks[0]["query"]["placement"], "default");

    auto unknown = client.Get("/click/no-such-advert");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // The count is still 1: a click on an unknown advert is refused and leaves no record.
    EXPECT_EQ(backend.Clicks().size(), 1u);
}

// Posts a JSON body and returns the parsed answer. Without an answer the result is a null value
// and the status is left as it was, so callers start it at 0, which no expected status equals. A
// body that is not JSON gives a discarded value and does not throw.
json Post(httplib::Client& client, const std::string& path, const std::string& body,
          int* status = nullptr) {
    auto res = client.Post(path.c_str(), body, "application/json");
    if (!res) return json();
    if (status) *status = res->status;
    return json::parse(res->body, nullptr, false);
}

TEST(BackendRoutes, ImpressionRecordsAreStoredOnceAndAnsweredOk) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    json record = {{"ad_mediation", "MoPub"},
                   {"app_id", "com.billow.runner"},
                   {"revenue", 0.0125},
                   {"event_timestamp", "1700000000"},
                   {"request_timestamp", "1700000001"}};
    int status = 0;
    EXPECT_EQ(Post(client, "/send-data/v1", record.dump(), &status)["status"], "ok");
    EXPECT_EQ(status, 200);
    // The same record sent again later (only its send time differs) is taken and not kept
    // twice.
    record["request_timestamp"] = "1700000099";
    EXPECT_EQ(Post(client, "/send-data/v1", record.dump())["status"], "ok");
    // A different record, on the other path.
    record["ad_mediation"] = "ironSource";
    EXPECT_EQ(Post(client, "/send-data/ironsource/v1", record.dump())["status"], "ok");

    auto stored = backend.Received("impressions");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].route, "/send-data/v1");
    // The first copy is the one that stays: the stored send time ends in 01, not in the 99 of the
    // re-send.
    EXPECT_EQ(json::parse(stored[0].body)["request_timestamp"], "1700000001");
    EXPECT_EQ(stored[1].route, "/send-data/ironsource/v1");
    // An unknown version of the route is a 404, even though the record itself is well formed.
    EXPECT_EQ(client.Post("/send-data/v2", record.dump(), "application/json")->status, 404);
}

// Bad bodies get a clear status and a message, and nothing of them is stored.
TEST(BackendRoutes, BadBodiesAreRefusedWholeWithAMessage) {
    BackendFixture::Options options;
    // A small limit of 65536 bytes lets the oversized case below exceed it with a padding of
    // 71680.
    options.maxBodyBytes = 64 * 1024;
    BackendFixture backend(options);
    httplib::Client client(backend.url());
    // 200 nested arrays, correctly closed, so this body is valid JSON and can be refused only for
    // its depth.
    std::string deep(200, '[');
    deep += std::string(200, ']');
    struct Case {
        const char* path;
        std::string body;
        int status;
        const char* message;  // part of the answer's message
    };
    // An empty body counts as malformed, and valid JSON that is not an object gets a message of
    // its own. Events are numbered from zero: in the batch whose second event has an empty name,
    // the message must say event 1.
    const Case cases[] = {
        {"/send-data/v1", "{\"ad_mediation\": ", 400, "malformed JSON"},
        {"/send-data/v1", "[1, 2]", 400, "JSON object"},
        {"/send-data/v1", "", 400, "malformed JSON"},
        {"/send-data/v1", "{\"a\": " + deep + "}", 400, "deeper"},
        {"/send-data/v1", "{\"pad\": \"" + std::string(70 * 1024, 'x') + "\"}", 413, "too large"},
        {"/analytics/events", "{\"events\": {}}", 400, "events"},
        {"/analytics/events", R"({"events": [{"name": "fine", "id": "e1"}, {"name": ""}]})", 400,
         "event 1"},
        {"/analytics/events", R"({"events": [{"name": "x", "id": 7}]})", 400, "id"},
        {"/crash-reports", "not json", 400, "malformed JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body.substr(0, 60));
        int status = 0;
        json answer = Post(client, c.path, c.body, &status);
        EXPECT_EQ(status, c.status);
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(answer["status"], "error");
        // The empty default covers an answer with no message: the search finds nothing and the
        // check fails, with the whole answer printed.
        EXPECT_NE(answer.value("message", "").find(c.message), std::string::npos) << answer.dump();
    }
    // This also covers the batch whose first event was good: one bad event keeps out the others
    // sent with it.
    EXPECT_TRUE(backend.Received().empty());
}

TEST(BackendRoutes, AnalyticsBatchesKeepOrderAndRecogniseRepeatedEvents) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    json batch = {{"events",
                   {{{"id", "e1"}, {"name", "session_start"}},
                    {{"id", "e2"}, {"name", "StartLevel"}, {"params", {{"Level", "00001"}}}},
                    {{"name", "no_id"}}}}};
    json answer = Post(client, "/analytics/events", batch.dump());
    EXPECT_EQ(answer["status"], "ok");
    // All three count as new, including the one that has no id.
    EXPECT_EQ(answer["stored"], 3);
    // A batch re-sent after its answer was lost, with one new event.
    batch["events"].erase(2);
    // The batch now holds e1, e2 and e3. The first two are known by their ids, which gives the one
    // stored and two repeats expected below.
    batch["events"].push_back({{"id", "e3"}, {"name", "CompleteLevel"}});
    answer = Post(client, "/analytics/events", batch.dump());
    EXPECT_EQ(answer["stored"], 1);
    EXPECT_EQ(answer["repeats"], 2);
    std::vector<std::string> names;
    for (auto& e : backend.AnalyticsEvents()) names.push_back(e["name"]);
    // Repeated events keep their first place and the new one goes to the end, so the list follows
    // the order of first arrival across both batches.
    EXPECT_EQ(names,
              (std::vector<std::string>{"session_start", "StartLevel", "no_id", "CompleteLevel"}));
}

// 64 clients posting at once, each record twice: every record is stored exactly once.
TEST(BackendRoutes, ConcurrentPostersLoseNothingAndStoreNothingTwice) {
    BackendFixture::Options options;
    // More threads than the 64 clients, so no poster has to wait for another one's connection to
    // end.
    options.threads = 80;
    BackendFixture backend(options);
    constexpr int kClients = 64, kRecords = 20;
    std::vector<std::thread> threads;
    // Atomic because all the posting threads count into it.
    std::atomic<int> failures{0};
    // The library builds the patterns that split a client's address and read an answer's
    // status line once, in function-local statics; built here, before the threads, the thread
    // sanitizer sees them finished before the threads read them (the library's own check of
    // the guard is not instrumented).
    {
        httplib::Client first(backend.url());
        ASSERT_TRUE(first.Get("/admin/health"));
    }
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value, since the loop changes it while the thread runs.
        // Everything else is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, c] {
            httplib::Client client(backend.url());
            // The second pass sends the same 20 records with only the send time changed. That
            // makes 64 * 20 * 2 = 2560 posts, of which 1280 may be stored.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < kRecords; ++i) {
                    json record = {{"ad_mediation", "MoPub"},
                                   {"client", c},
                                   {"n", i},
                                   {"request_timestamp", std::to_string(pass)}};
                    auto res = client.Post("/send-data/v1", record.dump(), "application/json");
                    if (!res || res->status != 200 ||
                        json::parse(res->body, nullptr, false).value("status", "") != "ok") {
                        // Every failure is counted but only the first four are reported, so a dead
                        // server does not bury the cause under thousands of lines.
                        if (++failures < 5)
                            ADD_FAILURE() << (res ? std::to_string(res->status) + " " + res->body
                                                  : httplib::to_string(res.error()));
                    }
                }
        });
    }
    // The failure count and the stored records are final only once every poster has finished.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    auto stored = backend.Impressions();
    ASSERT_EQ(stored.size(), size_t{kClients * kRecords});
    // The total alone could hide one lost record behind another stored twice; 1280 different pairs
    // of client and number rule that out.
    std::set<std::pair<int, int>> seen;
    for (auto& r : stored) seen.insert({r["client"].get<int>(), r["n"].get<int>()});
    EXPECT_EQ(seen.size(), size_t{kClients * kRecords});
}

TEST(BackendRoutes, ReadBackAndResetThroughTheAdminRoutes) {
    BackendFixture backend;
    httplib::Client client(backend.url());
    // The crash report goes between the two impressions, so the checks below can show that the
    // full list keeps the order of arrival across kinds.
    Post(client, "/send-data/v1", R"({"ad_mediation": "MoPub", "n": 1})");
    Post(client, "/crash-reports", R"({"message": "boom"})");
    Post(client, "/send-data/v1", R"({"ad_mediation": "MoPub", "n": 2})");

    auto all = json::parse(client.Get("/admin/received")->body)["records"];
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]["kind"], "crash-reports");
    // Both filters apply together: starting after the first record's number drops n = 1 itself,
    // and the kind drops the crash report, which leaves n = 2.
    auto later = json::parse(
        client.Get("/admin/received?kind=impressions&after=" + all[0]["seq"].dump())->body);
    ASSERT_EQ(later["records"].size(), 1u);
    EXPECT_EQ(later["records"][0]["body"]["n"], 2);
    // A filter that makes no sense is refused, not ignored; otherwise a typing error would look
    // like a full or an empty result.
    EXPECT_EQ(client.Get("/admin/received?kind=nothing")->status, 400);
    EXPECT_EQ(client.Get("/admin/received?after=x")->status, 400);

    auto requests = json::parse(client.Get("/admin/requests")->body)["requests"];
    // At least three, not exactly three, so the test does not depend on whether the admin requests
    // made above are logged too.
    ASSERT_GE(requests.size(), 3u);
    // The log uses the short route name that fault rules use, not the path that was requested.
    EXPECT_EQ(requests[0]["route"], "impressions");

    EXPECT_EQ(client.Post("/admin/reset", "", "application/json")->status, 200);
    EXPECT_TRUE(backend.Received().empty());
    EXPECT_EQ(client.Get("/admin/no-such-thing")->status, 404);
}

}  // namespace
