// The reflected names of the run, player and item components: the keys of content files and
// traces, in declaration order; and a write-read-write round trip of authored values.
#include <gtest/gtest.h>

#include "support/FieldRoundTrip.h"

#include "engine/content/JsonFields.h"
#include "tests/game/run/RunWorld.h"

namespace {

using namespace lrtest;

// Pins down the field tables that the engine reads and writes components by. The first two tests
// construct components with no world behind them, so they see names and constructor values alone.
// The round trip uses a running world instead, because references to entities and components are
// written as names and need something to be looked up in. A renamed, moved or added field fails
// the name lists even when the rest of the game still works.
TEST(Fields, NamesInDeclarationOrder) {
    GameAttribute ga;
    // The strings are compared exactly, odd spellings included, since they are the keys in content
    // files. Static members are not part of this list and are checked through staticsOf.
    EXPECT_EQ(namesOf(ga), (Names{"starterSpeed", "starterLife", "s", "distance", "coin", "level", "isPlaying", "pause",
                                  "ageless", "deleyDetect", "multiplyValue", "speed", "life"}));
    EXPECT_EQ(staticsOf<GameAttribute>(), Names{"gameAttribute"});
    GameController gc;
    EXPECT_EQ(namesOf(gc), (Names{"patSysm", "cameraFol", "speedAddEveryDistance", "speedAdd", "speedMax", "playerPref",
                                  "posStart", "previewProgressBar", "useShowPercent", "textureProgressBar_Frame",
                                  "textureProgressBar_Color", "textureProgressBar_BG", "rect_progressbar",
                                  "rect_percent_text", "createGUI", "percentCount", "distanceCheck", "countAddSpeed"}));
    EXPECT_EQ(staticsOf<GameController>(), Names{"instace"});
    Controller c;
    EXPECT_EQ(
        namesOf(c),
        (Names{"coinRotate",   "magnet",        "speedMove",           "gravity",         "jumpValue",  "isRoll",
               "isDoubleJump", "isMultiply",    "characterController", "timeSprint",      "timeMagnet", "timeMultiply",
               "timeJump",     "activeInput",   "jumpSecond",          "moveDir",         "currentPos", "keyInput",
               "touchInput",   "positionStand", "directInput",         "animationManager"}));
    EXPECT_EQ(staticsOf<Controller>(), Names{"instace"});
    AnimationManager am;
    EXPECT_EQ(namesOf(am), (Names{"run", "turnLeft", "turnRight", "jumpUp", "jumpLoop", "jumpDown", "roll", "dead",
                                  "animationState", "controller", "speed_Run", "default_Speed_Run"}));
    Item item;
    EXPECT_EQ(namesOf(item), (Names{"scoreAdd", "decreaseLife", "itemID", "duration", "itemEffectValue", "itemRotate",
                                    "effectHit", "itemActive", "typeItem", "useAbsorb"}));
    EXPECT_EQ(staticsOf<Item>(), (Names{"lifecount", "coin_count", "instance"}));
    game::DestroyEffect fx;
    EXPECT_EQ(namesOf(fx), Names{"time"});
}

TEST(Fields, DefaultsAtConstruction) {
    GameAttribute ga;
    EXPECT_FLOAT_EQ(ga.starterSpeed, 8);
    EXPECT_FLOAT_EQ(ga.starterLife, 1);
    EXPECT_FLOAT_EQ(ga.speed, 8);
    // Differs from starterLife on purpose of the check: 3 is the value before a run, and the run's
    // start then overwrites life with starterLife.
    EXPECT_FLOAT_EQ(ga.life, 3);
    EXPECT_FALSE(ga.isPlaying);
    GameController gc;
    EXPECT_FLOAT_EQ(gc.speedAddEveryDistance, 300);
    EXPECT_FLOAT_EQ(gc.speedAdd, 0.5f);
    // The ramp and sprint tests rely on these numbers: a step of 0.5 for every 300 of distance, up
    // to 20.
    EXPECT_FLOAT_EQ(gc.speedMax, 20);
    Controller c;
    EXPECT_FLOAT_EQ(c.speedMove, 5);
    EXPECT_EQ(c.positionStand, Lane::Middle);
    EXPECT_EQ(c.directInput, Dir::Null);
    AnimationManager am;
    EXPECT_FLOAT_EQ(am.run.speedAnimation, 1);
    EXPECT_EQ(am.animationState, Action::Null);
}

class FieldsRoundTrip : public RunWorld {};

TEST_F(FieldsRoundTrip, WriteReadWriteGivesTheSameJson) {
    spawnRunning();
    Controller* c = player();
    // The values set from here on differ from the constructor defaults where those are checked
    // above, so a field that is skipped when read back does not match by luck. They cover enums, a
    // vector, a nested struct, a rectangle and a reference.
    c->positionStand = Lane::Right;
    c->directInput = Dir::Down;
    c->moveDir = {0, 1.5f, 9};
    anim()->animationState = Action::JumpLoop;
    anim()->run.speedAnimation = 1.25f;
    // A component that refers to itself. It is written as the name of its entity, "RunState".
    run->s = run;
    run->coin = 7;
    gc->rect_progressbar = {224, 1400, 1600, 48};
    auto resolve = [this](const std::string& name) -> engine::Entity* {
        // rfind with position 0 is a starts-with test, and 9 is the length of "template:". So
        // "template:Coin" looks up the template "Coin", while "MagnetZone" is searched for among
        // the world's entities.
        if (name.rfind("template:", 0) == 0) return world.findTemplate(name.substr(9));
        return world.findByName(name);
    };
    auto roundTrip = [&](engine::Component& from, engine::Component& to) {
        return lrtest::roundTripFields(world, from, to, resolve);
    };
    // The targets are bare components without an entity, as just their fields are read and
    // written.
    GameAttribute ga2;
    EXPECT_EQ(roundTrip(*run, ga2)["s"], "RunState");
    Controller c2;
    const auto j = roundTrip(*c, c2);
    // Enums are stored by name rather than by number, so reordering their values would leave
    // existing content readable.
    EXPECT_EQ(j["positionStand"], "Right");
    EXPECT_EQ(j["magnet"], "MagnetZone");
    AnimationManager a2;
    EXPECT_EQ(roundTrip(*anim(), a2)["animationState"], "JumpLoop");
    GameController g2;
    roundTrip(*gc, g2);
}

} // namespace
