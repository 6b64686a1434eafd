// Loads the content: build list, assets, templates, and scenes on request. The JSON work stays
// in the implementation, so files that only start or drive a load do not compile the parser.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentError.h"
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
    const std::vector<std::string>& buildList() const override;
    std::vector<Entity*> stageScene(World& world, const std::string& name) override;
    /// Parses and validates every scene of the build list but `skip` (staged, then discarded), so
    /// a broken file is found at start-up rather than when the player reaches it. The files were
    /// parsed on a worker thread since loadAll; this waits for it. Throws ContentError.
    void checkScenes(World& world, const std::string& skip = {});
    const std::string& contentDir() const;
    /// Every content read goes through this source (opened on first use; throws ContentError).
    const FileSource& files();

    /// Runs after a scene's entities are staged and read, before they go live; throws
    /// ContentError to refuse the scene (validation of authored data by its owner).
    using SceneCheck =
        std::function<void(World& world, const std::vector<Entity*>& roots, const std::string& sceneFile)>;
    /// Checks run in the order added, on every scene this loader stages; the first is always
    /// uiBindingCheck.
    void addSceneCheck(SceneCheck check);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// The check that every UI button's binding names an operation of a component in the scene.
ContentLoader::SceneCheck uiBindingCheck();

/// Sets one reflected field (instance or static) from a text value (JSON, or a bare string).
/// Returns false with a message when the type has no such field or the value does not fit;
/// outOfRange, when given, tells a value outside the field's range from one of the wrong kind.
bool setFieldFromText(Component* component, const ComponentType& type, const std::string& field,
                      const std::string& value, const World& world, std::string& error, bool* outOfRange = nullptr);

} // namespace engine
