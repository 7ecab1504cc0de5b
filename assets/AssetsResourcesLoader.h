#pragma once
// The work behind the assets service's texture and bundle requests: downloads, then loads the
// file into memory (an engine texture, or an asset bundle in the asset database) and finishes
// the request. Main thread: download callbacks arrive there and the bundle routine runs on the
// engine-loop host once per frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "assets/IAssetFileDownloadRequest.h"
#include "assets/TargetDirectory.h"
#include "engine/core/Routine.h"

namespace Engine {
class Texture;
}

namespace Talvane::Assets {
class AssetRequest;
class AssetFileDownloadRequest;
class BundleRequest;
class TextureRequest;

class AssetsResourcesLoader {
public:
    static void DownloadFromRemote(const std::shared_ptr<IAssetFileDownloadRequest>& request,
                                   ProgressCallback downloadProgressChangedTo = {},
                                   DownloadCallback downloadSucceeded = {},
                                   DownloadCallback downloadFailed = {});
    // Loads the file into the request and finishes it (a bundle over the next frames).
    static void LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request,
                                     const std::string& relativePath,
                                     TargetDirectory targetDirectory);
    static void LoadTexture(const std::shared_ptr<TextureRequest>& request,
                            const std::string& relativePath, TargetDirectory targetDirectory);
    // The image at an absolute path; null (with the reason in `error`) when it is not a PNG or
    // JPEG.
    static std::shared_ptr<Engine::Texture> LoadTexture(const std::string& texturePath,
                                                        std::string* error = nullptr);
    static Engine::Routine LoadBundleFromFile(std::shared_ptr<BundleRequest> request,
                                              std::string relativePath,
                                              TargetDirectory targetDirectory);
    // Temporary resource: download `url` to `relativeSavePath`, then load it.
    static void DownloadResourceFromRemoteAndLoad(const std::shared_ptr<AssetRequest>& request,
                                                  const std::string& relativeSavePath,
                                                  const std::string& url, uint32_t version,
                                                  int32_t timeout);
    // Loads through `download`, started here unless another request started it already.
    // `downloadEnded` runs when the download ends, before the load (the service clears its
    // "downloading" mark there).
    static void DownloadAndLoad(const std::shared_ptr<AssetRequest>& request,
                                const std::shared_ptr<AssetFileDownloadRequest>& download,
                                std::function<void()> downloadEnded = {});
};

}  // namespace Talvane::Assets
