// Platform calls: quit after the current frame, the target frame rate, and opening a link with
// the system's URL opener (never a shell). Only well-formed http(s) addresses are opened.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class World;

/// True for an http:// or https:// address of printable ASCII without spaces, with a host,
/// at most 2048 characters.
bool isSafeLink(std::string_view url);

class Platform {
public:
    /// Registers itself as the world's Platform service.
    explicit Platform(World& world);
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    /// Ends the application after the current frame.
    void requestQuit() { m_quit = true; }
    bool quitRequested() const { return m_quit; }
    /// Whether apps offer a quit of their own here (a browser tab is closed, not quit): the
    /// menu hides its quit button where they do not.
    void setHasQuit(bool has) { m_hasQuit = has; }
    bool hasQuit() const { return m_hasQuit; }

    /// Target frame rate; 0 or less means the platform default.
    void setTargetFrameRate(int fps) { m_targetFrameRate = fps; }
    int targetFrameRate() const { return m_targetFrameRate; }

    /// Marks the current frame as one of a loading screen: a window may step it without showing
    /// it (the loading screen is presented at most once per display refresh). The mark holds for
    /// one frame; the frame loop reads and clears it after the world's step.
    void markLoadingFrame() { m_loadingFrame = true; }
    bool takeLoadingFrame() {
        const bool was = m_loadingFrame;
        m_loadingFrame = false;
        return was;
    }

    /// Opens a safe link (records "link URL"); refuses and reports anything else.
    /// Runs the before-open hook first (the game pauses a running level there).
    bool openURL(std::string_view url);
    /// Hook run before a link is opened.
    void setBeforeOpenLink(std::function<void()> hook) { m_beforeOpenLink = std::move(hook); }
    /// Number of links opened and refused (tests).
    int linksOpened() const { return m_opened; }
    int linksRefused() const { return m_refused; }
    const std::string& lastLink() const { return m_lastLink; }

protected:
    /// Hands a checked address to the system's opener; headless opens nothing.
    virtual void launch(const std::string& url) { (void)url; }
    World& world() const { return m_world; }

private:
    World& m_world;
    bool m_quit = false;
    bool m_hasQuit = true;
    int m_targetFrameRate = 0;
    bool m_loadingFrame = false;
    std::function<void()> m_beforeOpenLink;
    int m_opened = 0;
    int m_refused = 0;
    std::string m_lastLink;
};

} // namespace engine
