// The immediate GUI, for onGui hooks: rectangles in pixels from the top-left, y down. Nested
// groups make positions relative to the group and clip to it. Commands go to a draw list that
// is emptied at the start of each frame and drawn above the scene in call order.
#pragma once
#include <string_view>
#include <vector>

#include "engine/gui/DrawList.h"

namespace engine {

/// Default look of labels: readable white text, centred.
struct GuiStyle {
    float fontSize = 18;
    Color color{1, 1, 1, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
};

class Gui {
public:
    /// Owned and registered as the world's Gui service by the GuiSystem, which opens and closes
    /// each frame's pass.
    Gui();
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    /// Draws a texture stretched over the rectangle (an empty texture draws nothing).
    void drawTexture(const Rect& r, TextureRef texture);
    /// Draws the default box.
    void box(const Rect& r);
    /// Draws a label in the default style.
    void label(const Rect& r, std::string_view text);
    /// Draws a label in a given style.
    void label(const Rect& r, std::string_view text, const GuiStyle& style);
    /// Opens a clipping group: later rectangles are relative to r's top-left and clipped to r.
    void beginGroup(const Rect& r);
    /// Closes the innermost group (an unmatched call is reported and ignored).
    void endGroup();

    /// Default label style (the game may tune it once).
    GuiStyle& style() { return m_style; }
    /// This frame's commands.
    const DrawList& drawList() const { return m_list; }

    /// Called by the GuiSystem at the start of a frame: empties the list (keeps capacity).
    void beginFrame(float screenWidth, float screenHeight);
    /// Called after the onGui hooks: closes groups left open (reported once).
    void endFrame();

private:
    struct Group {
        float originX, originY;
        Rect clip;
    };
    Rect toAbsolute(const Rect& r) const;
    void addCommand(DrawCommand& c, std::string_view text = {});

    DrawList m_list;
    GuiStyle m_style;
    std::vector<Group> m_groups;
    Rect m_screen{0, 0, 1280, 720};
    bool m_reportedUnbalanced = false;
};

} // namespace engine
