// libFuzzer harness for the framework's configuration document and the patch stored beside it.
// The input is the document, optionally followed by a NUL byte and the patch. What is accepted
// must deserialize into every node without throwing, write back into a document that reads the
// same, and reach nodes already handed out when the document is replaced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assets/config/AssetsConfigNode.h"
#include "crosspromo/CrossPromoConfigNode.h"
#include "engine/core/Console.h"
#include "foundation/config/Config.h"
#include "foundation/config/ConfigDocument.h"
#include "foundation/config/DiagnosticsConfig.h"
#include "foundation/config/ServicesFacadeConfig.h"
#include "foundation/loggerconfig/LoggerConfiguratorConfigNode.h"

using Talvane::Config::Config;
using Talvane::Config::ConfigDocument;

namespace {
template <class Node>
nlohmann::json Written(const Node& node) {
    nlohmann::json out;
    node.WriteJson(out);
    return out;
}

// A node read from the document writes a form that reads back to itself, and once validated
// has nothing left to correct.
template <class Node>
void CheckNode(Config& config, std::string_view key) {
    std::shared_ptr<Node> node = config.GetDeserializedPropertyTree<Node>(key);
    if (!node) __builtin_trap();
    if (node->Validate()) __builtin_trap();
    nlohmann::json written = Written(*node);
    Node again;
    again.ReadJson(written);  // throws (and ends the run) if the written form is refused
    if (Written(again) != written) __builtin_trap();
}

void CheckEveryNode(Config& config) {
    CheckNode<Talvane::ServicesFacadeConfig>(config, Talvane::ServicesFacadeConfig::ConfigKey);
    CheckNode<Talvane::DiagnosticsConfig>(config, Talvane::DiagnosticsConfig::ConfigKey);
    CheckNode<Talvane::FilteredLoggerConfigurator::LoggerConfiguratorConfigNode>(
        config, Talvane::FilteredLoggerConfigurator::LoggerConfiguratorConfigNode::ConfigKey);
    CheckNode<Talvane::Assets::Config::AssetsConfigNode>(
        config, Talvane::Assets::Config::AssetsConfigNode::ConfigKey);
    CheckNode<Talvane::CrossPromo::CrossPromoConfigNode>(
        config, Talvane::CrossPromo::CrossPromoConfigNode::ConfigNodeKey);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Console::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string_view documentText = input.substr(0, split);
    auto document = ConfigDocument::Parse(documentText);
    if (!document) return 0;
    if (!document->is_object()) __builtin_trap();

    Config config(*document);
    CheckEveryNode(config);
    if (split == std::string_view::npos) return 0;

    std::string_view patchText = input.substr(split + 1);
    nlohmann::json patched = *document;
    auto result = ConfigDocument::ApplyPatch(patched, patchText);
    if (result != ConfigDocument::PatchResult::Applied) {
        if (patched != *document) __builtin_trap();  // a refused patch changes nothing
        return 0;
    }
    if (!patched.is_object()) __builtin_trap();
    // A merge patch is idempotent: applying the stored patch at every start changes nothing more.
    nlohmann::json twice = patched;
    if (ConfigDocument::ApplyPatch(twice, patchText) != ConfigDocument::PatchResult::Applied ||
        twice != patched)
        __builtin_trap();

    // A node handed out before the patch holds what a node read from the patched document holds.
    auto held = config.GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>(
        Talvane::ServicesFacadeConfig::ConfigKey);
    auto heldAssets = config.GetDeserializedPropertyTree<Talvane::Assets::Config::AssetsConfigNode>(
        Talvane::Assets::Config::AssetsConfigNode::ConfigKey);
    config.Update(patched);
    Config fresh(patched);
    if (Written(*held) != Written(*fresh.GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>(
                              Talvane::ServicesFacadeConfig::ConfigKey)))
        __builtin_trap();
    if (Written(*heldAssets) !=
        Written(*fresh.GetDeserializedPropertyTree<Talvane::Assets::Config::AssetsConfigNode>(
            Talvane::Assets::Config::AssetsConfigNode::ConfigKey)))
        __builtin_trap();
    CheckEveryNode(config);
    return 0;
}
