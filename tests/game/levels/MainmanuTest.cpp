// The menu: sound rule and buttons, panels, coin total, links, quit and the level buttons.
#include <gtest/gtest.h>

#include "LevelsWorld.h"
#include "engine/gui/UIButton.h"
#include "engine/gui/UIText.h"
#include "game/levels/mainmanu.h"

namespace {

using game::mainmanu;

// Holds the panels, sound buttons and coin text a menu controller works on, but not the controller
// itself, so each test decides when a menu starts and what state it finds.
class MenuWorld : public lrtest::LevelsWorld {
protected:
    MenuWorld() {
        // Entering the scene also clears the record of loads, so scenes.loads later holds just
        // what the menu asked for.
        enterScene("mainmanu");
        mainPanel = entity("MainPanel");
        exitPanel = entity("ExitPanel", false);
        levelsPanel = entity("LevelsPanel", false);
        loadingPanel = entity("LoadingPanel", false);
        // The initial pair matches sound being on: the visible button is the one that turns it
        // off.
        soundOn = entity("SoundOn", false);
        soundOff = entity("SoundOff");
        coins = entity("Coins")->addComponent<engine::UIText>();
    }
    // Wires the references before any frame runs, so operations can also be called straight away.
    // Each call makes another controller, so tests that loop destroy the old one first.
    mainmanu* makeMenu() {
        mainmanu* m = sceneEntity("MenuController")->addComponent<mainmanu>();
        m->main_panel = mainPanel;
        m->exit_panel = exitPanel;
        m->levels_panel = levelsPanel;
        m->loading_panel = loadingPanel;
        m->soundonbtn = soundOn;
        m->soundoffbtn = soundOff;
        m->txt = coins;
        m->rateUsLink = "https://play.example.com/store/apps/details?id=lanerunner";
        m->privacyPolicyLink = "https://example.com/privacy";
        return m;
    }

    // Assigned in the constructor and owned by the world.
    engine::Entity *mainPanel, *exitPanel, *levelsPanel, *loadingPanel, *soundOn, *soundOff;
    engine::UIText* coins;
};

TEST_F(MenuWorld, FirstFrameRestoresSoundAndShowsTheMatchingButton) {
    // Coming back from a run that ended silent (level end, failure, next level after 40).
    for (bool off : {false, true}) {
        SCOPED_TRACE(off ? "sound off" : "sound on");
        // The flag reads the other way round from its name: true means sound is off.
        mainmanu::forsound = off;
        // A volume of 0.5 is neither expected result, and a time scale of 0 is what a finished run
        // leaves, so both checks show that the menu set the values itself.
        audio.setListenerVolume(0.5f);
        world.setTimeScale(0);
        soundOn->setActive(false);
        soundOff->setActive(true);
        mainmanu* m = makeMenu();
        frames(1);
        EXPECT_EQ(world.time().timeScale, 1.0f);
        EXPECT_EQ(audio.listenerVolume(), off ? 0.0f : 1.0f);
        EXPECT_EQ(soundOn->activeSelf(), off);
        EXPECT_EQ(soundOff->activeSelf(), !off);
        world.destroy(&m->entity());
        frames(1);
    }
}

// No frame is stepped after the first, so every operation has to take effect within its own call.
// The exit panel silences the game without touching forsound, which is how returning knows whether
// to restore the volume.
TEST_F(MenuWorld, SoundButtonsAndExitPanelFollowTheSoundRule) {
    mainmanu* m = makeMenu();
    frames(1);
    m->soundoff();
    EXPECT_TRUE(mainmanu::forsound);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    EXPECT_TRUE(soundOn->activeSelf());
    EXPECT_FALSE(soundOff->activeSelf());

    m->maintoexit();
    EXPECT_FALSE(mainPanel->activeSelf());
    EXPECT_TRUE(exitPanel->activeSelf());
    m->exittomain();
    EXPECT_EQ(audio.listenerVolume(), 0.0f); // still off
    EXPECT_TRUE(mainPanel->activeSelf());
    EXPECT_FALSE(exitPanel->activeSelf());

    m->soundon();
    EXPECT_FALSE(mainmanu::forsound);
    EXPECT_EQ(audio.listenerVolume(), 1.0f);
    EXPECT_FALSE(soundOn->activeSelf());
    EXPECT_TRUE(soundOff->activeSelf());

    m->maintoexit(); // silences even with sound on
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    m->exittomain();
    EXPECT_EQ(audio.listenerVolume(), 1.0f);
}

TEST_F(MenuWorld, CoinTotalFollowsTheStore) {
    makeMenu();
    frames(1);
    // No coins key is stored yet, and that shows as 0.
    EXPECT_EQ(coins->text, "0");
    store->setInt("coins", 1234);
    // One frame is enough for a change in the store to reach the text, with no new menu.
    frames(1);
    EXPECT_EQ(coins->text, "1234");
}

TEST_F(MenuWorld, LevelButtonShowsTheLoadingPanelAndLoadsTheRunThreeSecondsLater) {
    mainmanu* m = makeMenu();
    frames(1);
    m->maintolevels();
    EXPECT_FALSE(mainPanel->activeSelf());
    EXPECT_TRUE(levelsPanel->activeSelf());
    m->level5();
    EXPECT_EQ(mainmanu::levelno, 5);
    EXPECT_FALSE(levelsPanel->activeSelf());
    EXPECT_TRUE(loadingPanel->activeSelf());
    // 179 frames of 1/60 s come to about 2.98 s, just short of the delay; the next frame reaches 3
    // s.
    frames(179);
    EXPECT_TRUE(scenes.loads.empty());
    frames(1);
    ASSERT_EQ(scenes.loads.size(), 1u);
    EXPECT_EQ(scenes.loads[0], "gameplay");
}

TEST_F(MenuWorld, EveryLevelOperationIsBoundUnderItsName) {
    const engine::ComponentType* type = engine::ComponentRegistry::get().find("mainmanu");
    ASSERT_NE(type, nullptr);
    mainmanu* m = makeMenu();
    for (int n = 1; n <= 40; ++n) {
        // Looks the operation up by its text name, as button bindings refer to it, so a missing or
        // misnumbered binding fails here. No frame is stepped, so the loading delays started by
        // the calls don't run.
        const engine::Operation* op = type->findOperation("level" + std::to_string(n));
        ASSERT_NE(op, nullptr) << n;
        op->call(*m);
        EXPECT_EQ(mainmanu::levelno, n);
    }
}

TEST_F(MenuWorld, LinksGoThroughThePlatformAndBadOnesAreRefused) {
    mainmanu* m = makeMenu();
    m->RateUs();
    m->PrivacyPolicy();
    EXPECT_EQ(platform.linksOpened(), 2);
    // PrivacyPolicy() was called last, so its link is the one remembered.
    EXPECT_EQ(platform.lastLink(), "https://example.com/privacy");
    engine::setDiagQuiet(true);
    // An empty link, two schemes other than web ones, a space, and shell characters with a line
    // break. Each must raise the refused count and leave the opened count at 2.
    for (const char* bad : {"", "file:///etc/passwd", "https://example.com/a b", "javascript:alert(1)",
                            "https://example.com/$(reboot)\n"}) {
        m->rateUsLink = bad;
        m->RateUs();
    }
    engine::setDiagQuiet(false);
    EXPECT_EQ(platform.linksOpened(), 2);
    EXPECT_EQ(platform.linksRefused(), 5);
}

TEST_F(MenuWorld, QuitAsksThePlatform) {
    // The headless platform just records the request, so the test process goes on.
    makeMenu()->gamequit();
    EXPECT_TRUE(platform.quitRequested());
}

TEST_F(MenuWorld, QuitButtonIsHiddenWhereAppsAreNotQuit) {
    // The button that opens the quit panel, and another that does not.
    auto button = [&](const char* name, const char* operation) {
        engine::Entity* e = entity(name, true, mainPanel);
        auto* b = e->addComponent<engine::UIButton>();
        // The binding consists of a target, a component name and an operation name. Nothing here
        // clicks it.
        b->onClick.push_back({sceneEntity("MenuController"), "mainmanu", operation});
        return e;
    };
    engine::Entity* quit = button("ExitButton", "maintoexit");
    engine::Entity* levels = button("PlayButton", "maintolevels");
    for (bool hasQuit : {true, false}) {
        SCOPED_TRACE(hasQuit ? "desktop" : "browser");
        // Set before the menu is created, so it is in place when the menu first runs.
        platform.setHasQuit(hasQuit);
        // Shown again at the start of each round, so in the browser round the menu itself has to
        // hide it.
        quit->setActive(true);
        mainmanu* m = makeMenu();
        frames(1);
        EXPECT_EQ(quit->activeSelf(), hasQuit);
        // Guards against hiding buttons that lead elsewhere.
        EXPECT_TRUE(levels->activeSelf());
        world.destroy(&m->entity());
        frames(1);
    }
}

} // namespace
