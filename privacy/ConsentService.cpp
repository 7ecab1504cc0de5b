/*
 * Asks the player for consents through configured views, and stores, saves and announces the
 * answers. Initialize reads the config node, creates the status controller, builds the view list
 * and starts the automatic request. Each request runs the matching views one after another through
 * ShowView, gathers their answers and hands them to ApplyConsentStatusChange, which acts only on
 * real changes. The management view takes its own path but ends in the same place. A generation
 * number, raised on every start and stop, tells an older automatic request to end.
 */
#include "privacy/ConsentService.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/EventLog.h"
#include "foundation/core/Core.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/logger/Log.h"
#include "foundation/tasks/Delay.h"

namespace Talvane::Privacy {
namespace {
static const Initialization::ServiceRegistrar<ConsentService, IConsentService> registrar{
    ConsentService::FullName};

constexpr const char* kService = "ConsentService";
constexpr const char* kNode = "ConsentConfigNode";

// Keeps the view alive for as long as its answer is awaited.
Tasks::Task<ConsentViewResult> HoldWhileShown(std::shared_ptr<IConsentView> view,
                                              Tasks::Task<ConsentViewResult> shown) {
    co_return co_await shown;
}

// Relies on a result holding either an error or a list of statuses: the list is dereferenced only
// once HasError() is false.
std::string Describe(const ConsentViewResult& result) {
    if (result.HasError()) return "an error: '" + *result.Error() + "'.";
    std::string text;
    for (const auto& [kind, status] : *result.ConsentsStatuses())
        text += "\n" + ToString(kind) + " : " + ToString(status);
    return text;
}

std::string ViewName(const ConsentViewInfo& entry) {
    return entry.consentViewType ? entry.consentViewType->name : std::string();
}
}  // namespace

ConsentService::ConsentService()
    : consentTypeValues(SingleConsentTypes.begin(), SingleConsentTypes.end()) {}

// [SECTION] Start and stop

void ConsentService::Initialize() {
    // A second start stops here, so it cannot replace the controller or launch another automatic
    // request beside the running one.
    if (isInitialized_) {
        Log::WarningFormat("Cannot initialize service of type '{0}'. It's already initialized.",
                           FullName);
        return;
    }
    Config::Config& config = ::Core::Config();
    // Returning before isInitialized_ is set leaves the service stopped, so Initialize may be
    // called again once the node exists.
    if (!config.ContainsPropertyTreeKey(ConsentConfigNode::ConfigKey)) {
        Log::ErrorFormat("'{0}' is not set up. This is required for {1} to work.", kNode, kService);
        return;
    }
    // The node has to be loaded first: the controller takes its status store name from it, and
    // CreateViewsInfos takes the view names.
    configNode =
        config.GetDeserializedPropertyTree<ConsentConfigNode>(ConsentConfigNode::ConfigKey);
    consentStatusController =
        std::make_shared<ConsentStatusController>(configNode->consentStatusDataTypeName);
    controllerChanged_ = consentStatusController->ConsentStatusChanged.Add(
        [this](ConsentType kind, ConsentStatus status) { Announce(kind, status); });
    CreateViewsInfos();
    // Only a warning: the start goes on, and the other kinds can still be asked.
    if (!Contains(supportedConsentTypes, ConsentType::PrivacyPolicy))
        Log::WarningFormat(
            "{0} no consent view is configured for '{1}' in '{2}': that consent cannot be "
            "asked, and whatever waits for it waits for ever.",
            kService, ToString(ConsentType::PrivacyPolicy), kNode);
    isInitialized_ = true;

    // Raised before the request starts, because its loop runs only while the number it was given
    // equals generation_. If this start gets 1, Deinitialize makes it 2 and the next start 3, so a
    // request left over from the first start can never match again.
    uint64_t generation = ++generation_;
    automaticRequest_ = AskForConsentAutomatically(generation);
    // Catches what gets past the retry loop, such as an exception from the wait for the
    // controller, which lies outside the loop's try block.
    automaticRequest_.ContinueWith([](const Tasks::Task<void>& request) {
        if (request.IsFaulted())
            Log::ErrorFormat("{0} {1} stopped: {2}", kService, "AskForConsentAutomatically",
                             request.ErrorMessage());
    });
}

void ConsentService::Deinitialize() {
    if (!isInitialized_) {
        Log::WarningFormat("Cannot deinitialize service of type '{0}'. It is not initialized.",
                           FullName);
        return;
    }
    // Does not cancel a view that is on screen; the automatic request notices the new number when
    // its loop next tests it. The status controller is kept, so a request still waiting for its
    // view can store the answer after the stop.
    ++generation_;
    consentViewsInfo.clear();
    consentConfigurationView.reset();
    supportedConsentTypes = ConsentType::None;
    controllerChanged_.Disconnect();
    isInitialized_ = false;
}

// [SECTION] Views

std::optional<ConsentViewInfo> ConsentService::GetOrCreateViewInfo(ViewMap& views,
                                                                   const std::string& name) {
    // An empty name means that no view was chosen, so it gives no entry and no error, unlike a
    // name that cannot be resolved.
    if (name.empty()) return std::nullopt;
    if (auto it = views.find(name); it != views.end()) return it->second;
    const Engine::TypeInfo* type = Reflection::FindType(name);
    if (!type || type->category != IConsentView::TypeCategory) {
        Log::ErrorFormat("{0} consent view type '{1}' not found. Check '{2}'.", kService, name,
                         kNode);
        return std::nullopt;
    }
    // Kinds start as None and are added by CreateViewsInfos. The caller receives a copy, so kinds
    // must be added to the element inside the map, not to the returned value.
    ConsentViewInfo entry{type, ConsentType::None};
    views.emplace(name, entry);
    return entry;
}

void ConsentService::CreateViewsInfos() {
    ViewMap views;
    // Former names resolve to the same type: keep one entry per type.
    auto entryFor = [&](const std::string& name) -> ConsentViewInfo* {
        auto found = GetOrCreateViewInfo(views, name);
        if (!found) return nullptr;
        // If two names resolve to one type, the second name's fresh element is removed and the
        // first one's is returned, so the kinds of both configurations gather in a single entry.
        // The return directly after the erase matters, since the loop must not go on over a
        // changed map.
        for (auto& [key, entry] : views)
            if (entry.consentViewType == found->consentViewType && key != name) {
                views.erase(name);
                return &entry;
            }
        return &views.at(name);
    };
    supportedConsentTypes = ConsentType::None;
    if (configNode->consentTypeViewConfigurations) {
        for (const auto& configuration : *configNode->consentTypeViewConfigurations) {
            ConsentViewInfo* entry = entryFor(configuration.consentViewTypeName);
            // A configuration without a usable view adds nothing to supportedConsentTypes, so
            // AskForConsentAsync refuses its kinds unless another view covers them.
            if (!entry) continue;
            entry->consentType |= configuration.consentType;
            supportedConsentTypes |= configuration.consentType;
        }
    }
    // Ranks a view by the first position in ConsentPriority that it covers: one covering positions
    // 0 and 2 ranks 0. A view covering none of them gets the list's size and so sorts last.
    auto priority = [](const ConsentViewInfo& entry) {
        for (size_t i = 0; i < ConsentPriority.size(); ++i)
            if (Intersects(entry.consentType, ConsentPriority[i])) return i;
        return ConsentPriority.size();
    };
    consentViewsInfo.clear();
    for (const auto& [name, entry] : views)
        if (entry.consentType != ConsentType::None) consentViewsInfo.push_back(entry);
    // The stable sort keeps views of equal rank in the map's order, so the order of asking does
    // not vary with the sort.
    std::stable_sort(consentViewsInfo.begin(), consentViewsInfo.end(),
                     [&](const auto& a, const auto& b) { return priority(a) < priority(b); });
    consentConfigurationView.reset();
    // Resolved only after the list above was copied out, so a view named solely for management
    // never takes part in ordinary requests. The entry is copied as well, because `views` ends
    // with this call.
    if (!configNode->consentManagementViewTypeName.empty()) {
        if (ConsentViewInfo* entry = entryFor(configNode->consentManagementViewTypeName))
            consentConfigurationView = *entry;
    }
}

// Starts a view, or joins the one of the same type already showing. A view that cannot be created
// throws, which the automatic request retries; a view that lacks a configured kind gives an error
// result, which it does not retry.
Tasks::Task<ConsentViewResult> ConsentService::ShowView(const ConsentViewInfo& entry,
                                                        ConsentStatusList pairs,
                                                        ConsentType asked) {
    // Finished views are removed first; otherwise a later request would be handed an old answer
    // and no view would open.
    std::erase_if(showing_, [](const auto& s) { return s.second.IsCompleted(); });
    for (const auto& [type, shown] : showing_) {
        if (type != entry.consentViewType) continue;
        Log::InfoFormat("{0} {1} '{2}' is on screen already; this request shares its answer.",
                        kService, "AskForConsentAsync", ViewName(entry));
        return shown;
    }
    auto view =
        Reflection::CreateInstance<IConsentView>(entry.consentViewType, IConsentView::TypeCategory);
    if (!view) throw std::runtime_error("Could not create consent view '" + ViewName(entry) + "'.");
    // Checks all kinds configured for the view, not just those asked, because the view is given
    // the statuses of all of them.
    ConsentType missing = entry.consentType & ~view->SupportedConsentTypes();
    if (missing != ConsentType::None) {
        Log::ErrorFormat(
            "{0} {1} '{2}' does not support consent types '{3}'. Asking for consent type '{4}' "
            "failed. Fix configuration in '{5}'.",
            std::vector<Log::Value>{kService, "AskForConsentAsync", ViewName(entry),
                                    ToString(asked & ~view->SupportedConsentTypes()),
                                    ToString(asked), kNode});
        return Tasks::Task<ConsentViewResult>::FromResult(
            ConsentViewResult("Configuration error. Invalid consent type for view."));
    }
    Tasks::Task<ConsentViewResult> shown = HoldWhileShown(view, view->Show(std::move(pairs)));
    showing_.emplace_back(entry.consentViewType, shown);
    return shown;
}

// [SECTION] Statuses

ConsentStatus ConsentService::GetConsentStatus(ConsentType consentType) {
    // A combination has no single status, so it is answered with Unknown, as is a call made before
    // there is a controller.
    if (!IsSingleConsentType(consentType)) {
        Log::WarningFormat(
            "{0} {1} invalid '{2}'. {1} method does not support '{2}' parameter in form of "
            "bitmask.",
            kService, "GetConsentStatus", "consentType");
        return ConsentStatus::Unknown;
    }
    if (!consentStatusController) return ConsentStatus::Unknown;
    return consentStatusController->GetConsentStatus(consentType);
}

void ConsentService::SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) {
    if (!consentStatusController) return;
    // Splits a combination into single kinds, since the controller is given one kind at a time.
    // Unlike ApplyConsentStatusChange, this function does not request a save.
    for (ConsentType kind : consentTypeValues)
        if (Contains(consentType, kind))
            consentStatusController->SetConsentStatus(kind, consentStatus);
}

ConsentStatusList ConsentService::CurrentStatuses(ConsentType kinds) {
    ConsentStatusList pairs;
    for (ConsentType kind : consentTypeValues)
        if (Contains(kinds, kind)) pairs.emplace_back(kind, GetConsentStatus(kind));
    return pairs;
}

// Stores answers and announces each real change, then saves once for the whole list. If a kind
// occurs twice, the second status is compared with the one just stored, so the last one stands.
void ConsentService::ApplyConsentStatusChange(const ConsentStatusList& currentConsentsStatuses) {
    if (!consentStatusController) return;
    bool changed = false;
    for (const auto& [kind, status] : currentConsentsStatuses) {
        // Against what is stored now, not what was read when the request began: an answer
        // another request applied meanwhile is not announced a second time.
        ConsentStatus previous = consentStatusController->GetConsentStatus(kind);
        if (status == previous) continue;
        Log::InfoFormat(
            "{0} {1} consent type '{2}' status changed from '{3}' to '{4}'.",
            std::vector<Log::Value>{kService, "ApplyConsentStatusChange", ToString(kind),
                                    ToString(previous), ToString(status)});
        consentStatusController->SetConsentStatus(kind, status);
        // A kind its store does not take (the advertising identifier) has not changed.
        if (consentStatusController->GetConsentStatus(kind) != status) continue;
        Engine::EventLog::Write("consent_stored",
                                {{"kind", ToString(kind)}, {"status", ToString(status)}});
        changed = true;
        Announce(kind, status);
    }
    // Without a change nothing is written, for instance when two requests shared one view and the
    // first has already applied its answer.
    if (!changed) return;
    // The save is not awaited, so the request can finish before its outcome is known; a failure is
    // only logged and the statuses already set are not rolled back.
    consentStatusController->SaveConsentStatuses().ContinueWith([](const Tasks::Task<bool>& save) {
        // Result() is reached only after the success test, so a faulted save counts as not saved
        // and its message goes into the log below.
        bool saved = save.IsCompletedSuccessfully() && save.Result();
        Engine::EventLog::Write("consent_saved", {{"success", saved}});
        if (!saved)
            Log::ErrorFormat("{0} {1} could not save the consent statuses{2}", kService,
                             "ApplyConsentStatusChange",
                             save.IsFaulted() ? ": " + save.ErrorMessage() : std::string("."));
    });
}

void ConsentService::Announce(ConsentType consentType, ConsentStatus consentStatus) {
    Engine::EventLog::Write("consent_announced",
                            {{"kind", ToString(consentType)}, {"status", ToString(consentStatus)}});
    consentStatusChanged_.Invoke(consentType, consentStatus);
}

// [SECTION] Asking

Tasks::Task<ConsentViewResult> ConsentService::AskForConsentAsync(ConsentType consentType) {
    // Keeps the service alive while the coroutine is suspended. It requires that a shared_ptr owns
    // the service, as shared_from_this() throws otherwise.
    auto self = shared_from_this();
    // Bits that are no kind count as unsupported too.
    auto unsupported = static_cast<ConsentType>(static_cast<int32_t>(consentType) &
                                                ~static_cast<int32_t>(supportedConsentTypes));
    // One unsupported kind refuses the whole request before any view opens. A request for None
    // passes, matches no view and ends with an empty list of answers.
    if (unsupported != ConsentType::None) {
        Log::ErrorFormat(
            "{0} {1} unable to ask for consent of type '{2}'. Supported consent types are '{3}'. "
            "Configure consent views for missing types in '{4}'.",
            std::vector<Log::Value>{kService, "AskForConsentAsync", ToString(unsupported),
                                    ToString(supportedConsentTypes), kNode});
        co_return ConsentViewResult("Unable to ask for consent. Unsupported consent type.");
    }
    // Stored statuses must be loaded before they are handed to a view as current or compared with
    // its answers.
    if (consentStatusController) co_await consentStatusController->WaitForInitialization();

    // The entries as they were when the request began; stopping the service clears the list.
    std::vector<ConsentViewInfo> views = consentViewsInfo;
    ConsentStatusList collected;
    for (const ConsentViewInfo& entry : views) {
        // One shared kind is enough, and the view is then shown with all of its kinds: asking for
        // one kind of a view that covers two passes it both statuses, and both answers are
        // collected.
        if (!Intersects(entry.consentType, consentType)) continue;
        std::string viewName = ViewName(entry);
        Log::InfoFormat("{0} {1} for type {2} using view {3}.",
                        std::vector<Log::Value>{kService, "AskForConsentAsync",
                                                ToString(entry.consentType), viewName});
        Engine::EventLog::Write("consent_asked", {{"kind", ToString(entry.consentType)},
                                                  {"requested", ToString(consentType)},
                                                  {"view", viewName}});
        ConsentViewResult result =
            co_await ShowView(entry, CurrentStatuses(entry.consentType), consentType);
        Log::Info([&] {
            return std::string(kService) + " AskForConsentAsync for type " +
                   ToString(entry.consentType) + " using view " + viewName + ". Result is " +
                   Describe(result);
        });
        // Ends the request before ApplyConsentStatusChange, so answers collected from earlier
        // views in this request are not stored, and later views do not open.
        if (result.HasError()) {
            Engine::EventLog::Write("consent_refused", {{"kind", ToString(entry.consentType)},
                                                        {"view", viewName},
                                                        {"error", *result.Error()}});
            co_return result;
        }
        for (const auto& [kind, status] : *result.ConsentsStatuses()) {
            Engine::EventLog::Write("consent_answered",
                                    {{"kind", ToString(kind)}, {"status", ToString(status)}});
            collected.emplace_back(kind, status);
        }
    }
    // Applied once, after the last view, so answers from several views lead to at most one save.
    ApplyConsentStatusChange(collected);
    co_return ConsentViewResult(std::move(collected));
}

// Shows the management view with the status of every kind, whatever kinds the configuration lists.
// It does not go through ShowView, so two calls open two views, and the view's supported kinds are
// not checked.
Tasks::Task<ConsentViewResult> ConsentService::OpenConsentManagementAsync() {
    auto self = shared_from_this();
    if (!consentConfigurationView)
        co_return ConsentViewResult("Configuration consent view is not configured.");
    // Copied because Deinitialize resets the member, possibly while this coroutine is waiting for
    // the answer.
    ConsentViewInfo entry = *consentConfigurationView;
    auto view =
        Reflection::CreateInstance<IConsentView>(entry.consentViewType, IConsentView::TypeCategory);
    if (!view) throw std::runtime_error("Could not create consent view '" + ViewName(entry) + "'.");
    Engine::EventLog::Write("consent_asked", {{"kind", ToString(ConsentType::All)},
                                              {"requested", ToString(ConsentType::All)},
                                              {"view", ViewName(entry)}});
    ConsentViewResult result =
        co_await HoldWhileShown(view, view->Show(CurrentStatuses(ConsentType::All)));
    if (!result.HasError()) {
        for (const auto& [kind, status] : *result.ConsentsStatuses())
            Engine::EventLog::Write("consent_answered",
                                    {{"kind", ToString(kind)}, {"status", ToString(status)}});
        // On an error this is skipped and the stored statuses stay as they were.
        ApplyConsentStatusChange(*result.ConsentsStatuses());
    }
    co_return result;
}

Tasks::Task<void> ConsentService::AskForConsentAutomatically(uint64_t generation) {
    auto self = shared_from_this();
    Log::InfoFormat("{0} {1}", kService, "AskForConsentAutomatically");
    ConsentType automatic = ConsentType::All;
    if (configNode->consentTypeViewConfigurations) {
        // With a list, only flagged entries count. Those without a view name are skipped because
        // they have no view, and their kinds could make AskForConsentAsync refuse the entire
        // request.
        automatic = ConsentType::None;
        for (const auto& configuration : *configNode->consentTypeViewConfigurations)
            if (configuration.askForConsentAutomatically &&
                !configuration.consentViewTypeName.empty())
                automatic |= configuration.consentType;
    }
    if (consentStatusController) co_await consentStatusController->WaitForInitialization();
    std::string lastFailure;
    while (generation == generation_) {
        // Worked out anew on each round, so a kind answered through another request during the
        // delay is not asked again. When none is Unknown any more, the request is done.
        ConsentType ask = ConsentType::None;
        for (ConsentType kind : consentTypeValues)
            if (Contains(automatic, kind) && GetConsentStatus(kind) == ConsentStatus::Unknown)
                ask |= kind;
        if (ask == ConsentType::None) co_return;
        // The message is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the delay has to come after it.
        std::string failure;
        try {
            ConsentViewResult result = co_await AskForConsentAsync(ask);
            // A refusal is the configuration's: asking again would give the same.
            if (result.HasError())
                Log::ErrorFormat("{0} {1} for type {2} failed: {3}",
                                 std::vector<Log::Value>{kService, "AskForConsentAutomatically",
                                                         ToString(ask), *result.Error()});
            co_return;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // The same failure again and again is reported once.
        if (failure != std::exchange(lastFailure, failure))
            Log::ErrorFormat(
                "{0} {1} for type {2} failed: {3} Asking again in {4} s.",
                std::vector<Log::Value>{kService, "AskForConsentAutomatically", ToString(ask),
                                        failure, AutomaticRetrySeconds});
        // After the delay the loop tests the generation again, so a service stopped in the
        // meantime does not open another view.
        co_await Tasks::Delay(AutomaticRetrySeconds);
    }
}

}  // namespace Talvane::Privacy
