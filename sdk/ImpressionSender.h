#pragma once
// Delivers the records of an ImpressionQueue to the impression endpoint: one POST at a time,
// oldest first, each record taken off the queue only once the endpoint has answered it. A
// pass runs on a thread of its own, so delivery does not wait for frames (one record per
// frame would be 60 a second at most) and never holds up the main thread; it goes on while
// answers come and ends at an empty queue or at the first failure. When to start the next
// pass after a failure is the caller's business (AdImpressionTracker waits a growing pause).
//
//     ImpressionSender sender(queue, [](nlohmann::json& r) { return Request{UrlFor(r), ...}; });
//     sender.Kick();                                  // main thread
//     ImpressionSender::Report r = sender.TakeReport();  // later, once !sender.busy()

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

namespace Tessaro::HyperCasual {

class ImpressionQueue;

class ImpressionSender {
public:
    struct Request {
        std::string url;
        std::string body;
    };
    // Called on the sender's thread with a copy of the oldest record, before every attempt.
    using Prepare = std::function<Request(nlohmann::json& record)>;

    // What came back from one attempt.
    struct Answer {
        bool received = false;  // false: no answer at all (refused, reset, timed out)
        long status = 0;
        std::string body;
        std::string error;  // why nothing was received
    };
    enum class Verdict {
        Ok,                // 2xx with {"status": "ok"}
        ServerError,       // 2xx with another status: the server took it and said no; dropped
        UnreadableAnswer,  // 2xx whose body is not a JSON object: delivered all the same
        Rejected,          // 4xx other than 408 and 429: sending it again cannot help; dropped
        Retry,             // no answer, 408, 429, 5xx, anything else: the record stays first
    };
    // What an answer means for its record; `message` gets the detail worth logging.
    static Verdict Judge(const Answer& answer, std::string* message);

    // Totals since the last TakeReport.
    struct Report {
        int delivered = 0;    // taken off the queue: Ok and UnreadableAnswer
        int dropped = 0;      // taken off the queue: ServerError and Rejected
        bool failed = false;  // the last pass ended at a Retry
    };

    ImpressionSender(ImpressionQueue& queue, Prepare prepare);
    ~ImpressionSender();
    ImpressionSender(const ImpressionSender&) = delete;
    ImpressionSender& operator=(const ImpressionSender&) = delete;

    // Starts a pass over the queue unless one is running.
    void Kick();
    // A pass is running (set by Kick before it returns).
    bool busy() const { return busy_.load(std::memory_order_acquire); }
    Report TakeReport();
    // Ends a pass in progress (a request in flight is abandoned, its record stays) and the
    // thread. Kick starts them again.
    void Stop();

    // Time limits of one request.
    double connectTimeoutSeconds = 5.0;
    double requestTimeoutSeconds = 15.0;

private:
    void Run();
    void Pass();
    Answer Post(const Request& request);

    ImpressionQueue& queue_;
    Prepare prepare_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;  // a pass ended (Kick waits for it in lockstep)
    bool kicked_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> busy_{false};
    Report report_;          // under mutex_
    void* multi_ = nullptr;  // CURLM*, alive while the thread is
    void* easy_ = nullptr;   // CURL*, reused so the connection stays open between records
};

}  // namespace Tessaro::HyperCasual
