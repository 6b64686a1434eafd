// The window a frame loop runs in, as a backend provides it: the events feeding the input
// service, the app lifecycle (focus, background, back button), the real clock, the graphics
// context the renderer draws into, and the platform's services for the world (sound, links).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Audio;
class Input;
class Platform;
class World;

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

class Window {
public:
    virtual ~Window() = default;

    /// Opens the window and makes its graphics context current. Returns false with a message
    /// when that is impossible.
    virtual bool open(const WindowConfig& config, std::string& error) = 0;
    /// Handles every queued event: keys, pointer and pads go to input (positions in drawable
    /// pixels, bottom-left origin); returns false once the user closed the window.
    virtual bool pumpEvents(Input& input, const WindowCallbacks& callbacks) = 0;
    /// Blocks until an event arrives or the timeout passes (used while in the background).
    virtual void waitEvent(int timeoutMs) = 0;
    /// True while the app is in the background: nothing may be drawn then.
    virtual bool inBackground() const = 0;
    /// Drawable size in pixels (high-DPI aware).
    virtual glm::ivec2 drawableSize() const = 0;
    /// Presents the frame.
    virtual void swap() = 0;
    /// Drops the graphics context and makes a fresh one current: what a lost context (a phone's
    /// EGL on pause, a browser's WebGL) leaves the app with. False with a message when no new
    /// context can be made.
    virtual bool recreateContext(std::string& error) = 0;
    /// Queues a focus-lost event, as the desktop sends one (for tests); none where there is no
    /// desktop.
    virtual void queueFocusLoss() {}
    /// Seconds from a monotonic high-resolution clock.
    virtual double seconds() const = 0;
    /// Sleeps about this long (seconds).
    virtual void sleepFor(double seconds) const = 0;
    /// The per-user writable data folder (ends with '/'), or empty when there is none.
    virtual std::string dataFolder() const = 0;

    /// The world's Audio service on the platform's sound device, registered with the world; its
    /// clips are synthesized on workers from now on, beside the window's start, or with `later`
    /// not yet: the synthesis is left to takeSoundJobs() (a build without threads runs the jobs
    /// after its first frame; the clips play silence until they are done). The device opens
    /// with openSoundDevice(), once the window is up; until then sounds start as usual.
    virtual std::unique_ptr<Audio> startSound(World& world, bool later = false) = 0;
    virtual std::vector<std::function<void()>> takeSoundJobs() = 0;
    virtual void openSoundDevice() = 0;
    /// The world's Platform service (links through the system's URL opener, quit, frame rate).
    virtual std::unique_ptr<Platform> makePlatform(World& world) = 0;
};

} // namespace engine
