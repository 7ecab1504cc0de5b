/*
 * Takes one click from the tracking link to an opened address. ExecuteClick checks the link, sends
 * a single request and lets StoreAddress choose the address from the answer. It answers false,
 * leaving the click to the next target, when the link is unsuitable or the request fails other
 * than by connection or timeout. The outcomes that answer true each write an event.
 */
#include "crosspromo/RedirectAndOpenStoreClickTarget.h"

#include <algorithm>

#include "crosspromo/ClickUrl.h"
#include "engine/core/EventLog.h"
#include "engine/io/Application.h"
#include "engine/io/WebRequest.h"
#include "foundation/logger/Log.h"
#include "foundation/tasks/TaskCompletionSource.h"

namespace Talvane::CrossPromo {

namespace {

// The request, answered once it completed (on the main thread).
Tasks::Task<std::shared_ptr<Engine::WebRequest>> SendWithoutRedirects(const std::string& url) {
    // The callback holds its own copy of done, because this function returns before the answer
    // comes.
    Tasks::TaskCompletionSource<std::shared_ptr<Engine::WebRequest>> done;
    auto request = Engine::WebRequest::Get(url);
    // If redirects were followed, the 302 and its Location would not reach ExecuteClick.
    request->SetFollowRedirects(false).SetTimeout(15);
    request->Completed.Add(
        [done](Engine::WebRequest& r) { done.TrySetResult(r.shared_from_this()); });
    request->Send();
    return done.GetTask();
}

bool IsTransportError(Engine::WebRequestResult result) {
    return result == Engine::WebRequestResult::ConnectionError ||
           result == Engine::WebRequestResult::Timeout;
}

}  // namespace

std::string RedirectAndOpenStoreClickTarget::StoreAddress(const std::string& trackingUrl,
                                                          long status,
                                                          const std::string& location) {
    // Only 302 makes location count; a 301 keeps trackingUrl even with a location given. A Play
    // page with the query id=abc becomes the market link ending in ?id=abc, and an address on
    // another host is returned unchanged.
    const std::string& target = status == 302 ? location : trackingUrl;
    auto parts = ClickUrl::Parse(target);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return {};
    if (parts->host.find(PlayStoreHost) != std::string::npos)
        return "market://details" + (parts->query.empty() ? std::string() : "?" + parts->query);
    return target;
}

Tasks::Task<bool> RedirectAndOpenStoreClickTarget::ExecuteClick(AdUnit adUnit,
                                                                DisplayedAdInfo adInfo) {
    // adInfo is taken by value, so the coroutine owns its data across the co_await below.
    const std::string tracking = adInfo.clickTrackingUrl;
    auto parts = ClickUrl::Parse(tracking);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
        // The log shows at most the first 200 characters, so a 500-character address loses its
        // last 300.
        Log::Warning("[CP] The click address '" + tracking.substr(0, 200) +
                     "' is not an http or https address; it is not requested.");
        co_return false;
    }
    auto request = co_await SendWithoutRedirects(tracking);
    if (IsTransportError(request->result())) {
        Log::Warning("[CP] The click tracking server could not be reached (" + request->error() +
                     "); opening the click address itself.");
        Engine::Application::OpenURL(tracking);
        Engine::EventLog::Write("cp_click_opened",
                                {{"unit", ToString(adUnit)}, {"via", "tracking"}});
        co_return true;
    }
    // ProtocolError goes on, since its status and headers are still read below: a 404, for
    // example, ends with the tracking link being opened.
    if (request->result() != Engine::WebRequestResult::Success &&
        request->result() != Engine::WebRequestResult::ProtocolError) {
        Log::Warning("[CP] The click tracking request failed: " + request->error());
        co_return false;
    }
    // An empty location is passed to StoreAddress as status 200, so that it works on the tracking
    // link. Passing 302 with it would leave an empty target, and the click would be refused.
    const long status = request->responseCode();
    const std::string location = request->GetResponseHeader("Location").value_or("");
    if (status == 302 && location.empty())
        Log::Warning(
            "[CP] The click tracking answer 302 has no Location; opening the click "
            "address itself.");
    // A redirect without a target is no redirect: the tracking link is kept.
    std::string address = StoreAddress(tracking, location.empty() ? 200 : status, location);
    // Only a redirect can lead here, as the tracking link passed the same scheme check before the
    // request.
    if (address.empty()) {
        Log::Warning("[CP] The click tracking server redirects to '" + location.substr(0, 200) +
                     "', which is not an http or https address; it is not opened.");
        Engine::EventLog::Write("cp_click_refused",
                                {{"unit", ToString(adUnit)}, {"status", status}});
        // Handled: the answer was looked at and refused; no other target is to open the link
        // that led there.
        co_return true;
    }
    // The event's via tells the outcomes apart: store for a market link, link for another resolved
    // address, and tracking, written above, when the server was not reached.
    Engine::Application::OpenURL(address);
    Engine::EventLog::Write("cp_click_opened",
                            {{"unit", ToString(adUnit)},
                             {"status", status},
                             {"via", address.starts_with("market:") ? "store" : "link"}});
    co_return true;
}

}  // namespace Talvane::CrossPromo
