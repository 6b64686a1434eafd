// Loads the content folder: build list, assets, templates, and scenes on request.
#pragma once
#include <future>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/AssetParsers.h"
#include "engine/content/FileSource.h"
#include "engine/core/World.h"

namespace engine {

class ContentLoader final : public SceneSource {
public:
    /// contentDir: the folder (or .zip archive) holding build.json, opened when loadAll runs.
    explicit ContentLoader(std::string contentDir);
    explicit ContentLoader(std::unique_ptr<FileSource> source);
    ~ContentLoader() override;

    /// Reads build.json, every asset file and every template file into the world. Throws ContentError.
    void loadAll(World& world);
    const std::vector<std::string>& buildList() const override { return m_scenes; }
    std::vector<Entity*> stageScene(World& world, const std::string& name) override;
    /// Parses and validates every scene of the build list but `skip` (staged, then discarded), so
    /// a broken file is found at start-up rather than when the player reaches it. The files were
    /// parsed on a worker thread since loadAll; this waits for it. Throws ContentError.
    void checkScenes(World& world, const std::string& skip = {});
    const std::string& contentDir() const { return m_dir; }
    /// Every content read goes through this source (opened on first use; throws ContentError).
    const FileSource& files();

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
    nlohmann::ordered_json readJson(const std::string& rel, const std::string& referrer);
    /// A file parsed ahead by the scene check's worker, else read now.
    nlohmann::ordered_json takeJson(const std::string& rel, const std::string& referrer);
    void startSceneParse();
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
    std::unique_ptr<FileSource> m_source;
    std::vector<std::string> m_scenes;
    std::vector<std::unique_ptr<nlohmann::ordered_json>> m_docs; // keeps parsed files alive during a load
    // The scene check's files, parsed on a worker thread (one that fails is left to its load).
    std::future<std::map<std::string, nlohmann::ordered_json>> m_parseJob;
    std::map<std::string, nlohmann::ordered_json> m_parsed;
};

/// Sets one reflected field (instance or static) from a text value (JSON, or a bare string).
/// Returns false with a message when the type has no such field or the value does not fit.
/// outOfRange, when given, tells a value outside the field's range from one of the wrong kind.
bool setFieldFromText(Component* component, const ComponentType& type, const std::string& field,
                      const std::string& value, const World& world, std::string& error, bool* outOfRange = nullptr);

} // namespace engine
