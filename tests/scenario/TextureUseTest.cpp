// The textures a scene can draw are found from its components' fields (directly or through a
// material), so the window backend can make exactly those before the scene's first frame and
// free each one's pixels once the renderer has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/AppSetup.h"
#include "app/HeadlessRunner.h"
#include "engine/backend/headless/HeadlessServices.h"
#include "engine/core/World.h"
#include "engine/render/TextureData.h"
#include "engine/render/TextureUse.h"

namespace {

std::vector<std::string> namesInUse(const engine::World& w) {
    std::vector<std::string> names;
    for (uint32_t id : engine::texturesInUse(w)) names.push_back(w.assets().name(id));
    return names;
}

bool has(const std::vector<std::string>& v, const char* name) { return std::find(v.begin(), v.end(), name) != v.end(); }

} // namespace

TEST(TextureUse, EachSceneNamesWhatItCanDrawAndUploadedTexturesAreDone) {
    app::AppContext ctx;
    app::Options opts;
    opts.headless = true;
    opts.settingsFile =
        (std::filesystem::temp_directory_path() / ("lr-texuse-" + std::to_string(::getpid()) + ".txt")).string();
    opts.settingsGiven = true;
    std::string err;
    app::Exit setup = app::setupApp(ctx, opts);
    ASSERT_TRUE(setup.goesOn()) << setup.line;
    engine::makeHeadlessServices(*ctx.world, ctx.audio, ctx.platform, ctx.ads);
    app::linkServices(ctx);
    app::Exit started = app::startFirstScene(ctx);
    ASSERT_TRUE(started.goesOn()) << started.line;
    engine::World& w = *ctx.world;

    std::vector<std::string> menu = namesInUse(w);
    // A button image, an icon on an inactive panel (level select) and a material's texture.
    for (const char* t : {"tex_button_orange", "tex_icon_lock", "tex_street1"}) EXPECT_TRUE(has(menu, t)) << t;
    // The run's HUD is not part of the menu.
    EXPECT_FALSE(has(menu, "tex_icon_heart"));
    size_t total = w.assets().all(engine::AssetKind::Texture).size();
    EXPECT_LT(menu.size(), total) << "every texture counted: the walk is not selective";

    ASSERT_TRUE(w.loadSceneNow("gameplay", &err)) << err;
    std::vector<std::string> run = namesInUse(w);
    // HUD icons, item templates' textures and every street texture the levels can pick.
    for (const char* t : {"tex_icon_heart", "tex_coin", "tex_street1", "tex_street2", "tex_street3"})
        EXPECT_TRUE(has(run, t)) << t;

    // Once uploaded a texture is no longer made again, and its pixels are gone.
    std::vector<const engine::TextureData*> todo = engine::texturesToGenerate(w);
    ASSERT_FALSE(todo.empty());
    const engine::TextureData* first = todo.front();
    EXPECT_FALSE(first->pixels().empty());
    EXPECT_FALSE(first->needsPixels());
    first->markUploaded();
    EXPECT_FALSE(first->needsPixels());
    todo = engine::texturesToGenerate(w);
    EXPECT_EQ(std::find(todo.begin(), todo.end(), first), todo.end());
    // Asked again (a lost context), the pixels are simply made anew.
    EXPECT_EQ(first->pixels().size(), size_t(first->width) * size_t(first->height) * 4);
}
