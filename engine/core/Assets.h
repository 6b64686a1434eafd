// Asset registry: authored assets by kind and name, each with typed data owned by its service.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflect.h"

namespace engine {

class Assets {
public:
    /// Adds (or replaces) an asset; returns its id (never 0).
    uint32_t add(AssetKind kind, const std::string& name, std::shared_ptr<const void> data);
    /// Id of an asset by kind and name, 0 when absent.
    uint32_t find(AssetKind kind, std::string_view name) const;
    const std::string& name(uint32_t id) const;
    AssetKind kind(uint32_t id) const { return m_entries.at(id).kind; }
    bool valid(uint32_t id) const { return id != 0 && id < m_entries.size(); }
    /// Typed data of an asset; the caller knows the kind's data type.
    template <class T> const T* data(uint32_t id) const {
        return valid(id) ? static_cast<const T*>(m_entries[id].data.get()) : nullptr;
    }
    /// Replaces an asset's data (e.g. a material's main texture changed at run time).
    void setData(uint32_t id, std::shared_ptr<const void> data) { m_entries.at(id).data = std::move(data); }
    /// Ids of every asset of a kind, in order of addition.
    std::vector<uint32_t> all(AssetKind kind) const;
    size_t size() const { return m_entries.size() - 1; }

private:
    struct Entry {
        AssetKind kind{};
        std::string name;
        std::shared_ptr<const void> data;
    };
    std::vector<Entry> m_entries{Entry{}};
    std::unordered_map<std::string, uint32_t> m_byName; // key: kind char + name
};

} // namespace engine
