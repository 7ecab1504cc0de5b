#pragma once
// The assets service: files the application does not ship, from memory, the shipped read-only
// data, the local cache or the remote server.
//
// Configured resources are named in the "CoreAssets" node of the configuration document (a
// version, optional variants, an optional shipped copy); temporary resources are any file
// addressed by URL, kept in the cache until unused for the node's retention.
//
//     auto* assets = Core::GetService<Talvane::Assets::IAssetsService>();
//     // a temporary image: decoded into an engine texture
//     assets->LoadTemporaryTexture(url, /*resourceVersion=*/1, [](ITextureRequest& r) {
//         if (r.IsSuccessful()) Show(r.LoadedTexture());
//         else Log(r.StatusCode(), r.Error());          // AssetsRequestStatusCode
//     });
//     // a temporary file of any kind (a video): only brought into the cache
//     assets->DownloadTemporaryResource(url, 1, {}, [](const auto& download) {
//         Play(download->DestinationPath());            // absolute, with its extension
//     }, [](const auto& download) { /* download may be null for an empty url */ });
//
// Operations taking a resource identifier raise ArgumentException for a name the node lacks
// (and for a variant the resource lacks); every other failure reaches the caller through the
// request: IsSuccessful false, Error, StatusCode, the failure callback or the Finished event,
// each called once, on the main thread. Requests for a temporary resource that is being
// downloaded share that download. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/IAssetFileDownloadRequest.h"
#include "assets/IAssetRequest.h"
#include "assets/IBundleRequest.h"
#include "assets/ITextureRequest.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Talvane::Assets {

class IAssetsService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.Assets.IAssetsService";
    // No value: the variant GetVariant() picks (the only one, or the first default variant).
    using VariantIdentifier = std::optional<std::string>;
    using TextureCallback = std::function<void(ITextureRequest&)>;
    using BundleCallback = std::function<void(IBundleRequest&)>;

    virtual void AddDefaultVariant(const std::string& variantIdentifier) = 0;
    virtual const std::vector<std::string>& GetDefaultVariants() const = 0;

    // Absolute path of the variant's cache file, whether or not it exists.
    virtual std::string GetCachedResourcePath(const std::string& resourceIdentifier,
                                              const VariantIdentifier& variantIdentifier = {}) = 0;
    virtual bool IsDownloadingResource(const std::string& resourceIdentifier,
                                       const VariantIdentifier& variantIdentifier = {}) = 0;
    virtual std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(
        const std::string& resourceIdentifier, const VariantIdentifier& variantIdentifier = {}) = 0;
    virtual void CancelDownload(const std::string& resourceIdentifier,
                                const VariantIdentifier& variantIdentifier = {}) = 0;
    // The shipped copy is usable, or the cached file's version is at least the required one.
    virtual bool IsResourceUpToDate(const std::string& resourceIdentifier,
                                    const VariantIdentifier& variantIdentifier = {}) = 0;
    virtual bool IsBundleUpToDate(const std::string& resourceIdentifier,
                                  const VariantIdentifier& variantIdentifier = {}) = 0;
    virtual void DeleteCachedResource(const std::string& resourceIdentifier,
                                      const VariantIdentifier& variantIdentifier = {}) = 0;
    virtual void DeleteCachedBundle(const std::string& resourceIdentifier,
                                    const VariantIdentifier& variantIdentifier = {}) = 0;

    // Brings the variant into the cache without loading it. A variant another request is
    // downloading fails (it does not join that download).
    virtual void DownloadResource(const std::string& resourceIdentifier,
                                  const VariantIdentifier& variantIdentifier,
                                  ProgressCallback progressChangedTo, DownloadCallback succeeded,
                                  DownloadCallback failed) = 0;
    void DownloadResource(const std::string& resourceIdentifier,
                          ProgressCallback progressChangedTo = {}, DownloadCallback succeeded = {},
                          DownloadCallback failed = {}) {
        DownloadResource(resourceIdentifier, std::nullopt, std::move(progressChangedTo),
                         std::move(succeeded), std::move(failed));
    }
    virtual void DownloadBundle(const std::string& resourceIdentifier,
                                const VariantIdentifier& variantIdentifier,
                                ProgressCallback progressChangedTo, DownloadCallback succeeded,
                                DownloadCallback failed) = 0;
    void DownloadBundle(const std::string& resourceIdentifier,
                        ProgressCallback progressChangedTo = {}, DownloadCallback succeeded = {},
                        DownloadCallback failed = {}) {
        DownloadBundle(resourceIdentifier, std::nullopt, std::move(progressChangedTo),
                       std::move(succeeded), std::move(failed));
    }

    // Answer at once; the texture or bundle arrives through the request. `ended` is called once
    // when it finishes, successful or not.
    virtual std::shared_ptr<ITextureRequest> LoadTexture(const std::string& resourceIdentifier,
                                                         const VariantIdentifier& variantIdentifier,
                                                         TextureCallback ended = {},
                                                         TextureCallback progressUpdated = {}) = 0;
    std::shared_ptr<ITextureRequest> LoadTexture(const std::string& resourceIdentifier,
                                                 TextureCallback ended = {},
                                                 TextureCallback progressUpdated = {}) {
        return LoadTexture(resourceIdentifier, std::nullopt, std::move(ended),
                           std::move(progressUpdated));
    }
    virtual std::shared_ptr<IBundleRequest> LoadBundle(const std::string& resourceIdentifier,
                                                       const VariantIdentifier& variantIdentifier,
                                                       BundleCallback ended = {},
                                                       BundleCallback progressUpdated = {}) = 0;
    std::shared_ptr<IBundleRequest> LoadBundle(const std::string& resourceIdentifier,
                                               BundleCallback ended = {},
                                               BundleCallback progressUpdated = {}) {
        return LoadBundle(resourceIdentifier, std::nullopt, std::move(ended),
                          std::move(progressUpdated));
    }

    // Temporary resources, by URL. `resourceVersion` is the version the caller needs; a cached
    // copy of at least that version is used as it is.
    virtual void DownloadTemporaryResource(const std::string& url, uint32_t resourceVersion,
                                           ProgressCallback progressChangedTo,
                                           DownloadCallback succeeded, DownloadCallback failed) = 0;
    virtual bool IsTemporaryResourceUpToDate(const std::string& url, uint32_t resourceVersion) = 0;
    virtual void DeleteTemporaryResource(const std::string& url) = 0;
    // Absolute path of the cached copy when its meta file exists.
    virtual std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) = 0;
    virtual std::shared_ptr<ITextureRequest> LoadTemporaryTexture(
        const std::string& url, uint32_t resourceVersion, TextureCallback ended = {},
        TextureCallback progressUpdated = {}) = 0;
    virtual std::shared_ptr<IBundleRequest> LoadTemporaryBundle(
        const std::string& url, uint32_t resourceVersion, BundleCallback ended = {},
        BundleCallback progressUpdated = {}) = 0;
};

}  // namespace Talvane::Assets
