#pragma once
// Shared content (materials, textures, data assets, prefabs), owned by shared_ptr and named by
// its path in content/ ("materials/Skin.material.json"). Types with their own loader register
// it with the asset database.

#include <string>

namespace Engine {

class Asset {
public:
    static constexpr const char* kAssetTypeName = "Asset";
    virtual ~Asset() = default;
    const std::string& path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string path_;
    std::string name_;
};

}  // namespace Engine
