// Scenes: load requests by name or build index, the load at the end of the frame (the whole new
// scene is parsed before the running one is touched) and the shutdown.
#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

// Splits a scene change into a request and a later load. Both loadScene overloads check the build
// list and only record the name, a later request replacing a pending one. performSceneLoad
// consumes the request and calls loadSceneNow, which stages the new roots, destroys the old ones
// and then adopts the new. Shutdown destroys the live trees first, then deletes templates and
// trees still staged.
void World::loadScene(std::string_view name) {
    if (!m_sceneSource) {
        logDiagf("scene load of '%.*s' ignored: no scenes", int(name.size()), name.data());
        return;
    }
    const auto& list = m_sceneSource->buildList();
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        logDiagf("scene '%.*s' is not in the build list; load ignored", int(name.size()), name.data());
        return;
    }
    m_pendingScene = std::string(name);
    m_hasPendingScene = true;
}

void World::loadScene(int buildIndex) {
    if (!m_sceneSource || buildIndex < 0 || size_t(buildIndex) >= m_sceneSource->buildList().size()) {
        logDiagf("scene build index %d is not in the build list; load ignored", buildIndex);
        return;
    }
    m_pendingScene = m_sceneSource->buildList()[size_t(buildIndex)];
    m_hasPendingScene = true;
}

int World::sceneBuildIndex() const {
    if (!m_sceneSource) return -1;
    const auto& list = m_sceneSource->buildList();
    auto it = std::find(list.begin(), list.end(), m_sceneName);
    return it == list.end() ? -1 : int(it - list.begin());
}

void World::performSceneLoad() {
    m_hasPendingScene = false;
    // With the flag cleared and the name copied first, a loadScene call made during the load can
    // record another request without altering the name in use.
    std::string name = m_pendingScene;
    loadSceneNow(name);
}

bool World::loadSceneNow(const std::string& name, std::string* error) {
    if (!m_sceneSource) return false;
    std::vector<Entity*> roots;
    try {
        // Parse the whole scene before touching the running one.
        roots = m_sceneSource->stageScene(*this, name);
    } catch (const std::exception& ex) {
        if (error)
            *error = ex.what();
        else
            logDiag(ex.what());
        return false;
    }
    std::vector<Entity*> old;
    // Only roots are gathered, so m_dontDestroyOnLoad on a child has no effect here; its root
    // decides.
    for (Entity* e : m_entities)
        if (e && !e->m_dead && !e->m_parent && !e->m_dontDestroyOnLoad) old.push_back(e);
    for (Entity* e : old) markDestroying(e);
    for (Entity* e : old) destroyNow(e);
    compact();
    // Set before adoption, so sceneBuildIndex already answers for the new scene while the adopted
    // entities start.
    m_sceneName = name;
    adoptStaged(roots);
    if (m_events.enabled()) m_events.emit("scene ", name);
    if (m_sceneLoaded) m_sceneLoaded(name);
    return true;
}

void World::log(std::string_view text) { logGame(text); }

void World::shutdown() {
    std::vector<Entity*> roots;
    // Unlike a scene load, this also takes roots flagged m_dontDestroyOnLoad.
    for (Entity* e : m_entities)
        if (e && !e->m_dead && !e->m_parent) roots.push_back(e);
    for (Entity* e : roots) markDestroying(e);
    for (Entity* e : roots) destroyNow(e);
    m_destroyQueue.clear();
    compact();
    for (Entity* e : m_templates) delete e;
    m_templates.clear();
    for (Entity* e : m_staged) delete e;
    m_staged.clear();
}

} // namespace engine
