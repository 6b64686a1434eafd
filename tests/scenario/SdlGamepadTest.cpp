// A real SDL game controller: SDL's virtual joystick, opened through the game controller API,
// feeds the window backend's gamepad handling, whose input drives the runner on a small run scene
// and the level's pause rule. Skipped where SDL or its virtual joystick is unavailable.
#include <gtest/gtest.h>

#if defined(LR_HAVE_SDL)
#include <cstdlib>
#include <string>

#if defined(LR_SDL_RUNTIME)
#include <dlfcn.h>
#endif

#include "engine/backend/sdl/SdlApi.h"
#include "engine/backend/sdl/SdlGamepad.h"
#include "game/levels/gameplay.h"
#include "game/run/RunWorld.h"

namespace {

// The game's own SDL calls, as the backend makes them (through its table where SDL is opened at
// run time).
using engine::SDL_GameControllerClose;
using engine::SDL_GameControllerOpen;
using engine::SDL_GetError;
using engine::SDL_PollEvent;

// The SDL calls only this test makes (the game's own list has no virtual joystick); the game
// controller calls are the game's.
struct VirtualPadApi {
    decltype(&::SDL_JoystickAttachVirtual) attach = nullptr;
    decltype(&::SDL_JoystickDetachVirtual) detach = nullptr;
    decltype(&::SDL_JoystickOpen) open = nullptr;
    decltype(&::SDL_JoystickClose) close = nullptr;
    decltype(&::SDL_JoystickSetVirtualButton) setButton = nullptr;
    decltype(&::SDL_JoystickSetVirtualHat) setHat = nullptr;
    decltype(&::SDL_GameControllerGetBindForButton) bindFor = nullptr;

    bool resolve() {
#if defined(LR_SDL_RUNTIME)
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL); // already open: the same library
        if (!lib) return false;
        auto get = [lib](auto& f, const char* name) {
            f = reinterpret_cast<std::decay_t<decltype(f)>>(dlsym(lib, name));
        };
        get(attach, "SDL_JoystickAttachVirtual");
        get(detach, "SDL_JoystickDetachVirtual");
        get(open, "SDL_JoystickOpen");
        get(close, "SDL_JoystickClose");
        get(setButton, "SDL_JoystickSetVirtualButton");
        get(setHat, "SDL_JoystickSetVirtualHat");
        get(bindFor, "SDL_GameControllerGetBindForButton");
#else
        attach = &::SDL_JoystickAttachVirtual;
        detach = &::SDL_JoystickDetachVirtual;
        open = &::SDL_JoystickOpen;
        close = &::SDL_JoystickClose;
        setButton = &::SDL_JoystickSetVirtualButton;
        setHat = &::SDL_JoystickSetVirtualHat;
        bindFor = &::SDL_GameControllerGetBindForButton;
#endif
        return attach && detach && open && close && setButton && setHat && bindFor;
    }
};

using lrtest::Dir;

class SdlGamepad : public lrtest::RunWorld {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string why;
        if (!engine::sdl::load(why)) GTEST_SKIP() << "no SDL here: " << why;
        if (!sdl.resolve()) GTEST_SKIP() << "this SDL has no virtual joystick";
        pads.init();
        // A level's pause rule on the run scene, with a pause panel to show.
        pausePanel = world.createEntity("PausePanel");
        pausePanel->setActive(false);
        level = world.createEntity("Level")->addComponent<game::gameplay>();
        level->pause_panel = pausePanel;
    }

    void TearDown() override {
        if (controller) SDL_GameControllerClose(controller);
        if (joystick) sdl.close(joystick);
        if (index >= 0) sdl.detach(index);
        pump();
    }

    // Plugs the virtual pad in; false (with the reason) when SDL refuses.
    bool plugIn(std::string& why) {
        index = sdl.attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 1);
        if (index < 0) return why = SDL_GetError(), false;
        joystick = sdl.open(index);
        controller = SDL_GameControllerOpen(index);
        if (!joystick || !controller) return why = SDL_GetError(), false;
        return true;
    }

    void unplug() {
        SDL_GameControllerClose(controller);
        sdl.close(joystick);
        sdl.detach(index);
        controller = nullptr;
        joystick = nullptr;
        index = -1;
    }

    // SDL's events into the input service, as the window loop passes them.
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.handle(e, input);
    }

    // Sets a pad button on the virtual device through the controller's own mapping (a joystick
    // button or a hat direction), so the events come out of SDL's game controller layer.
    void setButton(SDL_GameControllerButton b, bool down) {
        SDL_GameControllerButtonBind bind = sdl.bindFor(controller, b);
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON)
            sdl.setButton(joystick, bind.value.button, down ? 1 : 0);
        else if (bind.bindType == SDL_CONTROLLER_BINDTYPE_HAT)
            sdl.setHat(joystick, bind.value.hat.hat, Uint8(down ? bind.value.hat.hat_mask : 0));
        else
            ADD_FAILURE() << "button " << int(b) << " is not mapped";
    }

    // Presses a button for one frame and returns the runner's command in that frame.
    Dir press(SDL_GameControllerButton b) {
        setButton(b, true);
        pump();
        frame();
        const Dir d = player()->directInput;
        setButton(b, false);
        pump();
        frame();
        return d;
    }

    VirtualPadApi sdl;
    engine::sdl::Gamepads pads;
    engine::Entity* pausePanel = nullptr;
    game::gameplay* level = nullptr;
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
};

} // namespace

TEST_F(SdlGamepad, VirtualPadSteersJumpsRollsPausesAndUnplugPauses) {
    std::string why;
    if (!plugIn(why)) GTEST_SKIP() << "no virtual game controller: " << why;
    pump();
    input.beginFrame();
    EXPECT_TRUE(input.padConnected()) << "the pad's arrival reached the input service";
    spawnRunning();
    ASSERT_NE(player(), nullptr);

    struct Case {
        const char* name;
        SDL_GameControllerButton button;
        Dir expected;
    };
    const Case cases[] = {
        {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, Dir::Left},
        {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Dir::Right},
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, Dir::Up},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, Dir::Down},
        {"south", SDL_CONTROLLER_BUTTON_A, Dir::Up},
        {"east", SDL_CONTROLLER_BUTTON_B, Dir::Down},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frames(60); // back on the ground
        player()->positionStand = lrtest::Lane::Middle;
        EXPECT_EQ(press(k.button), k.expected);
    }

    // Start pauses the running level and resumes it from the pause panel.
    frames(10);
    press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(world.time().timeScale, 0);
    EXPECT_TRUE(pausePanel->activeSelf());
    press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(world.time().timeScale, 1);
    EXPECT_FALSE(pausePanel->activeSelf());

    // Pulled out mid-run: the level pauses.
    frames(10);
    unplug();
    pump();
    frame();
    EXPECT_FALSE(input.padConnected());
    EXPECT_EQ(world.time().timeScale, 0) << "unplugging the pad pauses the level";
    EXPECT_TRUE(pausePanel->activeSelf());
}

#endif
