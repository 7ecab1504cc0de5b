/*
 * Delivers the queued records by HTTP POST, one at a time and oldest first, on a thread of its
 * own. Kick starts or wakes that thread; Run then makes one Pass, which takes the front record,
 * has prepare_ turn it into a request, posts it, lets Judge rate the answer and removes the record
 * unless it is to be retried. A retry ends the pass and leaves the record for a later Kick.
 * Outcomes gather in report_ under mutex_ until TakeReport collects them, and busy_ stays set from
 * Kick to the end of the pass.
 */
#include "sdk/ImpressionSender.h"

#include <curl/curl.h>

#include "engine/core/EventLog.h"
#include "engine/core/Lockstep.h"
#include "engine/io/WebRequest.h"
#include "sdk/ImpressionQueue.h"
#include "sdk/Log.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;
using Utils::Log;

namespace {

constexpr size_t kMaxAnswerBytes = 64 * 1024;

size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    // A longer answer is not one this endpoint gives; the rest is read and thrown away.
    if (body->size() < kMaxAnswerBytes)
        body->append(data, std::min(n, kMaxAnswerBytes - body->size()));
    // libcurl treats a smaller count than it passed as a write error and aborts, so the full size
    // is returned even for bytes thrown away. With 65000 bytes held, a chunk of 1000 adds 536 and
    // still returns 1000.
    return n;
}

std::string TextOf(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

// Decides whether a record leaves the queue: only Retry keeps it. A message is set on every path,
// and is empty for Ok.
ImpressionSender::Verdict ImpressionSender::Judge(const Answer& answer, std::string* message) {
    if (!answer.received) {
        *message = answer.error;
        return Verdict::Retry;
    }
    long s = answer.status;
    if (s >= 200 && s < 300) {
        bool tooDeep = false;
        json::parser_callback_t guard = [&tooDeep](int depth, json::parse_event_t, json&) {
            if (depth > 16) tooDeep = true;
            return !tooDeep;
        };
        // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
        // The depth flag is tested separately, since the guard only drops parts and the rest could
        // still be an object.
        json doc = json::parse(answer.body.begin(), answer.body.end(), guard, false);
        if (tooDeep || doc.is_discarded() || !doc.is_object()) {
            *message = "status " + std::to_string(s) + " with a body that is not a JSON object";
            return Verdict::UnreadableAnswer;
        }
        auto status = doc.find("status");
        if (status != doc.end() && status->is_string() && status->get<std::string>() == "ok") {
            message->clear();
            return Verdict::Ok;
        }
        auto text = doc.find("message");
        *message = text != doc.end() ? TextOf(*text) : "";
        return Verdict::ServerError;
    }
    *message = "status " + std::to_string(s);
    // 408 and 429 are client errors that may pass with time, so they are retried. 404 is Rejected;
    // 503 is retried, and so is 302, because Post does not follow redirects.
    if (s >= 400 && s < 500 && s != 408 && s != 429) return Verdict::Rejected;
    return Verdict::Retry;
}

// Keeps a reference to the queue, which therefore has to outlive the sender.
ImpressionSender::ImpressionSender(ImpressionQueue& queue, Prepare prepare)
    : queue_(queue), prepare_(std::move(prepare)) {}

ImpressionSender::~ImpressionSender() {
    Stop();
}

// Meant for one calling thread, as the busy test and the store are separate steps. A kick during a
// pass is dropped; that pass goes on until the queue is empty or a record must be retried.
void ImpressionSender::Kick() {
    if (busy()) return;
    // Set before the thread is woken; otherwise the lockstep wait below could find it clear and
    // return before the pass has run.
    busy_.store(true, std::memory_order_release);
    // Also true after Stop, so a later Kick starts again with new curl handles.
    if (!thread_.joinable()) {
        stopping_ = false;
        multi_ = curl_multi_init();
        easy_ = curl_easy_init();
        thread_ = std::thread([this] { Run(); });
    }
    {
        std::lock_guard lock(mutex_);
        kicked_ = true;
    }
    wake_.notify_one();
    // In lockstep (a simulated clock) the pass is part of this frame, so the run repeats: what
    // it delivers and logs comes at the same point every time.
    if (Engine::Lockstep::enabled()) {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !busy(); });
    }
}

// Hands over the counts since the last call and starts them again from zero.
ImpressionSender::Report ImpressionSender::TakeReport() {
    std::lock_guard lock(mutex_);
    Report r = report_;
    report_ = {};
    return r;
}

void ImpressionSender::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The thread may be waiting on wake_ or inside curl_multi_poll, so both are woken. The handles
    // are freed after the join because Post uses them until the thread has ended.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    thread_.join();
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    easy_ = multi_ = nullptr;
    // Run can leave on a stop without having served a kick; busy_ would then stay set and block
    // every later Kick.
    busy_.store(false, std::memory_order_release);
}

void ImpressionSender::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return kicked_ || stopping_; });
        if (stopping_) return;
        kicked_ = false;
        // The lock is released for the pass, which takes mutex_ itself to update the report;
        // holding it would also block Stop and TakeReport for a whole request.
        lock.unlock();
        Pass();
        lock.lock();
        busy_.store(false, std::memory_order_release);
        idle_.notify_all();
    }
}

void ImpressionSender::Pass() {
    while (!stopping_) {
        std::optional<json> record = queue_.Front();
        if (!record) return;
        Request request = prepare_(*record);
        Answer answer = Post(request);
        // The answer of a request broken off by Stop is not judged. The record stays first and is
        // sent again later, even if the server had already received it.
        if (stopping_) return;
        std::string message;
        Verdict verdict = Judge(answer, &message);
        json fields = {{"url", request.url}, {"status", answer.status}};
        if (auto t = record->find("event_timestamp"); t != record->end())
            fields["event_timestamp"] = *t;
        switch (verdict) {
            case Verdict::Ok:
                Log::Info("AdImpressionTracker :: SendingImpressionData :: OK");
                break;
            case Verdict::ServerError:
                Log::Error("AdImpressionTracker :: SendingImpressionData :: Server Error :: " +
                           message);
                break;
            case Verdict::UnreadableAnswer:
                Log::Warning(
                    "AdImpressionTracker :: SendingImpressionData :: Can't Deserialize server "
                    "response :: " +
                    message);
                break;
            case Verdict::Rejected:
                Log::Error(
                    "AdImpressionTracker :: SendingImpressionData :: the endpoint refused "
                    "the record for good (" +
                    message + "); it is dropped");
                break;
            case Verdict::Retry:
                Log::Warning("AdImpressionTracker :: SendingImpressionData :: not delivered (" +
                             message + "); the record stays first");
                fields["error"] = message;
                Engine::EventLog::Write("impression_failed", fields);
                {
                    std::lock_guard lock(mutex_);
                    report_.failed = true;
                }
                // Going on would only send the same front record again at once, so the pass ends
                // here.
                return;
        }
        // Removal comes after the verdict, so a process killed in between sends the record twice
        // rather than losing it. Append works at the other end, so the front is still the record
        // just sent.
        queue_.PopFront();
        // An unreadable body still came with a 2xx status and counts as delivered. A 200 with
        // {"status":"fail"} is a ServerError and counts as dropped.
        bool kept = verdict == Verdict::Ok || verdict == Verdict::UnreadableAnswer;
        if (!kept) fields["error"] = message;
        Engine::EventLog::Write(kept ? "impression_delivered" : "impression_dropped", fields);
        std::lock_guard lock(mutex_);
        (kept ? report_.delivered : report_.dropped) += 1;
        report_.failed = false;
    }
}

ImpressionSender::Answer ImpressionSender::Post(const Request& request) {
    Answer answer;
    auto* easy = static_cast<CURL*>(easy_);
    auto* multi = static_cast<CURLM*>(multi_);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
    // Clears the options of the previous request but keeps open connections, so consecutive
    // records can share one.
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl does not copy the body; it must stay unchanged until the transfer is over. The
    // explicit size allows zero bytes in it.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(connectTimeoutSeconds * 1000));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(requestTimeoutSeconds * 1000));
    if (std::string ca = Engine::WebRequest::caFile(); !ca.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);

    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
    } else {
        int running = 1;
        // The transfer runs in steps, not in one blocking call, so that Stop can end it: its
        // wakeup cuts the poll short, and stopping_ is then tested.
        while (running && !stopping_) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        int left = 0;
        // Stands when the loop ended without a finished transfer, so a stopped request counts as
        // not received.
        result = CURLE_ABORTED_BY_CALLBACK;
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy) result = m->data.result;
        // The handle has to leave the multi handle before the next Post can add it again.
        curl_multi_remove_handle(multi, easy);
    }
    curl_slist_free_all(headers);
    if (result == CURLE_OK) {
        answer.received = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    } else {
        answer.error = error[0] ? error : curl_easy_strerror(result);
    }
    return answer;
}

}  // namespace Tessaro::HyperCasual
