// The SDL2 window with its OpenGL ES 3.0 context, the event pump feeding the input service, the
// app lifecycle (focus, background, back button) and the real clock. SDL stays behind this
// header so the app layer never includes it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/backend/sdl/SdlGamepad.h"

namespace engine {

class Input;

/// How the window is opened.
struct WindowConfig {
    int width = 1280;
    int height = 720;
    std::string title = "Lane Runner";
    /// Swap interval 1 when the driver supports it.
    bool vsync = true;
};

/// What the event pump reports besides input.
struct WindowCallbacks {
    /// The app lost focus, went to the background, or the back button was pressed in a run.
    std::function<void()> pause;
};

class SdlWindow {
public:
    SdlWindow();
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Initialises SDL video (and the hints that must precede the window), opens the window and
    /// makes a GLES 3.0 context current. Returns false with a message when that is impossible.
    bool open(const WindowConfig& config, std::string& error);
    /// True once open() succeeded.
    bool isOpen() const { return m_window != nullptr; }

    /// Handles every queued event: keys, mouse and touch go to input (positions in drawable
    /// pixels, bottom-left origin); returns false once the user closed the window.
    bool pumpEvents(Input& input, const WindowCallbacks& callbacks);
    /// Blocks until an event arrives or the timeout passes (used while in the background).
    void waitEvent(int timeoutMs);
    /// True while the app is in the background: no GL call may be made then.
    bool inBackground() const { return m_background; }

    /// Drawable size in pixels (high-DPI aware).
    glm::ivec2 drawableSize() const;
    /// Presents the frame.
    void swap();
    /// Makes this window's GL context the current one (for a program with more than one window).
    void makeCurrent();
    /// Drops the GL context and makes a fresh one current: what a lost context (a phone's EGL
    /// on pause, a browser's WebGL) leaves the app with. Every GPU object is gone afterwards.
    /// Returns false with a message when no new context can be made.
    bool recreateContext(std::string& error);
    /// Seconds from a monotonic high-resolution clock.
    double seconds() const;
    /// Sleeps about this long (seconds).
    static void sleep(double s);
    /// The per-user writable data folder (ends with '/'), or empty when there is none.
    static std::string prefPath();
    /// Opens an address with the system's URL opener; the caller has checked it is safe.
    static bool openUrl(const std::string& url);
    /// Name of the video driver in use ("x11", "wayland", "offscreen", "android", ...).
    std::string driverName() const;
    /// GL_RENDERER of the context.
    std::string glRenderer() const;

private:
    glm::vec2 toPixels(float x, float y) const;
    sdl::Gamepads m_pads;
    void* m_window = nullptr;  // SDL_Window*
    void* m_context = nullptr; // SDL_GLContext
    bool m_background = false;
    bool m_vsync = true;
    uint64_t m_freq = 1;
};

} // namespace engine
