// Loads the content folder: build list, assets, templates, and scenes on request.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/AssetParsers.h"
#include "engine/core/World.h"

namespace engine {

class ContentLoader final : public SceneSource {
public:
    /// contentDir: the folder holding build.json.
    explicit ContentLoader(std::string contentDir);

    /// Reads build.json, every asset file and every template file into the world. Throws ContentError.
    void loadAll(World& world);
    const std::vector<std::string>& buildList() const override { return m_scenes; }
    std::vector<Entity*> stageScene(World& world, const std::string& name) override;
    const std::string& contentDir() const { return m_dir; }

    /// Resolves a path relative to the content folder; refuses absolute paths, "..", and anything
    /// outside the folder. Throws ContentError naming the referring file.
    std::string resolvePath(const std::string& relative, const std::string& referrer) const;

    /// Called after the scene's entities are staged and read, before they go live; may throw
    /// ContentError to refuse the scene (game-side validation of authored data).
    using SceneCheck = void (*)(World& world, const std::vector<Entity*>& roots, const std::string& sceneFile);
    static void addSceneCheck(SceneCheck check);

private:
    struct Pending {
        Entity* entity;
        const nlohmann::ordered_json* def;
        std::string file;
        std::string pointer;
    };
    void loadAssets(World& world, const std::vector<std::string>& files);
    void loadTemplates(World& world, const std::vector<std::string>& files);
    std::vector<std::string> expand(const nlohmann::ordered_json& list, const std::string& key) const;
    Entity* createEntity(World& world, const nlohmann::ordered_json& def, Entity* parent, bool asTemplate,
                         const std::string& file, const std::string& pointer, std::vector<Pending>& pending,
                         std::vector<Entity*>& fileOrder);
    void expandEntities(const nlohmann::ordered_json& list, const std::string& file, const std::string& pointer,
                        std::vector<std::tuple<const nlohmann::ordered_json*, std::string, std::string>>& out,
                        int depth);
    void readComponents(World& world, const Pending& p, const std::vector<Entity*>& scope, bool overridesOnly);

    std::string m_dir;
    std::vector<std::string> m_scenes;
    std::vector<std::unique_ptr<nlohmann::ordered_json>> m_docs; // keeps parsed files alive during a load
};

/// Sets one reflected field (instance or static) from a text value (JSON, or a bare string).
/// Returns false with a message when the type has no such field or the value does not fit.
bool setFieldFromText(Component* component, const ComponentType& type, const std::string& field,
                      const std::string& value, const World& world, std::string& error);

} // namespace engine
