// The run scene's level frame: texts, level content, the fail sequence, the panel handlers and
// the race between level end and level failure.
#include <gtest/gtest.h>

#include <array>

#include "LevelsWorld.h"
#include "engine/gui/UIText.h"
#include "game/hud/GUIManager.h"
#include "game/levels/gameplay.h"
#include "game/levels/timer.h"
#include "game/presentation/CameraFollow.h"

namespace {

using game::gameplay;
using game::Item;
using game::mainmanu;

// Builds the objects that the level controller works on and then watches what it does to them
// frame by frame. makeGameplay connects the HUD, the panels, the texts and the forty level
// entities to a new controller, and the first frame after that starts the run. Input reaches the
// controller through statics such as mainmanu::levelno and Item::lifecount, so a test sets the
// level before that first frame and changes the lives after it. Results are read from the active
// flags, the texts, the time scale, the listener volume and the recorded scene loads. A derived
// fixture adds the level timer to play the two endings against each other.
class GameplayWorld : public lrtest::LevelsWorld {
protected:
    GameplayWorld() {
        enterScene("gameplay");
        hud = entity("HUD");
        pausePanel = entity("PausePanel", false);
        failPanel = entity("FailPanel", false);
        levelText = entity("LevelText")->addComponent<engine::UIText>();
        livesText = entity("LivesText")->addComponent<engine::UIText>();
        engine::Entity* levels = entity("Levels");
        // Created inactive, so an entity found active later was switched on by the controller.
        // Index i holds level i + 1.
        for (int i = 0; i < 40; ++i) content[size_t(i)] = entity("Level", false, levels);
    }
    // The references are filled in before any frame runs, because the controller uses them on its
    // first one.
    gameplay* makeGameplay() {
        gameplay* g = sceneEntity("LevelController")->addComponent<gameplay>();
        for (size_t i = 0; i < 40; ++i) g->levelContent[i] = content[i];
        g->pause_panel = pausePanel;
        g->fail_panel = failPanel;
        g->levelno_txt = levelText;
        g->life_count_txt = livesText;
        g->m = hud;
        return g;
    }
    int activeContent() const {
        int n = 0;
        for (auto* e : content) n += e->activeSelf();
        return n;
    }

    engine::Entity* hud = nullptr;
    engine::Entity* pausePanel = nullptr;
    engine::Entity* failPanel = nullptr;
    engine::UIText* levelText = nullptr;
    engine::UIText* livesText = nullptr;
    std::array<engine::Entity*, 40> content{};
};

TEST_F(GameplayWorld, FirstFrameShowsTheLevelAndActivatesOnlyItsContent) {
    mainmanu::levelno = 7;
    // Stands for a time scale left by an earlier screen; the first frame has to bring it back to
    // 1.
    world.setTimeScale(0.5f);
    makeGameplay();
    frames(1);
    EXPECT_EQ(levelText->text, "7");
    EXPECT_EQ(livesText->text, "3");
    EXPECT_EQ(world.time().timeScale, 1.0f);
    // Levels count from 1 and the array from 0, so level 7 is entry 6.
    EXPECT_TRUE(content[6]->activeSelf());
    EXPECT_EQ(activeContent(), 1);
}

TEST_F(GameplayWorld, LevelOutsideRangeActivatesNoContent) {
    // The values just outside 1 to 40. Without a range check they would index entries -1 and 40 of
    // a forty-entry array.
    for (int level : {0, 41}) {
        mainmanu::levelno = level;
        gameplay* g = makeGameplay();
        frames(1);
        EXPECT_EQ(activeContent(), 0) << level;
        // The controller is removed, and a frame run, before the next level gets its own.
        world.destroy(&g->entity());
        frames(1);
    }
}

TEST_F(GameplayWorld, NewRunStartsWithThreeLivesAndNoCoinsWhateverTheLastRunLeft) {
    // A failed run leaves 0 lives; a completed one leaves its coins.
    Item::lifecount = 0;
    Item::coin_count = 9;
    mainmanu::levelno = 1;
    gameplay* g = makeGameplay();
    // Longer than the delay before the fail panel appears, so a leftover lifecount of 0 that
    // started the sequence would be noticed.
    frames(150);
    EXPECT_EQ(Item::lifecount, 3);
    EXPECT_EQ(Item::coin_count, 0);
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_FALSE(failPanel->activeSelf());
    EXPECT_EQ(g->runningRoutines(engine::nameId("loadfail")), 0);
}

TEST_F(GameplayWorld, FailSequenceRunsOnceAndHeartsNeverReadBelowZero) {
    mainmanu::levelno = 3;
    // Starts audible, so the silence at the end of the sequence is a real change.
    audio.setListenerVolume(1);
    gameplay* g = makeGameplay();
    frames(1);
    // Two contacts in one physics step: straight from 1 to -1.
    Item::lifecount = -1;
    // The counter has skipped 0, so the sequence must start on any value of zero or less, not on
    // zero alone.
    frames(1);
    EXPECT_FALSE(hud->activeSelf());
    EXPECT_EQ(livesText->text, "0") << "the counter is -1, the text is clamped";
    EXPECT_EQ(Item::lifecount, -1) << "the counter keeps its value";
    EXPECT_EQ(g->runningRoutines(engine::nameId("loadfail")), 1);
    // A further hit during the sequence must not start a second loadfail, which the count of 1
    // checks.
    Item::lifecount = -2;
    frames(60);
    EXPECT_EQ(livesText->text, "0");
    EXPECT_EQ(g->runningRoutines(engine::nameId("loadfail")), 1);
    EXPECT_FALSE(failPanel->activeSelf());
    EXPECT_EQ(world.time().timeScale, 1.0f);
    // Together with the frames above this passes the two-second delay. The panel, the frozen time
    // and the silence arrive together at its end, not at the fatal hit.
    frames(60);
    EXPECT_TRUE(failPanel->activeSelf());
    EXPECT_EQ(world.time().timeScale, 0.0f);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    EXPECT_EQ(g->runningRoutines(engine::nameId("loadfail")), 0);
}

// levelno goes up only when there is a next level: 39 becomes 40 and reloads the run, while 40 and
// 41 keep their value and lead to the menu.
TEST_F(GameplayWorld, NextLevelReloadsTheRunSceneUpToFortyThenGoesToTheMenu) {
    struct Case {
        int level;
        const char* scene;
        int after;
    } cases[] = {{1, "gameplay", 2}, {39, "gameplay", 40}, {40, "mainmanu", 40}, {41, "mainmanu", 41}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        enterScene("gameplay");
        mainmanu::levelno = c.level;
        gameplay* g = makeGameplay();
        frames(1);
        audio.setListenerVolume(0); // as the level end leaves it
        g->nxtlevel();
        // The level changes inside the call, before the load is looked at, so the reloaded scene
        // starts with the new number.
        EXPECT_EQ(mainmanu::levelno, c.after);
        frames(1);
        ASSERT_EQ(scenes.loads.size(), 1u);
        EXPECT_EQ(scenes.loads[0], c.scene);
        // The volume and time scale are left to the scene that loads.
        EXPECT_EQ(audio.listenerVolume(), 0.0f);
    }
}

TEST_F(GameplayWorld, PanelHandlersApplyTheSoundRule) {
    struct Case {
        // True means the sound is switched off. Pausing silences the game either way; the other
        // three handlers set the volume to 1 only when this is false.
        bool forsound;
        void (gameplay::*op)();
        const char* name;
        float volume;
        float timeScale;
        const char* scene; // load asked for, or null
    } cases[] = {
        {false, &gameplay::pause, "pause", 0, 0, nullptr},
        {true, &gameplay::pause, "pause", 0, 0, nullptr},
        {false, &gameplay::resume, "resume", 1, 1, nullptr},
        {true, &gameplay::resume, "resume", 0, 1, nullptr},
        {false, &gameplay::restart, "restart", 1, 1, "gameplay"},
        {true, &gameplay::restart, "restart", 0, 1, "gameplay"},
        {false, &gameplay::gametomain, "gametomain", 1, 1, "mainmanu"},
        {true, &gameplay::gametomain, "gametomain", 0, 1, "mainmanu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.forsound ? " sound off" : " sound on"));
        enterScene("gameplay");
        mainmanu::levelno = 4;
        mainmanu::forsound = c.forsound;
        gameplay* g = makeGameplay();
        frames(1);
        EXPECT_EQ(audio.listenerVolume(), c.forsound ? 0.0f : 1.0f); // the run's start
        // Neither 0 nor 1, so both expected volumes require the handler to write one. The time
        // scale below is set to 0.5 for the same reason.
        audio.setListenerVolume(0.5f);
        world.setTimeScale(0.5f);
        // Shown beforehand only for resume, so that resume has a panel to hide and pause has one
        // to show.
        pausePanel->setActive(c.op == &gameplay::resume);
        (g->*c.op)();
        EXPECT_EQ(audio.listenerVolume(), c.volume);
        EXPECT_EQ(world.time().timeScale, c.timeScale);
        EXPECT_EQ(pausePanel->activeSelf(), c.op == &gameplay::pause);
        frames(1);
        if (c.scene) {
            ASSERT_EQ(scenes.loads.size(), 1u);
            EXPECT_EQ(scenes.loads[0], c.scene);
            EXPECT_EQ(mainmanu::levelno, 4);
        } else {
            EXPECT_TRUE(scenes.loads.empty());
            // Pause and resume ask for no scene, so the controller is removed by hand before the
            // next case creates another.
            world.destroy(&g->entity());
            frames(1);
        }
    }
}

// Both end sequences started: whichever finishes first freezes time, so the other never finishes.
class LevelEndRace : public GameplayWorld {
protected:
    LevelEndRace() {
        completePanel = entity("CompletePanel", false);
        // The camera and GUI components sit on an inactive entity: the timer gets real objects to
        // refer to, but they do not run by themselves.
        engine::Entity* others = entity("Others", false);
        follow = others->addComponent<game::CameraFollow>();
        gui = others->addComponent<game::GUIManager>();
    }
    game::timer* makeTimer() {
        game::timer* t = sceneEntity("LevelTimer")->addComponent<game::timer>();
        t->cmplt_panel = completePanel;
        t->f = follow;
        t->m = gui;
        return t;
    }
    engine::Entity* completePanel = nullptr;
    game::CameraFollow* follow = nullptr;
    game::GUIManager* gui = nullptr;
};

TEST_F(LevelEndRace, LevelEndFirstKeepsTheFailPanelHidden) {
    mainmanu::levelno = 0; // no time at all: the level ends one second after the first frame
    makeTimer();
    makeGameplay();
    frames(1);
    // The level end is already under way and needs one second, the failure two, so time freezes
    // before the fail panel is due.
    Item::lifecount = 0;
    // Far more frames than either sequence needs, so a panel still hidden afterwards was stopped,
    // not merely late.
    frames(300);
    EXPECT_TRUE(completePanel->activeSelf());
    EXPECT_FALSE(failPanel->activeSelf());
}

TEST_F(LevelEndRace, FailureFirstKeepsTheCompletePanelHidden) {
    mainmanu::levelno = 1;
    game::timer* t = makeTimer();
    makeGameplay();
    frames(1);
    Item::lifecount = 0; // loadfail ends 2 s from here
    // One and a half seconds into the failure. The level end takes one second more, which puts it
    // half a second behind.
    frames(90);
    t->timeremaining = 0; // loadend would end 2.5 s after the fail's start, loadfail ends at 2 s
    frames(300);
    EXPECT_TRUE(failPanel->activeSelf());
    EXPECT_FALSE(completePanel->activeSelf());
}

} // namespace
