#pragma once
// The web-view adverts a unit's controller handed out, by identifier, for the platform's reports
// about them. An advert leaves when its owner destroys it (its release) or when the controller
// erases it. Adverts still out when the list goes are detached first: the game may let go of
// one after the controller is gone, and it must not reach back into it then. Main thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Talvane::CrossPromo {

template <class T>
class HandedOutAds {
public:
    HandedOutAds() = default;
    HandedOutAds(const HandedOutAds&) = delete;
    HandedOutAds& operator=(const HandedOutAds&) = delete;
    ~HandedOutAds() {
        for (auto& [id, ad] : ads_) ad->SetRelease(nullptr);
    }

    void Add(const std::shared_ptr<T>& ad) {
        ad->SetRelease([this](const std::string& id) { ads_.erase(id); });
        ads_[ad->identifier()] = ad;
    }
    // Null when no advert of that identifier is out.
    std::shared_ptr<T> Find(std::string_view id) const {
        auto found = ads_.find(id);
        return found == ads_.end() ? nullptr : found->second;
    }
    void Erase(std::string_view id) {
        if (auto found = ads_.find(id); found != ads_.end()) ads_.erase(found);
    }
    size_t size() const { return ads_.size(); }

private:
    std::map<std::string, std::shared_ptr<T>, std::less<>> ads_;
};

}  // namespace Talvane::CrossPromo
