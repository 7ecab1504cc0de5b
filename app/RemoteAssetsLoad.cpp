/*
 * Starts one load per resource name and writes "asset_loaded" records for the outcomes. Start
 * reads the configuration to choose between a texture and a bundle load; the callbacks describe
 * the result and keep what arrived. Two static lists hold the requests and the assets, so both
 * outlive Start until Clear empties them.
 */
#include "app/RemoteAssetsLoad.h"

#include <memory>

#include "assets/IAssetsService.h"
#include "assets/config/AssetsConfigNode.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/data/AssetBundle.h"
#include "engine/render/Texture.h"
#include "foundation/core/Core.h"
#include "foundation/core/Exceptions.h"

namespace App {
namespace {
using Talvane::Assets::IAssetRequest;

// The requests in flight and what arrived, kept until Clear.
std::vector<std::shared_ptr<IAssetRequest>>& Requests() {
    // Built on first use and shared by later calls, so a second Start adds to what is there.
    static std::vector<std::shared_ptr<IAssetRequest>> requests;
    return requests;
}
std::vector<std::shared_ptr<Engine::Asset>>& Loaded() {
    static std::vector<std::shared_ptr<Engine::Asset>> loaded;
    return loaded;
}

nlohmann::json Outcome(const std::string& name, const char* kind, const IAssetRequest& r) {
    return {{"resource", name},
            {"kind", kind},
            {"success", r.IsSuccessful()},
            {"status", r.StatusCode()},
            {"error", r.Error()}};
}
}  // namespace

void RemoteAssetsLoad::Start(const std::vector<std::string>& resourceNames) {
    using namespace Talvane::Assets;
    // Looked up once. Without the service the loop still runs, so that each name gets its failure
    // record.
    auto* assets = ::Core::GetService<IAssetsService>();
    for (const std::string& name : resourceNames) {
        if (!assets) {
            Engine::EventLog::Write("asset_loaded",
                                    {{"resource", name},
                                     {"success", false},
                                     {"error", "the assets service is not running"}});
            continue;
        }
        // One try per name: an ArgumentException is logged and the loop goes on with the next
        // name. Other exception types leave Start.
        try {
            auto node = ::Core::Config().GetDeserializedPropertyTree<Config::AssetsConfigNode>(
                Config::AssetsConfigNode::ConfigKey);
            if (node->FindResource(name).GetVariant().resourceName.empty()) {
                // The callback takes its own copy of name, as it may run after the loop has ended
                // and the caller's list is gone.
                Requests().push_back(assets->LoadTexture(name, [name](ITextureRequest& r) {
                    nlohmann::json record = Outcome(name, "texture", r);
                    // Without a texture the record still goes out, just without width and height.
                    if (auto texture = r.LoadedTexture()) {
                        record["width"] = texture->width();
                        record["height"] = texture->height();
                        Loaded().push_back(texture);
                    }
                    Engine::EventLog::Write("asset_loaded", record);
                }));
            } else {
                Requests().push_back(assets->LoadBundle(name, [name](IBundleRequest& r) {
                    nlohmann::json record = Outcome(name, "bundle", r);
                    if (auto bundle = r.Bundle()) {
                        record["bundle"] = bundle->name();
                        nlohmann::json paths = nlohmann::json::array();
                        for (const std::string& path : bundle->GetAllAssetNames()) {
                            // Files that give null are left out, so "assets" lists what was really
                            // kept: three names with one null result give two paths.
                            if (auto asset = bundle->LoadAsset(path)) {
                                Loaded().push_back(asset);
                                paths.push_back(path);
                            }
                        }
                        record["assets"] = paths;
                    }
                    Engine::EventLog::Write("asset_loaded", record);
                }));
            }
        } catch (const Talvane::ArgumentException& e) {
            Engine::Console::LogError(std::string("--load-asset ") + name + ": " + e.what());
            Engine::EventLog::Write("asset_loaded",
                                    {{"resource", name}, {"success", false}, {"error", e.what()}});
        }
    }
}

void RemoteAssetsLoad::Clear() {
    // Gives up this class's references; an asset that others still share lives on.
    Requests().clear();
    Loaded().clear();
}

}  // namespace App
