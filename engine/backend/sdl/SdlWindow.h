// The SDL2 window with its OpenGL ES 3.0 context, the event pump feeding the input service, the
// app lifecycle (focus, background, back button) and the real clock. SDL stays behind this
// header so the app layer never includes it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/backend/sdl/SdlGamepad.h"
#include "engine/services/Window.h"

namespace engine {

class Input;
class SdlAudio;

class SdlWindow : public Window {
public:
    SdlWindow();
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Initialises SDL video (and the hints that must precede the window), once the library's
    /// preload is done, opens the window and makes a GLES 3.0 context current. Returns false
    /// with a message when that is impossible.
    bool open(const WindowConfig& config, std::string& error) override;
    /// True once open() succeeded.
    bool isOpen() const { return m_window != nullptr; }

    /// Handles every queued event: keys, mouse and touch go to input (positions in drawable
    /// pixels, bottom-left origin); returns false once the user closed the window.
    bool pumpEvents(Input& input, const WindowCallbacks& callbacks) override;
    /// Blocks until an event arrives or the timeout passes (used while in the background).
    void waitEvent(int timeoutMs) override;
    /// True while the app is in the background: no GL call may be made then.
    bool inBackground() const override { return m_background; }

    /// Drawable size in pixels (high-DPI aware).
    glm::ivec2 drawableSize() const override;
    /// Presents the frame.
    void swap() override;
    /// Makes this window's GL context the current one (for a program with more than one window).
    void makeCurrent();
    /// Drops the GL context and makes a fresh one current: what a lost context (a phone's EGL
    /// on pause, a browser's WebGL) leaves the app with. Every GPU object is gone afterwards.
    /// Returns false with a message when no new context can be made.
    bool recreateContext(std::string& error) override;
    void queueFocusLoss() override;
    /// Seconds from a monotonic high-resolution clock.
    double seconds() const override;
    /// Sleeps about this long (seconds).
    static void sleep(double s);
    void sleepFor(double s) const override { sleep(s); }
    /// The per-user writable data folder (ends with '/'), or empty when there is none.
    static std::string prefPath();
    std::string dataFolder() const override { return prefPath(); }

    /// SdlAudio: our own mixer on SDL's audio device.
    std::unique_ptr<Audio> startSound(World& world, bool later = false) override;
    std::vector<std::function<void()>> takeSoundJobs() override { return std::move(m_soundJobs); }
    void openSoundDevice() override;
    /// SdlPlatform: links through SDL_OpenURL.
    std::unique_ptr<Platform> makePlatform(World& world) override;
    /// Opens an address with the system's URL opener; the caller has checked it is safe.
    static bool openUrl(const std::string& url);
    /// Name of the video driver in use ("x11", "wayland", "offscreen", "android", ...).
    std::string driverName() const;
    /// GL_RENDERER of the context.
    std::string glRenderer() const;

private:
    glm::vec2 toPixels(float x, float y) const;
    sdl::Gamepads m_pads;
    SdlAudio* m_audio = nullptr;                    // made by startSound, owned by its caller
    std::vector<std::function<void()>> m_soundJobs; // startSound's synthesis left for later
    void* m_window = nullptr;                       // SDL_Window*
    void* m_context = nullptr;                      // SDL_GLContext
    bool m_background = false;
    bool m_vsync = true;
    uint64_t m_freq = 1;
};

} // namespace engine
