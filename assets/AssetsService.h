#pragma once
// The assets service (see IAssetsService): decides for every request whether the file comes
// from memory, the shipped data, the cache or the server, and cleans the cache at start-up.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/IAssetsService.h"
#include "foundation/core/CoreService.h"

namespace Talvane::Assets {
class AssetFileDownloadRequest;
class AssetRequest;
namespace Config {
class AssetsConfigNode;
class AssetsResource;
class AssetsResourceVariant;
class AssetsServerConfig;
}  // namespace Config

class AssetsService : public CoreService, public IAssetsService {
public:
    static constexpr const char* FullName = "Talvane.Assets.AssetsService";

    AssetsService();
    ~AssetsService() override;

    using IAssetsService::DownloadBundle;
    using IAssetsService::DownloadResource;
    using IAssetsService::LoadBundle;
    using IAssetsService::LoadTexture;

    void AddDefaultVariant(const std::string& variantIdentifier) override;
    const std::vector<std::string>& GetDefaultVariants() const override { return defaultVariants_; }
    std::string GetCachedResourcePath(const std::string& resourceIdentifier,
                                      const VariantIdentifier& variantIdentifier = {}) override;
    bool IsDownloadingResource(const std::string& resourceIdentifier,
                               const VariantIdentifier& variantIdentifier = {}) override;
    std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(
        const std::string& resourceIdentifier,
        const VariantIdentifier& variantIdentifier = {}) override;
    void CancelDownload(const std::string& resourceIdentifier,
                        const VariantIdentifier& variantIdentifier = {}) override;
    bool IsResourceUpToDate(const std::string& resourceIdentifier,
                            const VariantIdentifier& variantIdentifier = {}) override;
    bool IsBundleUpToDate(const std::string& resourceIdentifier,
                          const VariantIdentifier& variantIdentifier = {}) override {
        return IsResourceUpToDate(resourceIdentifier, variantIdentifier);
    }
    void DeleteCachedResource(const std::string& resourceIdentifier,
                              const VariantIdentifier& variantIdentifier = {}) override;
    void DeleteCachedBundle(const std::string& resourceIdentifier,
                            const VariantIdentifier& variantIdentifier = {}) override {
        DeleteCachedResource(resourceIdentifier, variantIdentifier);
    }
    void DownloadResource(const std::string& resourceIdentifier,
                          const VariantIdentifier& variantIdentifier,
                          ProgressCallback progressChangedTo, DownloadCallback succeeded,
                          DownloadCallback failed) override;
    void DownloadBundle(const std::string& resourceIdentifier,
                        const VariantIdentifier& variantIdentifier,
                        ProgressCallback progressChangedTo, DownloadCallback succeeded,
                        DownloadCallback failed) override {
        DownloadResource(resourceIdentifier, variantIdentifier, std::move(progressChangedTo),
                         std::move(succeeded), std::move(failed));
    }
    std::shared_ptr<ITextureRequest> LoadTexture(const std::string& resourceIdentifier,
                                                 const VariantIdentifier& variantIdentifier,
                                                 TextureCallback ended = {},
                                                 TextureCallback progressUpdated = {}) override;
    std::shared_ptr<IBundleRequest> LoadBundle(const std::string& resourceIdentifier,
                                               const VariantIdentifier& variantIdentifier,
                                               BundleCallback ended = {},
                                               BundleCallback progressUpdated = {}) override;
    void DownloadTemporaryResource(const std::string& url, uint32_t resourceVersion,
                                   ProgressCallback progressChangedTo, DownloadCallback succeeded,
                                   DownloadCallback failed) override;
    bool IsTemporaryResourceUpToDate(const std::string& url, uint32_t resourceVersion) override;
    void DeleteTemporaryResource(const std::string& url) override;
    std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) override;
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(
        const std::string& url, uint32_t resourceVersion, TextureCallback ended = {},
        TextureCallback progressUpdated = {}) override;
    std::shared_ptr<IBundleRequest> LoadTemporaryBundle(
        const std::string& url, uint32_t resourceVersion, BundleCallback ended = {},
        BundleCallback progressUpdated = {}) override;

    // The node read at initialisation; null before and after.
    const std::shared_ptr<Config::AssetsConfigNode>& configNode() const { return configNode_; }
    // The server of a variant: its own when it names one; else the node's, unless the
    // application was pointed at another server (--backend), whose assets route then serves;
    // else the assets address of the service endpoints.
    Config::AssetsServerConfig GetServerConfig(const Config::AssetsResourceVariant& variant) const;
    // The variant's address on its server; ArgumentException when the server has no url.
    std::string GetRemoteUrl(const Config::AssetsResourceVariant& variant) const;

protected:
    void InitializeService() override;
    void DeinitializeService() override;

private:
    struct Target {
        const Config::AssetsResource* resource;
        const Config::AssetsResourceVariant* variant;
    };
    using Key = std::pair<std::string, std::string>;  // resource and variant identifier

    const Config::AssetsConfigNode& Node() const;
    Target Find(const std::string& resourceIdentifier,
                const VariantIdentifier& variantIdentifier) const;
    static Key KeyOf(const Target& target);
    bool IsPackedCopyUsable(const Config::AssetsResourceVariant& variant) const;
    bool IsUpToDate(const Target& target) const;
    // Moves an up-to-date file from the variant's older cache location; false when there is
    // none.
    bool MoveFromOldLocation(const Target& target, const std::string& label);
    void LoadResource(const std::shared_ptr<AssetRequest>& request, const Target& target,
                      bool isBundle);
    std::shared_ptr<AssetFileDownloadRequest> TemporaryDownload(const std::string& url,
                                                                const std::string& basePath,
                                                                uint32_t version);
    // The cache path of a temporary resource without the recorded extension.
    static std::string TemporaryBasePath(const std::string& url);
    void LoadTemporaryResource(const std::shared_ptr<AssetRequest>& request, const std::string& url,
                               uint32_t version);
    void CleanCache();

    std::shared_ptr<Config::AssetsConfigNode> configNode_;
    std::vector<std::string> defaultVariants_;
    // Held by the download callbacks too (not the service, which may be gone when a cancelled
    // download reports after tear-down).
    struct Running {
        // Configured variants being downloaded, and by which request.
        std::map<Key, std::shared_ptr<AssetRequest>> downloading;
        // Temporary downloads by cache path, so that requests for the same file share one.
        std::map<std::string, std::weak_ptr<AssetFileDownloadRequest>> temporary;
    };
    std::shared_ptr<Running> running_ = std::make_shared<Running>();
};

}  // namespace Talvane::Assets
