// Reflected names of the camera, sound and HUD components (content keys and trace names, in
// declaration order) and a write-read-write round trip with every handle and record filled.
#include <gtest/gtest.h>

#include "support/FieldRoundTrip.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/MusicSource.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/content/JsonFields.h"
#include "engine/core/World.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "game/hud/CalOnGUI.h"
#include "game/hud/GUIManager.h"
#include "game/levels/timer.h"
#include "game/presentation/CameraFollow.h"
#include "game/presentation/SoundManager.h"

using game::CameraFollow;
using game::GUIManager;
using game::SoundManager;
using lrtest::Names;
using lrtest::namesOf;
using lrtest::staticsOf;

namespace {

// The lists are compared whole and in order, so adding, renaming or moving a reflected field in
// one of these components fails here until the list follows. Static fields are reflected apart
// from the instance fields and have lists of their own. The extra parentheses keep the commas of a
// braced list from splitting the macro's arguments; one-element lists need none.
TEST(HudFields, NamesInDeclarationOrder) {
    CameraFollow cam;
    EXPECT_EQ(namesOf(cam), (Names{"target", "angle", "distance", "height", "posCamera", "angleCam", "shake"}));
    EXPECT_EQ(staticsOf<CameraFollow>(), Names{"instace"});
    SoundManager sm;
    EXPECT_EQ(namesOf(sm), (Names{"bgmSound", "sound_List"}));
    EXPECT_EQ(staticsOf<SoundManager>(), Names{"instance"});
    GUIManager hud;
    EXPECT_EQ(namesOf(hud), (Names{"isPreview", "guiText", "positionSet", "itemStateSet", "menuButtonSet", "scoreSet",
                                   "createGUI", "t", "start1", "crashPanel"}));
    EXPECT_EQ(staticsOf<GUIManager>(), Names{"instance"});
    game::CalOnGUI cal;
    EXPECT_EQ(namesOf(cal), Names{"GlobalFactor"});
}

// Construction alone, with no entity or world, must give these values. The floats can be compared
// exactly because 15, -4 and 2.5 have exact binary forms.
TEST(HudFields, DefaultsAtConstruction) {
    CameraFollow cam;
    EXPECT_EQ(cam.angle, 15.0f);
    EXPECT_EQ(cam.distance, -4.0f);
    EXPECT_EQ(cam.height, 2.5f);
    EXPECT_EQ(cam.posCamera, glm::vec3(0));
    EXPECT_FALSE(cam.shake);
    GUIManager hud;
    EXPECT_FALSE(hud.isPreview);
    EXPECT_TRUE(hud.positionSet.empty());
    EXPECT_FALSE(hud.calOnGUI);
}

// Handles travel through the JSON as names, so the source entities must live in the world that
// resolve searches. Each entity here has a name of its own; a duplicate would make the lookup
// ambiguous.
TEST(HudFields, WriteReadWriteGivesTheSameJson) {
    engine::World world;
    auto named = [&](const char* name) { return world.createEntity(name); };
    // Registers a name without image data, which is enough because the reference is written as the
    // asset's name.
    auto texture = [&](const char* name) {
        return engine::TextureRef{{world.assets().add(engine::AssetKind::Texture, name, nullptr)}};
    };
    auto resolve = [&world](const std::string& name) { return world.findByName(name); };
    // The target is a newly constructed component in each call, so a value it ends up with beyond
    // its defaults came from the JSON.
    auto roundTrip = [&](engine::Component& from, engine::Component& to) {
        return lrtest::roundTripFields(world, from, to, resolve);
    };

    CameraFollow cam;
    cam.target = named("Player");
    cam.posCamera = {0, 2.5f, -4};
    cam.shake = true;
    CameraFollow cam2;
    EXPECT_EQ(roundTrip(cam, cam2)["target"], "Player");

    SoundManager sm;
    // A component handle is written as the name of the entity carrying it, hence "Sound" below
    // rather than a type name.
    sm.bgmSound = named("Sound")->addComponent<engine::MusicSource>();
    auto recipe = std::make_shared<engine::SoundRecipe>();
    sm.sound_List.push_back(
        {engine::SoundRef{{world.assets().add(engine::AssetKind::Sound, "GetCoin", recipe)}}, "GetCoin"});
    SoundManager sm2;
    const auto js = roundTrip(sm, sm2);
    EXPECT_EQ(js["bgmSound"], "Sound");
    EXPECT_EQ(js["sound_List"][0]["audioClip"], "GetCoin");

    GUIManager hud;
    hud.guiText.push_back(named("DistanceText")->addComponent<engine::ScreenText>());
    hud.positionSet.push_back({"Distance", 1700, 960, 4, 1});
    GUIManager::GroupGUITexture g;
    g.name = "Jump";
    g.itemType = game::Item::TypeItem::ItemJump;
    // Icon and text sit on different entities, so mixing up the two handles would show in the
    // check for "JumpSeconds".
    g.guiTexture = named("JumpIcon")->addComponent<engine::ScreenTexture>();
    g.guiText = named("JumpSeconds")->addComponent<engine::ScreenText>();
    g.colorText = {1, 0.9f, 0.2f, 1};
    hud.itemStateSet.push_back(g);
    GUIManager::GroupGUIButton b;
    b.name = "SumRestart";
    // The enumerator is written by name as "sumRestart"; only its first letter sets it apart from
    // the record and entity name "SumRestart".
    b.buttonType = GUIManager::ButtonType::sumRestart;
    b.guiTexture = named("SumRestart")->addComponent<engine::ScreenTexture>();
    b.buttonNormal = texture("normal");
    b.buttonActive = texture("pressed");
    hud.menuButtonSet.push_back(b);
    // The record is "frame" and the entity "Frame", so the check below proves that the handle was
    // written, not the label.
    hud.scoreSet.push_back({"frame", named("Frame")->addComponent<engine::ScreenTexture>(), 1780, 1440, 460, 100});
    hud.t = named("LevelTimer")->addComponent<game::timer>();
    hud.start1 = named("start1");
    GUIManager hud2;
    const auto jh = roundTrip(hud, hud2);
    EXPECT_EQ(jh["guiText"][0], "DistanceText");
    EXPECT_EQ(jh["itemStateSet"][0]["itemType"], "ItemJump");
    EXPECT_EQ(jh["itemStateSet"][0]["guiText"], "JumpSeconds");
    EXPECT_EQ(jh["menuButtonSet"][0]["buttonType"], "sumRestart");
    EXPECT_EQ(jh["menuButtonSet"][0]["buttonActive"], "pressed");
    EXPECT_EQ(jh["scoreSet"][0]["guiTexture"], "Frame");
    EXPECT_EQ(jh["t"], "LevelTimer");
    EXPECT_EQ(jh["start1"], "start1");
}

} // namespace
