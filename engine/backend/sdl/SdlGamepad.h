// Gamepads through SDL's game controller API: plugged-in pads are opened as they arrive, their
// buttons and left stick feed the input service, and removing one is reported to it.
#pragma once

union SDL_Event;

namespace engine {
class Input;
}

namespace engine::sdl {

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Starts SDL's game controller subsystem (after video). A failure only means no gamepads.
    void init();
    /// Handles a controller event; false for any other event.
    bool handle(const SDL_Event& e, Input& input);
    /// Number of pads in use.
    int connected() const;

private:
    static constexpr int kMaxPads = 8;
    struct Pad {
        void* controller = nullptr; // SDL_GameController*
        int instance = -1;
    };
    Pad m_pads[kMaxPads];
    float m_stickX = 0, m_stickY = 0;
    bool m_ready = false;
};

} // namespace engine::sdl
