// Gamepad events from SDL's game controller API mapped onto the input service's pad state.
#include "engine/backend/sdl/SdlGamepad.h"

#include "engine/backend/sdl/SdlApi.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine::sdl {

namespace {
// A button without a case here, such as a shoulder button, comes out as PadButton::Count, and
// handle passes that on to padButton like the rest.
PadButton mapButton(int b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::North;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return PadButton::Count;
    }
}

// The raw range is lopsided, -32768 to 32767, so each side is divided by its own extreme: both
// ends land exactly on -1 and 1, and -16384 gives -0.5.
float axis(int v) { return v < 0 ? float(v) / 32768.0f : float(v) / 32767.0f; }
} // namespace

Gamepads::~Gamepads() {
    // Without a successful init no pad was opened and there is no subsystem start to balance.
    if (!m_ready) return;
    for (Pad& p : m_pads)
        if (p.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::init() {
    // SDL counts subsystem starts and the destructor quits once, so a second start must not
    // happen. After a failure m_ready stays false and init may be tried again.
    if (m_ready) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        logDiag(std::string("no gamepads: ") + SDL_GetError());
        return;
    }
    m_ready = true; // pads already plugged in arrive as device-added events
}

int Gamepads::connected() const {
    int n = 0;
    for (const Pad& p : m_pads) n += p.controller != nullptr;
    return n;
}

bool Gamepads::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) return true;
        // An added event carries a device index, a removed one an instance id; the id is stored so
        // that removal can find the pad.
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        for (Pad& p : m_pads)
            if (p.controller && p.instance == id) { // already open (added twice at start-up)
                // SDL counts opens of the same controller: this drops the extra one and the pad
                // stays open.
                SDL_GameControllerClose(c);
                return true;
            }
        // A separate pass, since a free slot may come before the one already holding this pad.
        for (Pad& p : m_pads)
            if (!p.controller) {
                p = {c, id};
                input.padConnection(true);
                return true;
            }
        SDL_GameControllerClose(c); // more pads than we track
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        for (Pad& p : m_pads)
            if (p.controller && p.instance == e.cdevice.which) {
                SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
                p = {};
                input.padConnection(false);
            }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        input.padButton(mapButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        // SDL's y axis points down; the game's stick y points up.
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            m_stickX = axis(e.caxis.value);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            m_stickY = -axis(e.caxis.value);
        else
            return true;
        // Each event carries one axis, so the other keeps its last value. All pads share this one
        // stick.
        input.padStickMove({m_stickX, m_stickY});
        return true;
    default: return false;
    }
}

} // namespace engine::sdl
