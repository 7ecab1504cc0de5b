// The creative download manager: one request per address, by priority, a limit on downloads
// at once, and a lock of its own that holds under many threads.

#include <atomic>
#include <chrono>
#include <thread>

#include "crosspromo/AdData.h"
#include "crosspromo/AssetsDownloadManager.h"
#include "crosspromo/PriorityQueue.h"
#include "tests/crosspromo/CrossPromoSupport.h"

namespace CrossPromoTest {
namespace {

// Exercises the download manager and its priority queue without a network, through downloaders
// that the tests supply. The scripted one keeps the callbacks until the test finishes them; the
// threaded test passes them to a completer thread. Each request carries an advert, and a finished
// download writes its local path into that advert, which is how results are seen. The flag picks
// the content path (true) or the host path (false), and the last argument is the starting
// priority, where smaller is more urgent.
std::shared_ptr<AdData> Ad() {
    return std::make_shared<AdData>();
}
// The scripted downloader names its result after the last part of the address, so Url(0) finishes
// as "/local/0.mp4".
std::string Url(int i) {
    return "http://cdn.test/" + std::to_string(i) + ".mp4";
}

TEST(DownloadManagerTest, RunsAtMostTheLimitAndStartsOneMorePerCompletion) {
    ScriptedDownloads downloads;
    auto manager = AssetsDownloadManager::Create();
    manager->SetDownloader(downloads.Downloader());
    for (int i = 0; i < 5; ++i) manager->QueueAssetDownload(Url(i), true, Ad(), 2);
    // The limit is three when none is set, so 0, 1 and 2 start during the queueing calls while 3
    // and 4 wait.
    EXPECT_EQ(downloads.started, (std::vector<std::string>{Url(0), Url(1), Url(2)}));
    EXPECT_EQ(manager->ActiveDownloads(), 3);
    downloads.Finish(Url(1));
    EXPECT_EQ(downloads.started.size(), 4u);
    // A failure frees its place just as a success does: the fourth download started after 1
    // finished, and the fifth starts here. Callbacks run inside Finish, so no waiting is needed.
    downloads.Finish(Url(0), false);
    EXPECT_EQ(downloads.started.size(), 5u);
    downloads.FinishAll();
    EXPECT_EQ(manager->ActiveDownloads(), 0);
    EXPECT_TRUE(manager->HasFailed(Url(0)));
}

TEST(DownloadManagerTest, AskingAgainMakesAWaitingRequestMoreUrgentAndAFinishedOneAnswersAtOnce) {
    ScriptedDownloads downloads;
    auto manager = AssetsDownloadManager::Create();
    manager->SetDownloader(downloads.Downloader());
    manager->SetMaximumActiveDownloads(1);
    for (int i = 0; i < 4; ++i) manager->QueueAssetDownload(Url(i), true, Ad(), 2);
    // Address 0 holds the only place and 1 to 3 wait at priority 2. The repeated request lowers 3
    // to 1, which puts it ahead of the earlier 1 and 2.
    manager->QueueAssetDownload(Url(3), true, Ad(), 2);
    EXPECT_EQ(manager->QueuedPriority(Url(3)), 1.0f);
    EXPECT_EQ(manager->QueuedPriority(Url(2)), 2.0f);
    downloads.Finish(Url(0));
    EXPECT_EQ(downloads.started.back(), Url(3)) << "the more urgent request did not go first";

    auto late = Ad();
    // Results are kept by address, not by kind: 0 was fetched as content, yet its path answers a
    // request for a host page. Only 0 and 3 have been started.
    manager->QueueAssetDownload(Url(0), false, late, 2);
    EXPECT_EQ(late->localHostAssetUrl(), "/local/0.mp4");
    EXPECT_EQ(downloads.started.size(), 2u) << "a finished address was fetched again";
}

TEST(PriorityQueueTest, SmallestFirstAndEqualPrioritiesInArrivalOrder) {
    PriorityQueue<int> queue;
    for (auto [item, priority] : std::vector<std::pair<int, float>>{{1, 2}, {2, 1}, {3, 2}, {4, 2}})
        queue.Enqueue(item, priority);
    // The refused call must not change the priority either; at 0, item 3 would lead the list
    // below.
    EXPECT_FALSE(queue.Enqueue(3, 0)) << "an item twice";
    queue.UpdatePriority(4, 1);
    // Item 4 now ties with 2 at priority 1 and lines up behind it. Items 1 and 3 stay at 2 in
    // arrival order, giving 2, 4, 1, 3.
    EXPECT_EQ(queue.Items(), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(queue.Dequeue(), 2);
    EXPECT_TRUE(queue.Contains(4));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_FALSE(queue.Dequeue());
}

// Queueing, completions and queries from eight threads at once; run under the thread sanitizer
// this is where a missing lock shows.
TEST(DownloadManagerTest, EightThreadsQueueAndCompleteWithoutLosingAnAdvert) {
    auto manager = AssetsDownloadManager::Create();
    // Guards only the running list, which the downloader fills from whichever thread starts a
    // download and the completer empties.
    std::mutex mutex;
    std::vector<std::pair<AssetsDownloadManager::Succeeded, std::string>> running;
    manager->SetDownloader([&](const std::string& url, AssetsDownloadManager::Succeeded ok,
                               AssetsDownloadManager::Failed) {
        std::lock_guard lock(mutex);
        running.emplace_back(std::move(ok), url);
        return true;
    });
    constexpr int kThreads = 8, kPerThread = 200, kAddresses = 50;
    std::vector<std::vector<std::shared_ptr<AdData>>> ads(kThreads);
    std::atomic<bool> stop{false};
    std::thread completer([&] {
        while (!stop.load()) {
            std::pair<AssetsDownloadManager::Succeeded, std::string> next;
            {
                std::lock_guard lock(mutex);
                if (running.empty()) continue;
                next = std::move(running.back());
                running.pop_back();
            }
            // Called with the mutex released: a completion can start the next download, which
            // enters the downloader above and locks the same mutex, so holding it here would
            // deadlock.
            next.first("/local/" + next.second);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto ad = Ad();
                // Needs no lock, as each thread appends only to its own list and the main thread
                // reads the lists after the joins.
                ads[t].push_back(ad);
                // The 1600 requests fall on 50 addresses, 32 for each, so many adverts share a
                // download that is waiting, running or finished.
                manager->QueueAssetDownload(Url((t * 7 + i) % kAddresses), true, ad, 2);
                (void)manager->IsQueued(Url(i % kAddresses));
            }
        });
    for (auto& thread : threads) thread.join();
    // Wait for the completer to finish what is left (the limit only guards against a hang).
    auto allHavePaths = [&] {
        for (auto& list : ads)
            for (auto& ad : list)
                if (!ad->localContentAssetUrl()) return false;
        return true;
    };
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!allHavePaths() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    stop = true;
    // Joined before the count is read, because the last advert can have its path while the
    // completer is still inside that callback.
    completer.join();
    EXPECT_EQ(manager->ActiveDownloads(), 0);
    // The address is worked out again from thread and index: thread 2, advert 40 gives (14 + 40) %
    // 50 = 4. A path delivered to the wrong advert would show here.
    for (int t = 0; t < kThreads; ++t)
        for (size_t i = 0; i < ads[t].size(); ++i)
            ASSERT_EQ(ads[t][i]->localContentAssetUrl(),
                      "/local/" + Url((t * 7 + static_cast<int>(i)) % kAddresses))
                << "thread " << t << " advert " << i;
}

}  // namespace
}  // namespace CrossPromoTest
