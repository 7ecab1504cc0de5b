// The advert queue and the creative download manager under many threads: each iteration asks
// for the next ready advert, whether one is ready, and queues a creative download (a new
// advert on a known address: the lock-held bookkeeping of a prefetch).
//     build/ci/bin/crosspromo_bench --benchmark_filter=Queue

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crosspromo/AdData.h"
#include "crosspromo/AdQueue.h"
#include "crosspromo/AssetsDownloadManager.h"

namespace {

using namespace Talvane::CrossPromo;

struct Shared {
    std::shared_ptr<AssetsDownloadManager> downloads = AssetsDownloadManager::Create();
    std::shared_ptr<AdQueue> queue;
    std::vector<std::string> urls;
    Shared() {
        // Every download completes at once: the queue's adverts become ready as they are asked.
        downloads->SetDownloader([](const std::string& url, AssetsDownloadManager::Succeeded ok,
                                    AssetsDownloadManager::Failed) {
            ok("/local/" + url);
            return true;
        });
        queue = std::make_shared<AdQueue>("default", nullptr, downloads);
        for (int i = 0; i < 64; ++i) {
            WaterfallEntry e;
            e.internalId = "app" + std::to_string(i);
            e.hostAssetUrl = "http://cdn/" + std::to_string(i) + ".html";
            e.contentAssetsUrl["video"] = "http://cdn/" + std::to_string(i) + ".mp4";
            queue->Append(AdData::FromEntry(e));
            urls.push_back(e.contentAssetsUrl["video"]);
        }
        queue->StartDownloadingAssets(64);
    }
};

Shared& State() {
    static Shared shared;
    return shared;
}

void BM_QueueOperations(benchmark::State& state) {
    Shared& shared = State();
    size_t i = static_cast<size_t>(state.thread_index());
    // One advert per thread, attached again and again (as a prefetch re-attaches one).
    auto ad = std::make_shared<AdData>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(shared.queue->GetNextReadyQueueElement(true, true));
        benchmark::DoNotOptimize(shared.queue->HasReadyElement(false, true));
        shared.downloads->QueueAssetDownload(shared.urls[i++ % shared.urls.size()], true, ad, 2);
        if (i % 16 == 0) shared.queue->Advance();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_QueueOperations)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
