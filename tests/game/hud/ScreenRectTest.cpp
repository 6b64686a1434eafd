// Screen-scaled rectangles: CalOnGUI against 2048 x 1536, GUI_Calculate against 2048 x 1024, on the
// screens the game meets (4:3, 16:9 and one whose height factor is not a binary fraction).
#include <gtest/gtest.h>

#include <algorithm>

#include <limits>

#include "engine/core/World.h"
#include "engine/gui/Screen.h"
#include "game/hud/CalOnGUI.h"
#include "game/hud/GUI_Calculate.h"

using engine::Rect;
using game::CalOnGUI;
using game::GUI_Calculate;

namespace {

// Checks how authored positions and sizes become pixel rectangles as the screen changes. The
// fixture registers its own Screen as a service of a World, and size() rewrites that Screen in
// place, so the next call to cal or to GUI_Calculate works with the new dimensions. The tests set
// a screen, ask for rectangles or factors and compare them with numbers written out by hand. Where
// a table calls the code in its own initialiser, size() has to come first, since those rectangles
// are fixed before the loop starts.
class ScreenRects : public ::testing::Test {
protected:
    ScreenRects() { world.setService<engine::Screen>(&screen); }
    void size(int w, int h) { screen = {w, h}; }
    engine::World world;
    engine::Screen screen;
    CalOnGUI cal;
};

// EXPECT rather than ASSERT lets one wrong rectangle report all of its wrong fields; the caller's
// SCOPED_TRACE names the row.
void expectRect(const Rect& got, const Rect& want) {
    // Exact: the layout rule fixes single precision and the order of operations.
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
}

// The x position works out as (x - sx/2) * fx, and y as y * fy less half of the scaled height. At
// 1920 x 1080 fx is 0.9375 and fy 0.703125, so the third row gives 974 * 0.9375 = 913.125 and 540
// - 46.875 = 493.125.
TEST_F(ScreenRects, CentredRectangleKeepsPositionPerAxisAndSizeByWidth) {
    struct Case {
        int w, h;
        float x, y, sx, sy;
        Rect want;
        const char* why;
        // clang-format off
    } cases[] = {
        {2048, 1536, 1024, 768, 100, 50, {974, 743, 100, 50}, "the reference screen keeps the authored scale"},
        {1024, 768, 1024, 768, 100, 50, {487, 371.5f, 50, 25}, "half size: both factors 0.5"},
        {1920, 1080, 1024, 768, 100, 100, {913.125f, 493.125f, 93.75f, 93.75f},
         "sizes follow the width factor, the vertical position the height factor"},
        {1280, 720, 1024, 768, 100, 50, {608.75f, 344.375f, 62.5f, 31.25f}, "16:9 phone"},
        {1280, 800, 1024, 777, 100, 55, {608.75f, 387.49997f, 62.5f, 34.375f},
         "float arithmetic: in double the y would be 387.5"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        size(c.w, c.h);
        expectRect(cal.SetGUI(c.x, c.y, c.sx, c.sy), c.want);
    }
}

// The factors are 1280/2048 = 0.625 and 720/1536 = 0.46875. The left edge is 200 * 0.625 = 125
// with no half width taken off, but y is still centred: 1400 * 0.46875 = 656.25, less half of the
// 25 pixel height, is 643.75.
TEST_F(ScreenRects, LoadingBarExampleOn1280x720) {
    size(1280, 720);
    expectRect(cal.SetGUI_Left(200, 1400, 1600, 40), {125, 643.75f, 1000, 25});
}

TEST_F(ScreenRects, EveryOverloadOnAScreenWhoseFactorsDiffer) {
    size(1920, 1080); // fx = 0.9375, fy = 0.703125
    const float x = 1024, y = 768, sx = 100, sy = 50;
    // Rows that look alike differ in the factor of the half-size offset. The plain centred row
    // takes 23.4375 off 540 and lands at 516.5625; the given-screen one takes off 17.578125 and
    // lands at 522.421875, though both heights are 46.875. The "all by ky" row takes off nothing:
    // 1024 * 0.703125 = 720.
    struct Case {
        Rect got, want;
        const char* why;
    } cases[] = {
        {cal.SetGUI(x, y, sx), {913.125f, 673.125f, 93.75f, 93.75f}, "square: everything by fx"},
        {cal.SetGUI(x, y, sx, true), {684.84375f, 504.84375f, 70.3125f, 70.3125f}, "square with useY: by fy"},
        {cal.SetGUI(x, y, sx, false), {684.84375f, 504.84375f, 70.3125f, 70.3125f}, "the flag's value is ignored"},
        {cal.SetGUI(x, y, sx, sy), {913.125f, 516.5625f, 93.75f, 46.875f}, "centred"},
        {cal.SetGUI_Left(x, y, sx, sy), {960, 516.5625f, 93.75f, 46.875f}, "left edge at x"},
        {cal.SetGUI(x, y, sx, sy, true), {960, 516.5625f, 93.75f, 46.875f}, "nonCenter is SetGUI_Left"},
        {cal.SetGUI(x, y, sx, sy, false, false),
         {913.125f, 522.421875f, 70.3125f, 35.15625f},
         "x offset by fx, size by fy"},
        {cal.SetGUI(x, y, sx, sy, true, true, true), {913.125f, 696.5625f, 93.75f, 46.875f}, "all by fx"},
        {cal.SetGUI(x, y, sx, sy, 1920.0f, 1080.0f), {913.125f, 522.421875f, 93.75f, 46.875f}, "given screen, centred"},
        {cal.SetGUI(x, y, sx, sy, 1920.0f, 1080.0f, true), {720, 540, 70.3125f, 35.15625f}, "given screen, all by ky"},
        {cal.SetGUI(x, y, sx, sy, 1920.0f, 1080.0f, true, true),
         {960, 696.5625f, 93.75f, 46.875f},
         "given screen, left edge, all by kx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectRect(c.got, c.want);
    }
}

TEST_F(ScreenRects, GivenScreenIgnoresTheRealOne) {
    size(800, 600);
    // A given screen of 2048 x 1536 has factors of 1, so only the centring shows: 1024 - 50 = 974
    // and 768 - 25 = 743. With the 800 x 600 screen the width would be 39.0625.
    expectRect(cal.SetGUI(1024, 768, 100, 50, 2048.0f, 1536.0f), {974, 743, 100, 50});
    EXPECT_EQ(cal.SetFactor(1024, 768), glm::vec2(0.5f, 0.5f));
}

TEST_F(ScreenRects, FactorsAreReadOnEveryCall) {
    size(1024, 768);
    EXPECT_EQ(cal.SetFactor(), glm::vec2(0.5f, 0.5f));
    size(1920, 1080);
    EXPECT_EQ(cal.GetFactor(), glm::vec2(0.9375f, 0.703125f));
    // Read straight after GetFactor(), this shows that the call also refreshes the stored pair,
    // which would otherwise still be 0.5.
    EXPECT_EQ(cal.GlobalFactor, glm::vec2(0.9375f, 0.703125f));
    EXPECT_EQ(GUI_Calculate::Factor(), glm::vec2(0.9375f, 1.0546875f));
}

TEST_F(ScreenRects, HudRectanglesAgainstTheWideReference) {
    size(1280, 720); // gx = 0.625, gy = 0.703125: the distance text of the HUD
    const glm::vec2 p{1700, 960}, s{4, 1};
    // The centring offset follows the factor of the position, not that of the size. In the last
    // row x is still (1700 - 2) * 0.625 = 1061.25 although the width is scaled by gy.
    struct Case {
        Rect got, want;
        const char* why;
    } cases[] = {
        {GUI_Calculate::RectWithScreen_Width(p, s), {1061.25f, 599.6875f, 2.5f, 0.625f}, "all by gx"},
        {GUI_Calculate::RectWithScreen_Height(p, s), {1193.90625f, 674.6484375f, 2.8125f, 0.703125f}, "all by gy"},
        {GUI_Calculate::RectWithScrren_WidthAndHeight_SizeMix(p, s),
         {1061.25f, 674.6484375f, 2.5f, 0.703125f},
         "size per axis"},
        {GUI_Calculate::RectWithScrren_WidthAndHeight_SizeWidth(p, s),
         {1061.25f, 674.6484375f, 2.5f, 0.625f},
         "size by gx"},
        {GUI_Calculate::RectWithScrren_WidthAndHeight_Sizeheight(p, s),
         {1061.25f, 674.6484375f, 2.8125f, 0.703125f},
         "size by gy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectRect(c.got, c.want);
    }
}

// The scale is truncated before it is multiplied: at width 1280 the result is 4 * 6 = 24, where 4
// * 6.25 would give 25.
TEST_F(ScreenRects, FontSizeTruncatesTheScaleAndNeverGoesBelowOne) {
    struct Case {
        int w;
        int32_t n, want;
        const char* why;
    } cases[] = {
        {2048, 3, 30, "reference width: 10 per unit"},
        {1280, 4, 24, "gx * 10 = 6.25 truncates to 6"},
        {100, 3, 1, "gx * 10 truncates to 0: at least 1"},
        {2048, 0, 1, "zero size still readable"},
        {2048, -5, 1, "negative size"},
        {2048, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), "saturates, no overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Landscape or square: an upright screen lays the HUD out on the phone turned.
        size(c.w, std::min(c.w, 768));
        EXPECT_EQ(GUI_Calculate::FontSize(c.n), c.want);
    }
}

} // namespace
