/*
 * Runs the consent service from its configuration node to saved answers, with scripted views in
 * place of real screens. A test writes the node first and starts the service afterwards, then asks
 * for kinds of consent, completes the answer held by a recorded showing, and pumps frames until
 * the request's task completes. Views::showings is the shared record of what was put on screen,
 * and it keeps growing when a test restarts the service. Later checks compare announced changes,
 * stored settings, log entries and recorded events, some of which need a few more frames to
 * arrive.
 */
#include <functional>
#include <string>
#include <vector>

#include "privacy/PrivacySupport.h"

using namespace PrivacyTest;
using Engine::LogLevel;

namespace {

using Changes = std::vector<std::tuple<ConsentType, ConsentStatus>>;
using Recorder = BillowTest::EventWatcher<ConsentType, ConsentStatus>;

// These are the bits of the kinds, so a node or a request can be written as a plain integer: PP |
// AN is 3. Their numeric order is not the asking order, in which O16 (16) comes before AD (8).
constexpr int PP = 1, AN = 2, PR = 4, AD = 8, O16 = 16;

}  // namespace

// [SECTION] The "consent" node

struct NodeCase {
    // Doubles as the suffix of the generated test name, so it must be unique within the list and
    // made of letters, digits and underscores.
    const char* name;
    nlohmann::json node;
    // Each pair is a view's name with the union of its kinds, after unusable entries are dropped
    // and entries of the same view are merged.
    std::vector<std::pair<std::string, int>> views;  // in asking order
    int supported;
    std::string management;           // empty: none
    std::vector<std::string> errors;  // each logged exactly once
};

class ConsentNodeTest : public ConsentFixture, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(ConsentNodeTest, ViewsAreResolvedMergedAndOrderedAndBadEntriesReportedOnce) {
    const NodeCase& c = GetParam();
    WriteConfig(c.node);
    Start(0);
    // Even an empty view list or a store that cannot be created is expected to leave the service
    // initialised, so the cases can go on to inspect it.
    ASSERT_TRUE(service->IsInitialized());
    std::vector<std::pair<std::string, int>> views;
    for (const auto& v : service->ConsentViewsInfo())
        views.emplace_back(v.consentViewType->name, static_cast<int>(v.consentType));
    EXPECT_EQ(views, c.views);
    EXPECT_EQ(static_cast<int>(service->SupportedConsentTypes()), c.supported);
    const auto& management = service->ConsentConfigurationView();
    EXPECT_EQ(management ? management->consentViewType->name : "", c.management);
    for (const auto& error : c.errors) EXPECT_EQ(Count(LogLevel::Error, error), 1) << error;
    // A case without expected errors demands that nothing was logged as an error. Where errors are
    // listed, further ones beside them go unnoticed by this test.
    if (c.errors.empty()) {
        EXPECT_EQ(Count(LogLevel::Error, ""), 0);
    }
}

// Ordering goes by the first kind: entries given as AD, O16, AN come out as AN, O16, AD. Entries
// under a view's former and current names merge under the current one, 1 | 4 giving 5. A value of
// 35 is 32 + 2 + 1; the 32 is no kind, so 3 remains. Bad entries are reported with their position
// in the configured list, and a good entry after them still counts. A store name of the wrong type
// gives two errors, one for the type and one for the instance that cannot be created.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentNodeTest,
    ::testing::ValuesIn(std::vector<NodeCase>{
        {"OrderedByTheFirstKindInAskingOrder",
         ConsentFixture::ConsentNode({ConsentFixture::ViewConfig(AD, "Tests.SecondScriptedView",
                                                                 false),
                                      ConsentFixture::ViewConfig(O16, "Tests.NarrowView", false),
                                      ConsentFixture::ViewConfig(AN, "Tests.ScriptedView", false)}),
         {{"Tests.ScriptedView", AN}, {"Tests.NarrowView", O16}, {"Tests.SecondScriptedView", AD}},
         AN | O16 | AD,
         "",
         {}},
        {"OneEntryPerViewAlsoUnderItsFormerName",
         ConsentFixture::ConsentNode({ConsentFixture::ViewConfig(PP, "Tests.ScriptedView", false),
                                      ConsentFixture::ViewConfig(PR, "Tests.OldScriptedView",
                                                                 false)},
                                     "Tests.OldScriptedView"),
         {{"Tests.ScriptedView", PP | PR}},
         PP | PR,
         "Tests.ScriptedView",
         {}},
        {"UnknownViewIsLeftOut",
         ConsentFixture::ConsentNode({ConsentFixture::ViewConfig(PP, "Tests.NoSuchView", true),
                                      ConsentFixture::ViewConfig(AN, "Tests.ScriptedView", false)},
                                     "Tests.NoSuchManager"),
         {{"Tests.ScriptedView", AN}},
         AN,
         "",
         {"consent view type 'Tests.NoSuchView' not found. Check 'ConsentConfigNode'.",
          "consent view type 'Tests.NoSuchManager' not found."}},
        {"EmptyList", ConsentFixture::ConsentNode(nlohmann::json::array()), {}, 0, "", {}},
        {"EntriesOfTheWrongShapeAreLeftOut",
         ConsentFixture::ConsentNode({{{"consentType", "3"},
                                       {"consentViewTypeName", "Tests.ScriptedView"}},
                                      5,
                                      {{"consentType", 2},
                                       {"consentViewTypeName", "Tests.ScriptedView"},
                                       {"askForConsentAutomatically", "yes"}},
                                      ConsentFixture::ViewConfig(PP, "Tests.ScriptedView", false)}),
         {{"Tests.ScriptedView", PP}},
         PP,
         "",
         {"'consentTypeViewConfigurations[0].consentType' is not a whole number",
          "'consentTypeViewConfigurations[1]' is not an object",
          "'consentTypeViewConfigurations[2].askForConsentAutomatically' is not true or false"}},
        {"ListOfTheWrongTypeKeepsTheDefault",
         {{"consentTypeViewConfigurations", {{"consentType", 1}}},
          {"consentStatusDataTypeName", "Talvane.Privacy.StoredSettingsConsentStatusData"}},
         {},
         0,
         "",
         {"'consentTypeViewConfigurations' is not a list"}},
        {"BitsOutsideTheKindsAreDropped",
         ConsentFixture::ConsentNode({ConsentFixture::ViewConfig(35, "Tests.ScriptedView", false)}),
         {{"Tests.ScriptedView", PP | AN}},
         PP | AN,
         "",
         {"is 35, which has bits that are no consent kind"}},
        {"StoreNameOfTheWrongType",
         {{"consentTypeViewConfigurations",
           {ConsentFixture::ViewConfig(PP, "Tests.ScriptedView", false)}},
          {"consentStatusDataTypeName", 5}},
         {{"Tests.ScriptedView", PP}},
         PP,
         "",
         {"'consentStatusDataTypeName' is not a text",
          "ConsentStatusController could not create instance of ''."}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A service that failed to start can still be called: queries give Unknown, changes are dropped
// and requests end at once with an error result.
TEST_F(ConsentFixture, WithoutTheConsentNodeTheServiceStaysDownAndAsksNothing) {
    WriteConfig(std::nullopt);
    Start();
    EXPECT_FALSE(service->IsInitialized());
    EXPECT_EQ(Count(LogLevel::Error,
                    "'ConsentConfigNode' is not set up. This is required for ConsentService to "
                    "work."),
              1);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
    service->SetConsentStatus(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Unknown);
    auto asked = service->AskForConsentAsync(ConsentType::PrivacyPolicy);
    ASSERT_TRUE(asked.IsCompleted());
    EXPECT_EQ(asked.Result().Error(), "Unable to ask for consent. Unsupported consent type.");
    EXPECT_TRUE(Views::showings.empty());
}

// [SECTION] Asking

TEST_F(ConsentFixture, FirstStartAsksTheAutomaticViewOnceAndTheAnswerSurvivesARestart) {
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", true),
                             ViewConfig(O16, "Tests.SecondScriptedView", false)}));
    Start();
    ASSERT_TRUE(RunUntil([] { return !Views::showings.empty(); }));
    Recorder recorder(service->ConsentStatusChanged());
    ASSERT_EQ(Views::showings.size(), 1u);
    EXPECT_EQ(Views::showings[0]->view, "Tests.ScriptedView");
    // A view receives every kind of its entry with the status known so far, here Unknown because
    // nothing has been answered yet.
    EXPECT_EQ(Views::showings[0]->shown,
              (ConsentStatusList{{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                 {ConsentType::Analytics, ConsentStatus::Unknown}}));
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Over16YearsOld), ConsentStatus::Unknown);

    Views::GrantAll(*Views::showings[0]);
    ASSERT_TRUE(RunUntil([&] { return service->AutomaticRequest().IsCompleted(); }));
    RunFrames(2);  // the save reports
    EXPECT_TRUE(service->AutomaticRequest().IsCompletedSuccessfully());
    EXPECT_EQ(recorder.Calls(), (Changes{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                         {ConsentType::Analytics, ConsentStatus::Granted}}));
    EXPECT_EQ(Engine::Settings::GetInt("consent_status_PrivacyPolicy"), 1);
    EXPECT_EQ(Engine::Settings::GetInt("consent_status_Analytics"), 1);
    // Both answers go into a single save, whereas consent_answered below is counted once per kind.
    auto saved = Events("consent_saved");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["success"], true);
    EXPECT_EQ(Events("consent_asked").size(), 1u);
    EXPECT_EQ(Events("consent_answered").size(), 2u);

    // The next launch reads the answers and asks nothing.
    service->Deinitialize();
    Engine::Settings::Close();
    Start(30);
    // The record still holds the showing of the first start, so a count of 1 means that no new one
    // was added.
    EXPECT_EQ(Views::showings.size(), 1u);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted);
    EXPECT_TRUE(service->AutomaticRequest().IsCompletedSuccessfully());
}

struct AskCase {
    const char* name;
    int asked;
    // One per showing, in order: grant all, or an error text.
    std::vector<std::string> answers;
    std::vector<std::string> viewsShown;
    std::string resultError;  // empty: success
    // The request's task ends with an exception instead of an error result; resultError is not
    // looked at then.
    bool faults;
    Changes announced;
};

class ConsentAskTest : public ConsentFixture, public ::testing::WithParamInterface<AskCase> {};

TEST_P(ConsentAskTest, RequestShowsTheViewsOfItsKindsAndAppliesAnswersOnlyWhenAllSucceed) {
    const AskCase& c = GetParam();
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", false),
                             ViewConfig(O16, "Tests.SecondScriptedView", false),
                             ViewConfig(PR, "Tests.NarrowView", false),
                             ViewConfig(AD, "Tests.ThrowingView", false)}));
    Start();
    Recorder recorder(service->ConsentStatusChanged());
    auto asked = service->AskForConsentAsync(static_cast<ConsentType>(c.asked));
    size_t answered = 0;
    // The condition also plays the user. A later view may appear only after an earlier one is
    // answered, so answers cannot be handed out beforehand; each time the condition runs, it
    // answers the showings that have turned up since. The answered index keeps a showing from
    // being answered twice, and the request's completion ends the wait.
    ASSERT_TRUE(RunUntil([&] {
        while (answered < Views::showings.size() && answered < c.answers.size()) {
            const std::string& answer = c.answers[answered];
            Showing& s = *Views::showings[answered++];
            if (answer == "grant") {
                Views::GrantAll(s);
            } else {
                s.answer.TrySetResult(ConsentViewResult(answer));
            }
        }
        return asked.IsCompleted();
    }));
    std::vector<std::string> shown;
    for (const auto& s : Views::showings) shown.push_back(s->view);
    EXPECT_EQ(shown, c.viewsShown);
    if (c.faults) {
        EXPECT_TRUE(asked.IsFaulted());
        EXPECT_EQ(asked.ErrorMessage(), "the view could not be drawn");
    } else if (c.resultError.empty()) {
        ASSERT_FALSE(asked.Result().HasError()) << *asked.Result().Error();
    } else {
        EXPECT_EQ(asked.Result().Error(), c.resultError);
    }
    RunFrames(2);
    EXPECT_EQ(recorder.Calls(), c.announced);
    // One save covers the whole request, however many kinds it changed; the first case announces
    // two changes and saves once.
    EXPECT_EQ(Events("consent_saved").size(), c.announced.empty() ? 0u : 1u);
}

// Asking for AN (2) finds the entry 3 and shows it whole, so PrivacyPolicy is granted along with
// Analytics. Asking for PP | O16 is 17 and needs two views; the first is granted, the second
// returns an error, and the earlier grant is dropped with nothing announced or saved. The request
// for PR fails before anything is shown, because the configured view does not support that kind.
// 64 matches no configured kind and is refused with the message for unsupported kinds.
INSTANTIATE_TEST_SUITE_P(Cases, ConsentAskTest,
                         ::testing::ValuesIn(std::vector<AskCase>{
                             {"OneKindShowsItsWholeEntry",
                              AN,
                              {"grant"},
                              {"Tests.ScriptedView"},
                              "",
                              false,
                              {{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                               {ConsentType::Analytics, ConsentStatus::Granted}}},
                             {"AnErrorOfALaterViewDropsTheEarlierAnswers",
                              PP | O16,
                              {"grant", "user went away"},
                              {"Tests.ScriptedView", "Tests.SecondScriptedView"},
                              "user went away",
                              false,
                              {}},
                             {"ViewThatCannotAskItsKinds",
                              PR,
                              {},
                              {},
                              "Configuration error. Invalid consent type for view.",
                              false,
                              {}},
                             {"ViewThatThrowsFaultsTheRequest", AD, {}, {}, "", true, {}},
                             {"BitsThatAreNoKind",
                              64,
                              {},
                              {},
                              "Unable to ask for consent. Unsupported consent type.",
                              false,
                              {}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentFixture, UnsupportedKindAndCombinedQueriesAreRefusedWithTheirMessages) {
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", false)}));
    Start();
    // The node covers 1 | 2 = 3, and 16 shares no bit with it, so the request ends before any view
    // is shown.
    auto asked = service->AskForConsentAsync(ConsentType::Over16YearsOld);
    ASSERT_TRUE(asked.IsCompleted());
    EXPECT_EQ(asked.Result().Error(), "Unable to ask for consent. Unsupported consent type.");
    EXPECT_EQ(Count(LogLevel::Error,
                    "ConsentService AskForConsentAsync unable to ask for consent of type "
                    "'Over16YearsOld'. Supported consent types are 'PrivacyPolicy, Analytics'."),
              1);
    // Several kinds can have different statuses, so one query cannot answer for a combination and
    // falls back to Unknown.
    EXPECT_EQ(service->GetConsentStatus(ConsentType::All), ConsentStatus::Unknown);
    EXPECT_EQ(Count(LogLevel::Warning,
                    "ConsentService GetConsentStatus invalid 'consentType'. GetConsentStatus "
                    "method does not support 'consentType' parameter in form of bitmask."),
              1);
    EXPECT_TRUE(Views::showings.empty());
}

// Announcing and saving depend on an answer that differs from the known status. Here the view
// grants what was granted before, so both stay away.
TEST_F(ConsentFixture, AnswersEqualToTheStoredStatusesAnnounceAndSaveNothing) {
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", false)}));
    Start();
    Recorder recorder(service->ConsentStatusChanged());
    // Unlike the status query, setting takes a combination and applies to each kind in it. It
    // changes the statuses without an announcement, as the count of 0 shows.
    service->SetConsentStatus(ConsentType::PrivacyPolicy | ConsentType::Analytics,
                              ConsentStatus::Granted);
    EXPECT_EQ(service->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Granted);
    EXPECT_EQ(recorder.Count(), 0u);

    auto asked = service->AskForConsentAsync(ConsentType::PrivacyPolicy);
    ASSERT_TRUE(RunUntil([] { return !Views::showings.empty(); }));
    EXPECT_EQ(Views::showings[0]->shown,
              (ConsentStatusList{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                 {ConsentType::Analytics, ConsentStatus::Granted}}));
    Views::GrantAll(*Views::showings[0]);
    ASSERT_TRUE(RunUntil([&] { return asked.IsCompleted(); }));
    RunFrames(2);
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_TRUE(Events("consent_saved").empty());
}

TEST_F(ConsentFixture, RequestMadeWhileAViewIsOnScreenSharesItsAnswer) {
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", false)}));
    Start();
    Recorder recorder(service->ConsentStatusChanged());
    auto first = service->AskForConsentAsync(ConsentType::PrivacyPolicy);
    ASSERT_TRUE(RunUntil([] { return !Views::showings.empty(); }));
    auto second = service->AskForConsentAsync(ConsentType::Analytics);
    RunFrames(5);
    EXPECT_EQ(Views::showings.size(), 1u);
    EXPECT_EQ(Views::created, 1);
    Views::GrantAll(*Views::showings[0]);
    ASSERT_TRUE(RunUntil([&] { return first.IsCompleted() && second.IsCompleted(); }));
    EXPECT_EQ(first.Result().ConsentsStatuses(), second.Result().ConsentsStatuses());
    RunFrames(2);
    // Two requests complete, yet each kind is announced once, since they share one answer.
    EXPECT_EQ(recorder.Calls(), (Changes{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                         {ConsentType::Analytics, ConsentStatus::Granted}}));

    // Once answered, a new request shows the view again.
    auto third = service->AskForConsentAsync(ConsentType::Analytics);
    // Sharing lasts until the answer; this request brings up a second showing although the kinds
    // are granted.
    ASSERT_TRUE(RunUntil([] { return Views::showings.size() == 2; }));
    Views::GrantAll(*Views::showings[1]);
    ASSERT_TRUE(RunUntil([&] { return third.IsCompleted(); }));
}

// A fault, such as a popup closed without an answer, is retried after a delay. An error result is
// final. Both paths run here, with showings 1 to 3 for the first and showing 4 for the second.
TEST_F(ConsentFixture, AutomaticRequestThatFaultsIsLoggedAndMadeAgainUntilAnswered) {
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", true)}));
    Start();
    ASSERT_TRUE(RunUntil([] { return Views::showings.size() == 1; }));
    Views::showings[0]->answer.TrySetException(
        std::runtime_error("The popup was closed without an answer."));
    ASSERT_TRUE(RunUntil([] { return Views::showings.size() == 2; }));
    EXPECT_EQ(Count(LogLevel::Error,
                    "ConsentService AskForConsentAutomatically for type PrivacyPolicy, Analytics "
                    "failed: The popup was closed without an answer. Asking again in 2 s."),
              1);
    // The same failure again is not reported again.
    Views::showings[1]->answer.TrySetException(
        std::runtime_error("The popup was closed without an answer."));
    ASSERT_TRUE(RunUntil([] { return Views::showings.size() == 3; }));
    EXPECT_EQ(Count(LogLevel::Error, "Asking again in 2 s."), 1);
    Views::GrantAll(*Views::showings[2]);
    ASSERT_TRUE(RunUntil([&] { return service->AutomaticRequest().IsCompleted(); }));
    EXPECT_EQ(service->GetConsentStatus(ConsentType::PrivacyPolicy), ConsentStatus::Granted);

    // An error result is the configuration's and is not asked again.
    service->Deinitialize();
    // The grants from above are still stored, and with them the next start would find nothing to
    // ask automatically.
    Engine::Settings::DeleteAll();
    Start();
    ASSERT_TRUE(RunUntil([] { return Views::showings.size() == 4; }));
    Views::showings[3]->answer.TrySetResult(ConsentViewResult("not now"));
    ASSERT_TRUE(RunUntil([&] { return service->AutomaticRequest().IsCompleted(); }));
    // These extra frames give an unwanted retry time to show itself before the count is checked.
    RunFrames(300);
    EXPECT_EQ(Views::showings.size(), 4u);
    EXPECT_EQ(Count(LogLevel::Error, "failed: not now"), 1);
}

TEST_F(ConsentFixture, ManagementViewShowsEveryKindAndAppliesItsAnswer) {
    WriteConfig(ConsentNode({ViewConfig(PP | AN, "Tests.ScriptedView", false)},
                            "Tests.SecondScriptedView"));
    Start();
    Recorder recorder(service->ConsentStatusChanged());
    auto opened = service->OpenConsentManagementAsync();
    ASSERT_TRUE(RunUntil([] { return !Views::showings.empty(); }));
    // All five kinds are listed, although the node's asking view covers two.
    ASSERT_EQ(Views::showings[0]->shown.size(), 5u);
    // The answer names one kind, which no asking view covers; it is applied all the same, and the
    // kinds left out are not announced.
    Views::showings[0]->answer.TrySetResult(
        ConsentViewResult(ConsentStatusList{{ConsentType::Profiling, ConsentStatus::Denied}}));
    ASSERT_TRUE(RunUntil([&] { return opened.IsCompleted(); }));
    EXPECT_EQ(recorder.Calls(), (Changes{{ConsentType::Profiling, ConsentStatus::Denied}}));

    // This node names no management view. It takes effect with the next start, so the service is
    // taken down and started again.
    WriteConfig(ConsentNode({ViewConfig(PP, "Tests.ScriptedView", false)}));
    service->Deinitialize();
    Start();
    auto none = service->OpenConsentManagementAsync();
    ASSERT_TRUE(none.IsCompleted());
    EXPECT_EQ(none.Result().Error(), "Configuration consent view is not configured.");
}
