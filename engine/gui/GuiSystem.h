// Runs the GUI side of the frame: opens the immediate GUI pass, dispatches retained UI clicks at
// the start of the update phase, and after the onGui hooks lays out and draws screen elements
// and retained widgets into the element draw list.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/gui/DrawList.h"
#include "engine/gui/Gui.h"
#include "engine/gui/Screen.h"

namespace engine {

class Canvas;
class ScreenTexture;
class ScreenText;
class UIButton;
class UIImage;
class UIRect;
class UISlider;
class UIText;

/// Primary pointer state for one frame, bottom-left origin.
struct PointerState {
    bool down = false; ///< went down this frame
    bool held = false;
    bool up = false; ///< went up this frame
    glm::vec2 position{0, 0};
};

class GuiSystem : public WorldSystem {
public:
    /// Registers itself with world.addSystem and as services GuiSystem and Gui (it owns the Gui).
    /// Reads the Screen service when present; otherwise uses its own default 1280 x 720.
    explicit GuiSystem(World& world);
    ~GuiSystem() override;
    GuiSystem(const GuiSystem&) = delete;
    GuiSystem& operator=(const GuiSystem&) = delete;

    void phase(Phase p) override;
    void entityDestroyed(Entity& e) override;

    Gui& gui() { return m_gui; }
    /// The immediate GUI commands of this frame (drawn last, above everything but ads).
    const DrawList& immediateList() const { return m_gui.drawList(); }
    /// Screen elements (by z) followed by retained canvases (by sort order) of this frame.
    const DrawList& elementList() const { return m_elements; }

    /// Centre (pixels from the bottom-left) of a clickable element found by name: a retained
    /// button by entity name, or a shown screen texture by entity name or clickName.
    bool findClickTarget(std::string_view name, glm::vec2& centreBottomLeft);

    /// The retained button that is the topmost tap-taking widget at a point, or null when
    /// something else (a panel, a lock image) takes the tap there or nothing does.
    UIButton* buttonAt(glm::vec2 pointBottomLeft);
    /// True when a retained widget that takes taps (a panel, a lock image, a button) lies at the
    /// point in the last layout: a tap there belongs to the UI, and screen-element buttons under
    /// it must not act on the same release.
    bool uiTakesTapAt(glm::vec2 pointBottomLeft) { return topmostTapTaker(pointBottomLeft) != nullptr; }

    /// Gamepad focus: the d-pad (or the left stick) moves it between the retained buttons and
    /// sliders that a tap could reach (and screen textures marked padButton), south clicks the
    /// focused button, left and right move a focused slider by a tenth of its range, and a ring
    /// is drawn around it. The game turns
    /// it off while the d-pad steers (a running level); it is on by default.
    void setPadNavigation(bool on) { m_padNavigation = on; }
    bool padNavigation() const { return m_padNavigation; }
    /// The button with the gamepad focus, or null (no pad used yet, or it went away).
    UIButton* focusedButton();
    /// The screen texture with the gamepad focus (one marked padButton), or null.
    ScreenTexture* focusedTexture();
    /// True in the frame the pad's south button pressed this focused screen texture; its owner
    /// runs the button's action then, as it does for a tap.
    bool padPressed(const ScreenTexture& t) const;
    /// The screen's main action: when nothing has the focus, the pad's focus goes there rather
    /// than to the top-left button (a crash screen's restart).
    void preferFocus(ScreenTexture& t);

    /// Pointer source; defaults to the Input service when there is one.
    void setPointerSource(PointerState (*source)(World&)) { m_pointerSource = source; }

private:
    void layoutCanvases();
    void dispatchClicks();
    // Something the gamepad focus can rest on: a retained button or a screen texture button.
    struct FocusTarget {
        UIButton* button;
        ScreenTexture* texture;
        UISlider* slider;
        Rect rect; // y up
    };
    void navigateFocus();
    void collectFocusTargets();
    const FocusTarget* focusedTarget();
    const FocusTarget* firstFocusable();
    bool focusable(UIButton& b);
    bool focusable(ScreenTexture& t);
    bool focusable(UISlider& s);
    void drawFocus(float screenWidth, float screenHeight);
    // Draw list for this frame: screen elements by z, then the retained widgets, then the focus.
    void drawElements();
    void collectScreenItems();
    void drawScreenTexture(const ScreenTexture& t, const Rect& screen);
    void drawScreenText(const ScreenText& t, const Rect& screen);
    void drawWidgets(const Screen& s);
    struct Widget;
    void drawWidget(const Widget& wd, const Rect& screen, const Rect& area, float scale);
    Entity* topmostTapTaker(glm::vec2 point);
    Screen currentScreen() const;

    World& m_world;
    Gui m_gui;
    DrawList m_elements;
    Screen m_defaultScreen;
    PointerState (*m_pointerSource)(World&) = nullptr;
    Ref<UIButton> m_pressedButton;
    Ref<UIButton> m_focused;
    Ref<ScreenTexture> m_focusedTexture;
    Ref<UISlider> m_focusedSlider;
    Ref<ScreenTexture> m_padPressed; // pressed by south this frame
    Ref<ScreenTexture> m_preferred;
    std::vector<FocusTarget> m_targets;
    bool m_padNavigation = true;
    bool m_padInUse = false; // a pad has moved or pressed the focus
    Ref<UISlider> m_dragSlider;
    // Scratch lists kept between frames so steady frames do not allocate.
    struct Item {
        float z;
        uint64_t order;
        int kind;
        Component* c;
    };
    std::vector<Item> m_items;
    std::vector<Canvas*> m_canvases;
    /// A laid-out widget entity and its first running component of each widget kind, as found
    /// by the layout. The components are only for drawElements, which runs right after a layout
    /// with nothing in between; hit tests and clicks look them up again when they run.
    struct Widget {
        Entity* entity; ///< null marks the end of a canvas
        UIRect* rect;
        UIImage* image;
        UIButton* button;
        UISlider* slider;
        UIText* text;
    };
    // Laid-out widgets of every canvas in draw order.
    std::vector<Widget> m_hitOrder;
};

} // namespace engine
