/*
 * Keeps assets in a vector indexed by id and a map from kind and name to that id; adding a known
 * name again swaps its data and keeps the id.
 */
#include "engine/core/Assets.h"

namespace engine {

namespace {
// Kind value 2 and name coin give 2coin, so two kinds can share a name.
std::string key(AssetKind kind, std::string_view name) {
    std::string k;
    k.reserve(name.size() + 1);
    k.push_back(char('0' + int(kind)));
    k.append(name);
    return k;
}
} // namespace

uint32_t Assets::add(AssetKind kind, const std::string& name, std::shared_ptr<const void> data) {
    auto k = key(kind, name);
    auto it = m_byName.find(k);
    if (it != m_byName.end()) {
        m_entries[it->second].data = std::move(data);
        return it->second;
    }
    // Slot 0 holds a blank entry, so the first id is 1 and 0 can mean absent.
    uint32_t id = uint32_t(m_entries.size());
    m_entries.push_back(Entry{kind, name, std::move(data)});
    m_byName.emplace(std::move(k), id);
    return id;
}

uint32_t Assets::find(AssetKind kind, std::string_view name) const {
    auto it = m_byName.find(key(kind, name));
    return it == m_byName.end() ? 0 : it->second;
}

const std::string& Assets::name(uint32_t id) const {
    static const std::string empty;
    return valid(id) ? m_entries[id].name : empty;
}

std::vector<uint32_t> Assets::all(AssetKind kind) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].kind == kind) out.push_back(i);
    return out;
}

} // namespace engine
