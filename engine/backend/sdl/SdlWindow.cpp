/*
 * Runs an SDL window with an OpenGL ES 3.0 context, turns SDL's event queue into input and pause
 * calls, and creates the sound and platform services that sit on SDL. A successful open() must
 * come before drawing: it loads the library, starts video and stores the window and context that
 * the later calls share. pumpEvents() drains the queue and keeps the background flag up to date on
 * the way. Sound starts in two steps, startSound() building the mixer and openSoundDevice()
 * opening the device of that same object.
 */
#include "engine/backend/sdl/SdlWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/backend/gl/Gl.h"
#include "engine/backend/sdl/GlLoader.h"
#include "engine/backend/sdl/QuietStderr.h"
#include "engine/backend/sdl/SdlApi.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlPlatform.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine {

namespace {

SDL_Window* win(void* p) { return static_cast<SDL_Window*>(p); }

// Letters, digits and F1 to F12 map by offset, so Key must list each of these runs unbroken and in
// SDL's order: SDLK_c is 2 past SDLK_a and gives Key::A + 2. Key::Count means no mapping, and
// pumpEvents drops such keys.
Key mapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return Key(int(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return Key(int(Key::Num0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_BACKQUOTE: return Key::Backquote;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    default: return Key::Count;
    }
}

} // namespace

SdlWindow::SdlWindow() = default;

// The context goes before the window it was made for. Video is quit here only if open() got far
// enough to store a handle; its earlier failures have quit it themselves.
SdlWindow::~SdlWindow() {
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(win(m_window));
    if (m_window || m_context) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::open(const WindowConfig& config, std::string& error) {
    sdl::waitForPreload(); // the GL driver, loading since main started it
    if (!sdl::load(error)) return false;
    // Hints that must be in place before the window exists.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // one input path: a tap never also acts as a click
    // The same the other way round: a mouse click makes no finger event.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A phone plays upright or turned either way; the window follows the turn (the game reads
    // the drawable size every frame and lays out for it).
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait LandscapeLeft LandscapeRight");
    // Android's back button then arrives as the key SDLK_AC_BACK, which pumpEvents turns into a
    // pause.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    int initResult = 0;
    {
        QuietStderr quiet;
        initResult = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (initResult != 0) {
        error = std::string("cannot initialise SDL video: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to a driver that shows nothing; a window nobody can see
    // would run until killed. An offscreen run asked for by name is fine.
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL returns null when no driver is active, and a string_view must not be built from null.
    const std::string_view chosen = driver ? driver : "";
    if (!std::getenv("SDL_VIDEODRIVER") && (chosen == "offscreen" || chosen == "dummy")) {
        error = "no display found; play without one with --headless (scripted input, see --help), or render "
                "offscreen with SDL_VIDEODRIVER=offscreen";
        // No handle is stored yet, so the destructor would not quit video; each failure before
        // that point undoes its own steps.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // SDL reads these attributes while creating the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    SDL_Window* w = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(1, config.width), std::max(1, config.height), flags);
    if (!w) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_window = w;
    m_context = ctx;
    SDL_GL_MakeCurrent(w, ctx);
    if (!gl::load(error)) return false; // the destructor closes the window and context
    m_vsync = config.vsync;
    // A driver may refuse vsync; the interval is then set to 0 and opening still succeeds.
    if (config.vsync && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    m_freq = SDL_GetPerformanceFrequency();
    m_pads.init();
    return true;
}

// Puts a made-up focus loss in SDL's queue, so the next pumpEvents pauses and releases the input
// through the same branch as a real one. Does nothing without a window.
void SdlWindow::queueFocusLoss() {
    if (!m_window) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(m_window));
    SDL_PushEvent(&e);
}

// The window stays and only the context is replaced, so the GL functions are loaded again and the
// swap interval is applied again from m_vsync. If creation fails, m_context is left null, which
// makeCurrent and the destructor both check for.
bool SdlWindow::recreateContext(std::string& error) {
    if (!m_window) {
        error = "no window";
        return false;
    }
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    m_context = SDL_GL_CreateContext(win(m_window));
    if (!m_context) {
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(win(m_window), static_cast<SDL_GLContext>(m_context));
    if (!gl::load(error)) return false;
    if (m_vsync && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    return true;
}

// Scales window units to drawable pixels and flips y to a bottom-left origin. With an 800x600
// window and a 1600x1200 drawable, (100, 50) becomes (200, 1200 - 100) = (200, 1100).
glm::vec2 SdlWindow::toPixels(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(win(m_window), &ww, &wh);
    glm::ivec2 d = drawableSize();
    float sx = float(d.x) / float(std::max(1, ww)), sy = float(d.y) / float(std::max(1, wh));
    return {x * sx, float(d.y) - y * sy};
}

bool SdlWindow::pumpEvents(Input& input, const WindowCallbacks& cb) {
    bool open = true;
    SDL_Event e;
    // Kept for the finger positions below and refreshed when a size change comes through the
    // queue; mouse positions ask for the size each time in toPixels.
    glm::ivec2 d = drawableSize();
    while (SDL_PollEvent(&e)) {
        const int padsBefore = m_pads.connected();
        if (m_pads.handle(e, input)) {
            // The last pad unplugged pauses the level here, before the frame, as a focus loss
            // does: the pause is then part of a recording (the level would pause anyway).
            if (padsBefore > 0 && m_pads.connected() == 0 && cb.pause) cb.pause();
            continue;
        }
        switch (e.type) {
        // Only the result changes: the events still queued are handled before the function
        // returns.
        case SDL_QUIT: open = false; break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            // On phones SDL blocks right after these: pause first, then stop touching GL.
            if (!m_background && cb.pause) cb.pause();
            m_background = true;
            input.releaseAll();
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND: m_background = false; break;
        case SDL_APP_TERMINATING: open = false; break;
        case SDL_WINDOWEVENT:
            // The window may still be visible, so m_background stays as it is. The releases of
            // held keys may go to another window, hence releaseAll: without it they would stay
            // down.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (cb.pause) cb.pause();
                input.releaseAll();
            } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                // Hidden: a browser tab put in the background.
                if (cb.pause) cb.pause();
                m_background = true;
                input.releaseAll();
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
                m_background = false;
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                d = drawableSize();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            // The back button pauses on its press; neither its press nor its release reaches the
            // input service.
            if (e.key.keysym.sym == SDLK_AC_BACK) {
                if (down && cb.pause) cb.pause();
                break;
            }
            // Holding a key makes SDL repeat the key-down; input gets one down per press.
            if (e.key.repeat) break;
            Key k = mapKey(e.key.keysym.sym);
            if (k != Key::Count) input.keyEvent(k, down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // a touch echoed as a mouse: counted once, as a touch
            // SDL numbers the buttons left 1, middle 2, right 3, while input gets left 0, right 1,
            // middle 2. Further buttons shift down by one, so button 4 becomes 3 and collides with
            // none of these.
            int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                    : e.button.button == SDL_BUTTON_RIGHT  ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                           : int(e.button.button) - 1;
            input.mouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, toPixels(float(e.button.x), float(e.button.y)));
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.mouseMove(toPixels(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates are 0..1 from the top-left and may stray outside: clamp.
            float x = std::clamp(e.tfinger.x, 0.0f, 1.0f), y = std::clamp(e.tfinger.y, 0.0f, 1.0f);
            // Fractions of the window become pixels with y flipped: on a 1000x2000 drawable,
            // (0.25, 0.1) gives (250, 1800).
            glm::vec2 p(x * float(d.x), (1.0f - y) * float(d.y));
            TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Down
                            : e.type == SDL_FINGERUP ? TouchPhase::Up
                                                     : TouchPhase::Move;
            input.touch(int64_t(e.tfinger.fingerId), ph, p);
            break;
        }
        default: break;
        }
    }
    return open;
}

void SdlWindow::waitEvent(int timeoutMs) {
#if defined(__EMSCRIPTEN__)
    // A browser calls the next frame back when there is one; blocking here would only spin.
    (void)timeoutMs;
#else
    // With a null event pointer SDL leaves the event in the queue, so the next pumpEvents still
    // gets it.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
#endif
}

// Each side is at least 1, even without a window, so callers can divide by it.
glm::ivec2 SdlWindow::drawableSize() const {
    int w = 1, h = 1;
    if (m_window) SDL_GL_GetDrawableSize(win(m_window), &w, &h);
    return {std::max(1, w), std::max(1, h)};
}

void SdlWindow::swap() {
    if (m_window) SDL_GL_SwapWindow(win(m_window));
}

void SdlWindow::makeCurrent() {
    if (m_window && m_context) SDL_GL_MakeCurrent(win(m_window), static_cast<SDL_GLContext>(m_context));
}

// m_freq starts at 1 and gets its real value in open(); before that the result is raw ticks, not
// seconds.
double SdlWindow::seconds() const { return double(SDL_GetPerformanceCounter()) / double(m_freq); }

// Cuts to whole milliseconds: 0.0165 s waits 16 ms. Zero and negative times return at once.
void SdlWindow::sleep(double s) {
    if (s > 0) SDL_Delay(Uint32(s * 1000.0));
}

// Static and usable before open(), so it loads the library itself. SDL allocates the path, so it
// is copied and then given back with SDL_free.
std::string SdlWindow::prefPath() {
    std::string error;
    if (!sdl::load(error)) return {};
    char* p = SDL_GetPrefPath("", "lanerunner");
    if (!p) return {};
    std::string out = p;
    SDL_free(p);
    return out;
}

bool SdlWindow::openUrl(const std::string& url) {
#if defined(__EMSCRIPTEN__)
    // A new tab that cannot reach back into the game's page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
    // Means the request was made; what the browser did with it is not known here.
    return true;
#endif
    std::string error;
    return sdl::load(error) && SDL_OpenURL(url.c_str()) == 0;
}

std::string SdlWindow::driverName() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

// Needs a current context; without one glGetString may return null, which becomes an empty string.
std::string SdlWindow::glRenderer() const {
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "";
}

std::unique_ptr<Audio> SdlWindow::startSound(World& world, bool later) {
    SdlAudio::Synthesis sounds = SdlAudio::startSynthesis(SdlAudio::recipesOf(world), later);
    // Taken out before adopt() receives the rest of sounds; takeSoundJobs() then hands these jobs
    // to the caller.
    m_soundJobs = std::move(sounds.later);
    auto audio = std::make_unique<SdlAudio>(world, true);
    audio->adopt(std::move(sounds));
    m_audio = audio.get();
    return audio;
}

// Does nothing until startSound has run. m_audio does not own the mixer, so the owner must still
// hold it at this call.
void SdlWindow::openSoundDevice() {
    if (m_audio) m_audio->openDevice();
}

std::unique_ptr<Platform> SdlWindow::makePlatform(World& world) {
    auto platform = std::make_unique<SdlPlatform>(world);
#if defined(__EMSCRIPTEN__)
    platform->setHasQuit(false); // a browser tab is closed, not quit
#endif
    return platform;
}

} // namespace engine
