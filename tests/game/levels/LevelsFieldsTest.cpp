// Reflected names of the level-mode and ad components (the keys of scene files and traces) and a
// write-read-write round trip of authored values, handles and lists included.
#include <gtest/gtest.h>

#include "support/FieldRoundTrip.h"

#include "LevelsWorld.h"
#include "engine/content/JsonFields.h"
#include "game/ads/AdmobController.h"
#include "game/levels/AlphaText.h"
#include "game/levels/ControlScene.h"
#include "game/levels/SetFPS.h"
#include "game/levels/gameplay.h"
#include "game/levels/levelimglock.h"
#include "game/levels/mainmanu.h"
#include "game/levels/rotate.h"
#include "game/levels/timer.h"

namespace {

using lrtest::Names;
using lrtest::namesOf;

// Builds prefix1 to prefix40, counted from 1 and without leading zeros, to match the per-level
// field names.
Names numbered(const char* prefix) {
    Names n;
    for (int i = 1; i <= 40; ++i) n.push_back(prefix + std::to_string(i));
    return n;
}

// Takes the first list by value, so the caller's list is untouched, and appends the second to keep
// the order.
Names join(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Comparing whole lists checks order as well as spelling, so a field that is renamed, moved, added
// or dropped fails here.
TEST(LevelsFields, NamesInDeclarationOrder) {
    game::timer t;
    // The extra parentheses around the expected lists keep the preprocessor from splitting them
    // into macro arguments at their commas.
    EXPECT_EQ(namesOf(t),
              (Names{"mat", "texture1", "texture2", "texture3", "timeremaining", "slider", "cmplt_panel", "f", "m"}));
    game::gameplay g;
    EXPECT_EQ(namesOf(g),
              join(numbered("level"), {"pause_panel", "levelno_txt", "life_count_txt", "fail_panel", "m", "guText"}));
    game::mainmanu m;
    EXPECT_EQ(namesOf(m), (Names{"main_panel", "exit_panel", "levels_panel", "loading_panel", "soundonbtn",
                                 "soundoffbtn", "txt", "rateUsLink", "privacyPolicyLink"}));
    // Static fields are gathered by a visitor of their own and are not part of the names an
    // instance reports.
    engine::FieldNameCollector statics;
    game::mainmanu::visitStatics(statics);
    EXPECT_EQ(statics.names, (Names{"forsound", "levelno"}));
    game::levelimglock l;
    // The numbered fields come last here, whereas gameplay lists them first.
    EXPECT_EQ(namesOf(l), join({"a", "levels", "img", "img1", "img2", "img3", "img4", "hand_img"}, numbered("level")));
    game::rotate r;
    EXPECT_EQ(namesOf(r), (Names{"rotateSpeed", "rotateX", "rotateY", "rotateZ"}));
    game::AlphaText at;
    EXPECT_EQ(namesOf(at), (Names{"speedFade", "count"}));
    game::ControlScene cs;
    EXPECT_EQ(namesOf(cs), (Names{"sfxButton", "oneshotSfx"}));
    game::SetFPS fps;
    EXPECT_EQ(namesOf(fps), Names{"fpsTarget"});
    game::AdmobController ad;
    EXPECT_EQ(namesOf(ad),
              (Names{"bannerSmart", "bannerTopLeft", "bannerTopRight", "bannerBottomLeft", "bannerBottomRight",
                     "bannerTopLeftLarge", "bannerTopRightLarge", "bannerBottomLeftLarge", "bannerBottomRightLarge",
                     "interstitial", "rewardBasedVideo", "bannerSmartAU", "bannerTopLeftAU", "bannerTopRightAU",
                     "bannerBottomLeftAU", "bannerBottomRightAU", "interstitialAU", "rewardedAU", "videoServiceAU"}));
}

// These are the values of a component that no scene has filled in. The objects are built on their
// own, with no entity or world.
TEST(LevelsFields, DefaultsAtConstruction) {
    game::rotate r;
    EXPECT_EQ(r.rotateSpeed, 2.0f);
    EXPECT_FALSE(r.rotateX || r.rotateY || r.rotateZ);
    game::timer t;
    EXPECT_EQ(t.timeremaining, 0.0f);
    game::SetFPS fps;
    EXPECT_EQ(fps.fpsTarget, 0);
}

class LevelsRoundTrip : public lrtest::LevelsWorld {};

TEST_F(LevelsRoundTrip, WriteReadWriteGivesTheSameJson) {
    // Handles are turned back into objects by name, so the names in this test have to be distinct
    // for each to find its own target.
    auto resolve = [this](const std::string& name) { return world.findByName(name); };
    auto roundTrip = [&](engine::Component& from, engine::Component& to) {
        return lrtest::roundTripFields(world, from, to, resolve);
    };
    engine::Entity* panel = entity("LevelsPanel");
    auto* lock = panel->addComponent<game::levelimglock>();
    lock->a = 7;
    // One lock is inactive, so the list also covers a handle to an object that is switched off.
    lock->levels = {entity("Lock1", false, panel), entity("Lock2", true, panel)};
    lock->hand_img = entity("Hand", true, panel);
    // The array counts from 0 and the field names from 1, so index 39 is written as level40.
    lock->levelButtons[39] = entity("level40", true, panel);
    game::levelimglock lock2;
    const auto j = roundTrip(*lock, lock2);
    EXPECT_EQ(j["levels"], (nlohmann::ordered_json{"Lock1", "Lock2"}));
    EXPECT_EQ(j["level40"], "level40");
    // An unset handle is written as null and not left out. The key has to be there, since
    // operator[] on a const JSON object requires it.
    EXPECT_EQ(j["level1"], nullptr);

    auto* g = entity("LevelController")->addComponent<game::gameplay>();
    // Same offset as above: index 6 appears under level7.
    g->levelContent[6] = entity("Level7", false);
    g->m = entity("HUD");
    game::gameplay g2;
    EXPECT_EQ(roundTrip(*g, g2)["level7"], "Level7");

    auto* ad = entity("Ads")->addComponent<game::AdmobController>();
    // Covers plain text values, which are carried over as they are with no name lookup.
    ad->bannerTopLeftAU = "tl";
    game::AdmobController ad2;
    EXPECT_EQ(roundTrip(*ad, ad2)["bannerTopLeftAU"], "tl");
}

} // namespace
