// The in-run HUD: score texts, power-up indicators, the button rules and actions, the reset and
// the editor preview, on a 1280 x 720 screen.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Screen.h"
#include "engine/gui/ScreenText.h"
#include "engine/gui/ScreenTexture.h"
#include "engine/gui/UIImage.h"
#include "engine/gui/UIRect.h"
#include "engine/input/Input.h"
#include "game/hud/GUIManager.h"
#include "game/levels/timer.h"
#include "game/player/Controller.h"
#include "game/run/GameAttribute.h"
#include "game/track/PatternSystem.h"
#include "support/WorldFixture.h"

using engine::ScreenText;
using engine::ScreenTexture;
using game::Controller;
using game::GameAttribute;
using game::GUIManager;
using game::Item;
using game::PatternSystem;
using Button = GUIManager::ButtonType;

namespace {

// Scene loads succeed for any name and bring nothing: enough to see that one was asked for.
class EmptyScenes : public engine::SceneSource {
public:
    const std::vector<std::string>& buildList() const override { return m_names; }
    // Returning no entities still counts as a successful load, so the scene name changes and the
    // tests can check it.
    std::vector<engine::Entity*> stageScene(engine::World&, const std::string&) override { return {}; }

private:
    std::vector<std::string> m_names{"mainmanu", "gameplay"};
};

class Hud : public lrtest::WorldFixture {
protected:
    void SetUp() override {
        world.setService<engine::Screen>(&screen);
        world.setService<engine::Input>(&input);
        world.setSceneSource(&scenes);

        // What the HUD reads sits on an inactive holder: nothing of it runs on its own.
        holder = world.createEntity("Holder");
        holder->setActive(false);
        track = holder->addComponent<PatternSystem>();
        // Without this the HUD only blanks its score texts and leaves indicators and buttons
        // alone, so nearly every test here depends on it.
        track->loadingComplete = true;
        PatternSystem::instance = track;
        run = holder->addComponent<GameAttribute>();
        // Both are set to 1: life above 0 means alive, and starterLife is the value a restart is
        // expected to bring life back to.
        run->life = run->starterLife = 1;
        run->isPlaying = true;
        GameAttribute::gameAttribute = run;
        player = holder->addComponent<Controller>();
        Controller::instace = player;
        clock = holder->addComponent<game::timer>();

        root = world.createEntity("HUD");
        hud = root->addComponent<GUIManager>();
        hud->t = clock;
        start1 = world.createEntity("start1");
        hud->start1 = start1;
    }
    void TearDown() override {
        // These statics outlive the world of a single test. Left set, they would hand the next
        // test pointers to destroyed components.
        PatternSystem::instance = nullptr;
        GameAttribute::gameAttribute = nullptr;
        Controller::instace = nullptr;
        GUIManager::instance = nullptr;
        world.setTimeScale(1);
    }

    ScreenText* text(const char* name) { return world.createEntity(name, root)->addComponent<ScreenText>(); }
    ScreenTexture* image(const char* name) { return world.createEntity(name, root)->addComponent<ScreenTexture>(); }
    engine::TextureRef texture(const char* name) {
        // The asset has a name but no data. The tests only compare references, so two names are
        // enough to tell the normal image from the pressed one.
        return engine::TextureRef{{world.assets().add(engine::AssetKind::Texture, name, nullptr)}};
    }

    ScreenText* scoreText(const char* name, float x, float y) {
        ScreenText* t = text(name);
        // guiText and positionSet grow together, so entry i of one describes text i of the other;
        // positionSet[0] is the layout of the first text made.
        hud->guiText.push_back(t);
        hud->positionSet.push_back({name, x, y, 4, 1});
        return t;
    }
    GUIManager::GroupGUITexture& indicator(Item::TypeItem type, bool withIcon = true, bool withText = true) {
        // Tests hold references to earlier indicators: keep the list from reallocating.
        hud->itemStateSet.reserve(16);
        GUIManager::GroupGUITexture g;
        g.itemType = type;
        if (withIcon) g.guiTexture = image("icon");
        if (withText) g.guiText = text("seconds");
        g.colorText = {1, 0.9f, 0.2f, 1};
        g.x = 130;
        g.y = 1180;
        g.sizeX = g.sizeY = 150;
        hud->itemStateSet.push_back(g);
        // Refers to the entry in the list, not to the local g, so a test can still move an
        // indicator or read its components through it. The reference holds while the list stays
        // within the 16 reserved entries.
        return hud->itemStateSet.back();
    }
    // Buttons in a row along the bottom, clear of each other.
    ScreenTexture* button(Button type) {
        GUIManager::GroupGUIButton b;
        b.buttonType = type;
        b.guiTexture = image("button");
        b.buttonNormal = normal;
        b.buttonActive = pressed;
        // The list size is read before the push, so buttons land at x = 200, 500, 800 and so on.
        // They are 200 wide, which leaves 100 between neighbours and lets a tap hit only one.
        b.x = 200 + 300 * float(hud->menuButtonSet.size());
        b.y = 300;
        b.sizeX = 200;
        b.sizeY = 120;
        hud->menuButtonSet.push_back(b);
        // Returns the component, not the list entry: menuButtonSet is not reserved and may move
        // its entries as more buttons are added.
        return b.guiTexture.get();
    }
    static glm::vec2 centre(const ScreenTexture* t) {
        const engine::Rect r = t->screenRect();
        // Taken from the rectangle the HUD last laid out, so a frame must have run before a test
        // aims at a button.
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    // Input is latched at the start of each frame, as the runner does.
    void frame() {
        input.beginFrame();
        step();
    }
    void press(glm::vec2 at) {
        // Press and release take a frame each, so the HUD sees the button go down and come up in
        // separate frames.
        input.mouseButton(0, true, at);
        frame();
    }
    void release(glm::vec2 at) {
        // Moves the pointer first, so a release can happen somewhere other than the press; the
        // slide-off test relies on this.
        input.mouseMove(at);
        input.mouseButton(0, false, at);
        frame();
    }
    void tap(const ScreenTexture* t) {
        press(centre(t));
        release(centre(t));
    }

    engine::Screen screen{1280, 720};
    engine::Input input;
    EmptyScenes scenes;
    // Safe as member initialisers because texture() uses only the world, which belongs to the base
    // class and is built first.
    engine::TextureRef normal = texture("normal"), pressed = texture("pressed");
    engine::Entity* holder = nullptr;
    PatternSystem* track = nullptr;
    GameAttribute* run = nullptr;
    Controller* player = nullptr;
    game::timer* clock = nullptr;
    engine::Entity* root = nullptr;
    GUIManager* hud = nullptr;
    engine::Entity* start1 = nullptr;
};

TEST_F(Hud, FirstFrameUnfreezesTimeAndPublishesTheHud) {
    world.setTimeScale(0);
    frame();
    EXPECT_EQ(GUIManager::instance.get(), hud);
    EXPECT_TRUE(hud->calOnGUI);
    frame();
    EXPECT_EQ(world.time().timeScale, 1.0f);
}

TEST_F(Hud, BeforeLoadingOnlyTheScoreTextsAreBlanked) {
    track->loadingComplete = false;
    ScreenText* distance = scoreText("Distance", 1700, 960);
    distance->text = "authored";
    ScreenTexture* icon = indicator(Item::TypeItem::ItemJump).guiTexture.get();
    ScreenTexture* pause = button(Button::pause);
    // The run is alive and not paused, so the visibility rule would switch this button on. That it
    // stays off shows the rule did not run.
    pause->setEnabled(false);
    player->timeJump = 5;
    frame();
    EXPECT_EQ(distance->text, "");
    EXPECT_TRUE(icon->enabled()) << "indicators keep their state";
    EXPECT_FALSE(pause->enabled()) << "buttons keep their state";
}

TEST_F(Hud, ScoreTextsShowWholeNumbersLaidOutForTheScreen) {
    ScreenText* distance = scoreText("Distance", 1700, 960);
    ScreenText* coin = scoreText("Coin", 1700, 880);
    ScreenText* other = scoreText("Level", 100, 100);
    other->text = "kept";
    // Switched off here so that the check after the loop proves the HUD turns its score texts back
    // on.
    distance->setEnabled(false);
    struct Case {
        float distance, coin;
        const char* wantDistance;
        const char* wantCoin;
        const char* why;
    } cases[] = {
        {123.9f, 0.5f, "123 m", "0", "truncated toward zero"},
        {0, 0, "0 m", "0", "a fresh run"},
        {-7.9f, 2, "-7 m", "2", "negative values keep their sign"},
        {3e9f, 16777216, "3000000000 m", "16777216", "beyond 32-bit integers"},
        {std::numeric_limits<float>::max(), 1e20f, "340282346638528859811704183484516925440 m", "100000002004087734272",
         "the largest float prints its exact digits"},
    };
    // The values sit where a narrower conversion would go wrong: -7.9 gives -7 where rounding down
    // would give -8, and 3e9 is above 2147483647, the largest 32-bit signed integer. The last row
    // needs 39 digits, so no built-in 64-bit integer could hold it either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        run->distance = c.distance;
        run->coin = c.coin;
        frame();
        EXPECT_EQ(distance->text, c.wantDistance);
        EXPECT_EQ(coin->text, c.wantCoin);
    }
    EXPECT_TRUE(distance->enabled());
    EXPECT_EQ(other->text, "kept");
    // (1700, 960) size (4, 1) on 1280 x 720: gx = 0.625, gy = 0.703125; font 6 x 4.
    EXPECT_EQ(distance->pixelOffset, glm::vec2(1061.25f, 674.6484375f));
    EXPECT_EQ(distance->fontSize, 24);
    // This text sits at (100, 100): 100 * 0.625 = 62.5, less half of 4 * 0.625, gives 61.25, and
    // 100 * 0.703125 = 70.3125, less half of 0.703125, gives 69.9609375. So the point is the
    // middle of the box, and the offset is its corner.
    EXPECT_EQ(other->pixelOffset, glm::vec2(61.25f, 69.9609375f)) << "an unnamed text is still laid out";
    EXPECT_EQ(other->fontSize, 24);
}

// Numbers are written again only when they change, yet a text anything else wrote over shows the
// number again the next frame, and texts with equal numbers keep their own suffixes.
TEST_F(Hud, NumbersStayCurrentWhateverElseWritesTheTexts) {
    ScreenText* distance = scoreText("Distance", 1700, 960);
    ScreenText* coin = scoreText("Coin", 1700, 880);
    auto& jump = indicator(Item::TypeItem::ItemJump);
    auto& magnet = indicator(Item::TypeItem::ItemMagnet);
    struct Step {
        float distance, coin, jump, magnet;
        const char* overwrite; // written over every number text before the frame (null: nothing)
        const char *wantDistance, *wantCoin, *wantJump, *wantMagnet;
    } steps[] = {
        {5.2f, 5, 3, 3, nullptr, "5 m", "5", "3s", "3s"},
        {5.9f, 5, 2.6f, 3, nullptr, "5 m", "5", "3s", "3s"},
        {5.9f, 5, 2.6f, 3, "x", "5 m", "5", "3s", "3s"},
        {5.9f, 5, 2.6f, 3, "", "5 m", "5", "3s", "3s"},
        {6.1f, 6, 2.4f, 3, nullptr, "6 m", "6", "2s", "3s"},
        {6.1f, 6, 0, 3, nullptr, "6 m", "6", nullptr, "3s"}, // the magnet's badge moves up a slot
        {6.1f, 6, 2.4f, 3, nullptr, "6 m", "6", "2s", "3s"},
    };
    // The second row changes the inputs but not the printed numbers: 5.9 still cuts to 5 and 2.6
    // still rounds to 3. The next two rows keep the inputs and overwrite the texts, so a HUD that
    // compared only numbers would leave "x" or an empty text standing. Distance and coin share the
    // number 5, which would expose a text cached by number alone, without its suffix.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.distance);
        run->distance = st.distance;
        run->coin = st.coin;
        player->timeJump = st.jump;
        player->timeMagnet = st.magnet;
        if (st.overwrite)
            for (ScreenText* t : {distance, coin, jump.guiText.get(), magnet.guiText.get()}) t->text = st.overwrite;
        frame();
        EXPECT_EQ(distance->text, st.wantDistance);
        EXPECT_EQ(coin->text, st.wantCoin);
        // A null expectation marks the row where the jump has ended; its text is hidden then, so
        // its content does not matter.
        if (st.wantJump) EXPECT_EQ(jump.guiText->text, st.wantJump);
        EXPECT_EQ(magnet.guiText->text, st.wantMagnet);
    }
}

TEST_F(Hud, AHugeTextSizeSaturatesTheFontSize) {
    ScreenText* distance = scoreText("Distance", 1700, 960);
    // Six times this size is far beyond int32_t, and converting such a float to an integer is
    // undefined in C++, so the value has to be limited before the conversion.
    hud->positionSet[0].sizeX = 1e30f;
    frame();
    EXPECT_EQ(distance->fontSize, std::numeric_limits<int32_t>::max());
}

TEST_F(Hud, IndicatorsShowTheirRoundedSecondsBesideTheIcon) {
    auto& jump = indicator(Item::TypeItem::ItemJump);
    struct Case {
        float time;
        bool shown;
        const char* want;
    } cases[] = {{4.6f, true, "5s"}, {0.4f, true, "0s"}, {0.5f, true, "1s"},
                 {10, true, "10s"},  {0, false, ""},     {-1, false, ""}};
    // Whether a badge shows depends on the time itself, not on the printed number: 0.4 is still
    // running and reads "0s", while 0 and -1 hide both parts. Halves round up, so 0.5 reads "1s".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        player->timeJump = c.time;
        frame();
        EXPECT_EQ(jump.guiTexture->enabled(), c.shown);
        EXPECT_EQ(jump.guiText->enabled(), c.shown);
        if (c.shown) {
            EXPECT_EQ(jump.guiText->text, c.want);
        }
    }
    player->timeJump = 3;
    frame();
    // (130, 1180) size 150 on 1280 x 720: fx = 0.625, fy = 0.46875.
    const engine::Rect inset = jump.guiTexture->pixelInset;
    // The position is the icon's centre: 130 * 0.625 = 81.25, less half of the 93.75 width, is
    // 34.375. Vertically, 1180 * 0.46875 = 553.125 less 46.875 is 506.25. The size uses the
    // horizontal factor for both sides, which keeps the icon square.
    EXPECT_FLOAT_EQ(inset.x, 34.375f);
    EXPECT_FLOAT_EQ(inset.y, 506.25f);
    EXPECT_FLOAT_EQ(inset.width, 93.75f);
    // Left-aligned an eighth of the icon's width past its right edge, level with its middle.
    EXPECT_EQ(jump.guiText->pixelOffset, glm::vec2(34.375f + 93.75f + 11.25f, 553.125f));
    EXPECT_EQ(jump.guiText->alignment, engine::TextAnchor::MiddleLeft);
    // 0.42 * 93.75 = 39.375, of which the whole part is kept.
    EXPECT_EQ(jump.guiText->fontSize, 39) << "0.42 of the icon's height";
    EXPECT_EQ(jump.guiText->color, (engine::Color{1, 0.9f, 0.2f, 1}));
}

TEST_F(Hud, RunningBadgesCloseUpWhenOneEnds) {
    auto& jump = indicator(Item::TypeItem::ItemJump);
    auto& sprint = indicator(Item::TypeItem::ItemSprint);
    auto& magnet = indicator(Item::TypeItem::ItemMagnet);
    // The three heights are 180 apart and act as slots from the top down. Running badges fill them
    // in list order, so a badge's own y is used only when those before it are running too.
    jump.y = 1180;
    sprint.y = 1000;
    magnet.y = 820;
    player->timeJump = 2;
    player->timeSprint = 0;
    player->timeMagnet = 5;
    frame();
    const float top = jump.guiTexture->pixelInset.y;
    // One slot is 180 * 0.46875 = 84.375 pixels, so the magnet moves from 506.25 to 421.875. Its
    // own third place would have been 337.5.
    EXPECT_FLOAT_EQ(magnet.guiTexture->pixelInset.y, top - 180 * 0.46875f)
        << "magnet takes the second slot, not its own third";
    player->timeJump = 0;
    frame();
    EXPECT_FALSE(jump.guiTexture->enabled());
    EXPECT_FLOAT_EQ(magnet.guiTexture->pixelInset.y, top) << "the jump ended: the magnet moves up to the first slot";
    // The seconds must move with the icon: half of its 93.75 height above the new lower edge is
    // its middle.
    EXPECT_EQ(magnet.guiText->pixelOffset.y, top + 93.75f * 0.5f);
    player->timeSprint = 3;
    frame();
    EXPECT_FLOAT_EQ(sprint.guiTexture->pixelInset.y, top) << "list order: the sprint comes before the magnet";
    EXPECT_FLOAT_EQ(magnet.guiTexture->pixelInset.y, top - 180 * 0.46875f);
}

TEST_F(Hud, EachIndicatorReadsItsOwnTimer) {
    auto& jump = indicator(Item::TypeItem::ItemJump);
    auto& sprint = indicator(Item::TypeItem::ItemSprint);
    auto& magnet = indicator(Item::TypeItem::ItemMagnet);
    auto& multiply = indicator(Item::TypeItem::ItemMultiply);
    // Four different values, so an indicator wired to another's timer would show the wrong number
    // or the wrong visibility.
    player->timeJump = 1;
    player->timeSprint = 2;
    player->timeMagnet = 3;
    player->timeMultiply = 0;
    frame();
    EXPECT_EQ(jump.guiText->text, "1s");
    EXPECT_EQ(sprint.guiText->text, "2s");
    EXPECT_EQ(magnet.guiText->text, "3s");
    EXPECT_FALSE(multiply.guiTexture->enabled());
}

TEST_F(Hud, IndicatorsOfOtherTypesAreLeftAlone) {
    auto& coin = indicator(Item::TypeItem::Coin);
    auto& none = indicator(Item::TypeItem::Null);
    // One indicator starts on and the other off. With the timers at 0, a HUD that treated them as
    // power-ups would hide the first, and one that switched everything on would show the second.
    none.guiTexture->setEnabled(false);
    player->timeJump = player->timeSprint = player->timeMagnet = player->timeMultiply = 0;
    frame();
    EXPECT_TRUE(coin.guiTexture->enabled());
    EXPECT_TRUE(coin.guiText->enabled());
    EXPECT_FALSE(none.guiTexture->enabled());
}

TEST_F(Hud, IndicatorsWaitForTheRunner) {
    // The frame after loading the runner exists only as a template's clone in the routine phase.
    auto& jump = indicator(Item::TypeItem::ItemJump);
    // The indicators read their timers from the runner, so without one they must be skipped and
    // not read through a null pointer. The score comes from the run and does not need the runner.
    Controller::instace = nullptr;
    ScreenText* distance = scoreText("Distance", 1700, 960);
    run->distance = 12;
    frame();
    EXPECT_EQ(distance->text, "12 m") << "the rest of the HUD runs";
    EXPECT_TRUE(jump.guiTexture->enabled()) << "left as authored";
}

TEST_F(Hud, AbsentIconOrTextIsSkipped) {
    auto& textOnly = indicator(Item::TypeItem::ItemMagnet, false, true);
    auto& iconOnly = indicator(Item::TypeItem::ItemJump, true, false);
    // Both are running, so the HUD has to reach the missing icon of one and the missing text of
    // the other. Rounding gives 2.2 as "2s".
    player->timeMagnet = 2.2f;
    player->timeJump = 1;
    frame();
    EXPECT_EQ(textOnly.guiText->text, "2s");
    // Beside its own square: (130 fx, 1180 fx) = (81.25, 737.5) is the square's centre.
    EXPECT_EQ(textOnly.guiText->pixelOffset, glm::vec2(81.25f + 46.875f + 11.25f, 737.5f));
    EXPECT_TRUE(iconOnly.guiTexture->enabled());
}

TEST_F(Hud, ButtonVisibilityFollowsPauseAndLife) {
    // The order here is the order of the shown[] columns below: pause, resume, exit, restart, then
    // the two summary buttons.
    ScreenTexture* b[6] = {button(Button::pause),   button(Button::resume),     button(Button::exit),
                           button(Button::restart), button(Button::sumRestart), button(Button::sumExit)};
    struct Case {
        bool pause;
        float life;
        bool shown[6];
        const char* why;
    } cases[] = {
        {false, 1, {true, false, false, false, false, false}, "running and alive: pause only"},
        {true, 1, {false, true, true, true, false, false}, "paused: resume, exit, restart"},
        {false, 0, {true, false, false, false, true, true}, "dead at 0: the summary"},
        {false, -2, {true, false, false, false, true, true}, "dead below 0"},
    };
    // The rows switch back and forth on the same buttons, so each frame has to hide what no longer
    // applies as well as show what does. The pause button depends on the pause flag alone and
    // stays visible at life 0, a fact that PauseIsIgnoredWhenDead builds on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        run->pause = c.pause;
        run->life = c.life;
        frame();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i]->enabled(), c.shown[i]) << "button " << i;
        EXPECT_EQ(b[0]->pixelInset.width, 125.0f) << "laid out every frame";
    }
}

TEST_F(Hud, GameOverShowsTheSummaryStopsTheClockAndHidesTheHintInOneFrame) {
    ScreenTexture* sumRestart = button(Button::sumRestart);
    ScreenTexture* sumExit = button(Button::sumExit);
    frame();
    EXPECT_TRUE(clock->enabled());
    // Switched off from outside while the runner is alive, to tell a HUD that enables the clock
    // each frame from one that does it only at the start.
    clock->setEnabled(false);
    frame();
    EXPECT_TRUE(clock->enabled()) << "switched on every frame while alive";
    EXPECT_TRUE(start1->activeSelf());

    // A single frame follows, so the summary, the clock and the hint have to react to the life
    // value together and not one after another.
    run->life = 0;
    frame();
    EXPECT_TRUE(sumRestart->enabled());
    EXPECT_TRUE(sumExit->enabled());
    EXPECT_FALSE(clock->enabled());
    EXPECT_FALSE(start1->activeSelf());
}

TEST_F(Hud, PauseAndResume) {
    ScreenTexture* pause = button(Button::pause);
    ScreenTexture* resume = button(Button::resume);
    frame();
    tap(pause);
    EXPECT_TRUE(run->pause);
    // The tap only sets the flag as far as the buttons are concerned; their visibility is worked
    // out again in this frame.
    frame();
    EXPECT_EQ(world.time().timeScale, 0.0f);
    EXPECT_FALSE(pause->enabled());
    EXPECT_TRUE(resume->enabled());
    // Works with the time scale at 0: the HUD must go on handling input while time is frozen, or a
    // paused run could not be resumed.
    tap(resume);
    EXPECT_FALSE(run->pause);
    EXPECT_EQ(world.time().timeScale, 1.0f);
}

TEST_F(Hud, PauseIsIgnoredWhenDead) {
    ScreenTexture* pause = button(Button::pause);
    run->life = 0;
    frame();
    // The button is visible even when dead, so the refusal has to come from the pause action.
    // Without this check the test could pass just because the button was hidden.
    ASSERT_TRUE(pause->enabled());
    tap(pause);
    EXPECT_FALSE(run->pause);
    EXPECT_EQ(world.time().timeScale, 1.0f);
}

TEST_F(Hud, AReleaseOverAHiddenButtonDoesNothing) {
    ScreenTexture* resume = button(Button::resume);
    ScreenTexture* restart = button(Button::restart);
    run->pause = false;
    frame();
    world.setTimeScale(0.5f); // after the HUD's first frame, which unfreezes time
    // A second frame shows that the HUD leaves the scale alone after its first one. The value 0.5
    // is neither the 0 of a pause nor the 1 of a resume, so any action that touched it would be
    // noticed.
    frame();
    ASSERT_FALSE(resume->enabled());
    tap(resume);
    tap(restart);
    EXPECT_EQ(world.time().timeScale, 0.5f) << "neither Pause(false) nor Reset ran";
}

TEST_F(Hud, PressedImageFollowsThePointer) {
    ScreenTexture* pause = button(Button::pause);
    frame();
    EXPECT_EQ(pause->texture, normal);
    press(centre(pause));
    EXPECT_EQ(pause->texture, pressed);
    input.mouseMove(centre(pause));
    frame();
    EXPECT_EQ(pause->texture, pressed) << "held over the button";
    // A point near the screen's corner, well away from the only button, which is at the left end
    // of the row.
    input.mouseMove({1270, 710});
    frame();
    EXPECT_EQ(pause->texture, normal) << "slid off";
    release({1270, 710});
    // Starting on the button is not enough: the action needs the pointer over it at the release
    // too.
    EXPECT_FALSE(run->pause) << "released outside";
}

TEST_F(Hud, ExitLoadsTheMenuFromThePauseScreen) {
    ScreenTexture* b = button(Button::exit);
    run->pause = true;
    frame();
    press(centre(b));
    // The press alone must not leave the scene; the action belongs to the release.
    EXPECT_NE(world.sceneName(), "mainmanu");
    release(centre(b)); // the load takes everything of the scene with it
    EXPECT_EQ(world.sceneName(), "mainmanu");
}

TEST_F(Hud, SummaryExitLoadsTheMenu) {
    ScreenTexture* b = button(Button::sumExit);
    // The summary buttons are enabled only at life 0 or below, and a hidden button ignores the
    // tap.
    run->life = 0;
    frame();
    tap(b);
    EXPECT_EQ(world.sceneName(), "mainmanu");
}

TEST_F(Hud, RestartButtonsRestartTheRun) {
    for (Button type : {Button::restart, Button::sumRestart}) {
        SCOPED_TRACE(int(type));
        // Drops the button of the previous pass, so the new one again takes the first place in the
        // row and is the only one the HUD handles.
        hud->menuButtonSet.clear();
        ScreenTexture* b = button(type);
        // Puts the run into the state in which this button is visible: restart needs a pause with
        // life left, sumRestart needs life at 0 with no pause.
        run->pause = type == Button::restart;
        run->life = type == Button::sumRestart ? 0.0f : 1.0f;
        // Any value other than 0 would do: it lets the check after the tap see that the run was
        // really reset.
        run->distance = 50;
        frame();
        ASSERT_TRUE(b->enabled());
        tap(b);
        EXPECT_EQ(run->distance, 0.0f);
        EXPECT_EQ(run->life, run->starterLife);
        EXPECT_FALSE(run->pause);
    }
}

TEST_F(Hud, ResetHidesButtonsAndIndicatorsUntilTheNextFrame) {
    ScreenTexture* pause = button(Button::pause);
    auto& jump = indicator(Item::TypeItem::ItemJump);
    player->timeJump = 4;
    frame();
    // Called directly between two frames, so the hiding checked next is the work of Reset() alone.
    // The next frame applies the usual rules and brings both back, as the run is alive and the
    // jump timer is still running.
    hud->Reset();
    EXPECT_FALSE(pause->enabled());
    EXPECT_FALSE(jump.guiTexture->enabled());
    EXPECT_FALSE(jump.guiText->enabled());
    frame();
    EXPECT_TRUE(pause->enabled());
    EXPECT_TRUE(jump.guiTexture->enabled());
}

TEST_F(Hud, EditorPreviewShowsOrHidesTheLayout) {
    // Set before the first frame, so the HUD goes through its editor path from the start and not
    // through the in-run rules.
    world.setPlayMode(false);
    ScreenText* distance = scoreText("Distance", 1700, 960);
    distance->text = "authored";
    auto& jump = indicator(Item::TypeItem::ItemJump);
    ScreenTexture* pause = button(Button::pause);
    GUIManager::GroupGUIScore frameScore{"frame", image("frame"), 1780, 1440, 460, 100};
    // The list gets a copy, but both copies refer to the same image component, so the checks below
    // can go through the local one.
    hud->scoreSet.push_back(frameScore);

    hud->isPreview = true;
    frame();
    hud->calOnGUI.reset(); // as in an editor, where the first-frame hook never ran
    frame();
    EXPECT_TRUE(hud->createGUI);
    EXPECT_TRUE(hud->calOnGUI);
    EXPECT_TRUE(jump.guiTexture->enabled());
    // A sample value: the test sets no jump time, so the preview does not depend on a running
    // power-up.
    EXPECT_EQ(jump.guiText->text, "1s");
    EXPECT_TRUE(pause->enabled());
    EXPECT_EQ(pause->pixelInset.width, 125.0f);
    // 460 * 0.625 = 287.5, the same horizontal factor that makes the 200 wide button 125 pixels.
    EXPECT_EQ(frameScore.guiTexture->pixelInset.width, 287.5f);
    EXPECT_EQ(distance->text, "authored") << "score texts are not touched";

    // Turning the preview off has to hide the parts it showed, not just stop updating them.
    hud->isPreview = false;
    frame();
    EXPECT_FALSE(jump.guiTexture->enabled());
    EXPECT_FALSE(jump.guiText->enabled());
    EXPECT_FALSE(pause->enabled());
    EXPECT_FALSE(frameScore.guiTexture->enabled());
}

} // namespace

TEST_F(Hud, APanelOverTheSummaryTakesTheTap) {
    // The pause panel can open while the runner lies dead: its full-screen dim takes the tap,
    // so the summary's restart under it does not act on the same release.
    engine::GuiSystem ui(world);
    ScreenTexture* restart = button(Button::sumRestart);
    run->life = 0;
    frame();
    // Makes sure that the first tap is aimed at a live button, so that only the panel can be what
    // stops it.
    ASSERT_TRUE(restart->enabled());
    engine::Entity* canvas = world.createEntity("Canvas");
    canvas->addComponent<engine::Canvas>()->referenceResolution = {1280, 720};
    engine::Entity* panel = world.createEntity("PausePanel", canvas);
    auto* rect = panel->addComponent<engine::UIRect>();
    // Anchors from 0 to 1 stretch the panel over its whole canvas, so it covers the button
    // wherever that is laid out.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    // Being a raycast target is what lets the image take the pointer; the HUD button underneath is
    // a ScreenTexture and not part of the canvas.
    panel->addComponent<engine::UIImage>()->raycastTarget = true;
    frame(); // laid out
    tap(restart);
    EXPECT_LE(run->life, 0.0f) << "Reset did not run under the panel";
    panel->setActive(false);
    frame();
    // The same tap at the same place is the control: it proves that the panel, and not a bad
    // position or state, blocked the first one.
    tap(restart);
    EXPECT_GT(run->life, 0.0f) << "with the panel gone the same tap restarts";
}
