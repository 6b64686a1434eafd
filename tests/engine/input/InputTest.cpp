// Input latching: one state per frame, short presses seen as down and held, the primary pointer.
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using namespace engine;

// Raw key, mouse, touch and pad events go into an Input, beginFrame turns what has arrived into
// one frame's state, and the queries are then read against it. Order matters: events are sent
// first, then beginFrame, then the checks. A press and release that arrive together are spread
// over two frames, down and held first and up next, so a quick tap is not lost. Mouse button 0 and
// the first finger drive one primary pointer, which is checked alongside the queries for single
// buttons.
TEST(Input, KeyPressedAndReleasedBetweenFramesIsDownAndHeldThenUp) {
    Input in;
    in.keyEvent(Key::Space, true);
    in.keyEvent(Key::Space, false);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyDown(Key::Space));
    EXPECT_TRUE(in.getKey(Key::Space));
    EXPECT_FALSE(in.getKeyUp(Key::Space));
    EXPECT_TRUE(in.anyKeyDown());
    // No new event comes before this call: the release was sent together with the press and is
    // carried over, so this frame reports it as the up edge.
    in.beginFrame();
    EXPECT_FALSE(in.getKeyDown(Key::Space));
    EXPECT_FALSE(in.getKey(Key::Space));
    EXPECT_TRUE(in.getKeyUp(Key::Space));
    in.beginFrame();
    EXPECT_FALSE(in.getKeyUp(Key::Space));
}

TEST(Input, HeldKeyGoesDownOnceAndStaysHeld) {
    Input in;
    in.keyEvent(Key::Left, true);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyDown(Key::Left));
    // Repeated presses of a key already held must not make a new down edge, neither for the key
    // nor for anyKeyDown, which stays false while keys are merely held.
    for (int i = 0; i < 3; ++i) {
        in.keyEvent(Key::Left, true); // key repeat from the platform
        in.beginFrame();
        EXPECT_FALSE(in.getKeyDown(Key::Left));
        EXPECT_TRUE(in.getKey(Key::Left));
        EXPECT_FALSE(in.anyKeyDown());
    }
    in.keyEvent(Key::Left, false);
    in.beginFrame();
    EXPECT_TRUE(in.getKeyUp(Key::Left));
    EXPECT_FALSE(in.getKey(Key::Left));
}

TEST(Input, MouseIsThePrimaryPointerAndItsPositionStaysAfterRelease) {
    Input in;
    // The press carries its own position, (100, 50). pointerDownPosition must still return it at
    // the end, after the move to (120, 60) and the release at (130, 70).
    in.mouseButton(0, true, {100, 50});
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_TRUE(in.anyKeyDown());
    EXPECT_TRUE(in.getMouseButtonDown(0));
    in.mouseMove({120, 60});
    in.beginFrame();
    EXPECT_FALSE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), glm::vec2(120, 60));
    in.mouseButton(0, false, {130, 70});
    in.beginFrame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
    in.beginFrame();
    EXPECT_FALSE(in.pointerUp());
    EXPECT_EQ(in.pointerPosition(), glm::vec2(130, 70));
    EXPECT_EQ(in.pointerDownPosition(), glm::vec2(100, 50));
    // Other buttons count for anyKeyDown but are not the pointer.
    in.mouseButton(1, true, {0, 0});
    in.beginFrame();
    EXPECT_TRUE(in.anyKeyDown());
    EXPECT_TRUE(in.getMouseButton(1));
    EXPECT_FALSE(in.pointerDown());
    // A button that had no event reads as not held.
    EXPECT_FALSE(in.getMouseButton(7));
}

TEST(Input, TapBetweenFramesIsSeenThenReleased) {
    Input in;
    // The finger's whole contact fits in one batch. Code that looks at the pointer once a frame
    // still sees the tap, and the up edge follows a frame later without a new event.
    in.touch(5, TouchPhase::Down, {10, 20});
    in.touch(5, TouchPhase::Up, {10, 20});
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerUp());
    in.beginFrame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerHeld());
}

TEST(Input, TouchEchoedAsMouseCountsOnce) {
    Input in;
    // Touch and mouse echo share a batch, for press and release alike. The pointer gives one down
    // and one up, and the echo's release must not raise a second up in the third frame.
    in.touch(1, TouchPhase::Down, {10, 20});
    in.mouseButton(0, true, {10, 20});
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    in.touch(1, TouchPhase::Up, {12, 22});
    in.mouseButton(0, false, {12, 22});
    in.beginFrame();
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.pointerDown());
    in.beginFrame();
    EXPECT_FALSE(in.pointerUp());

    // The echo may trail by a frame: it still must not act on the pointer.
    in.touch(2, TouchPhase::Down, {30, 40});
    in.beginFrame();
    EXPECT_TRUE(in.pointerDown());
    // The echoed press comes a frame after the finger's, together with the finger's lift. Taken as
    // a real mouse press, it would show a new pointer down here instead of just the up.
    in.mouseButton(0, true, {30, 40});
    in.touch(2, TouchPhase::Up, {30, 40});
    in.beginFrame();
    EXPECT_FALSE(in.pointerDown());
    EXPECT_TRUE(in.pointerUp());
}

TEST(Input, FirstFingerStaysPrimaryUntilItLifts) {
    Input in;
    in.touch(1, TouchPhase::Down, {10, 10});
    in.beginFrame();
    // The second finger lands and moves while the first is held. It counts for anyKeyDown, yet the
    // pointer stays at (10, 10) rather than jumping to (510, 510).
    in.touch(2, TouchPhase::Down, {500, 500});
    in.touch(2, TouchPhase::Move, {510, 510});
    in.beginFrame();
    EXPECT_TRUE(in.anyKeyDown()) << "a second finger is still a touch going down";
    EXPECT_FALSE(in.pointerDown());
    EXPECT_EQ(in.pointerPosition(), glm::vec2(10, 10));
    // Lifting the other finger must not end the hold; only finger 1, which started it, raises
    // pointerUp.
    in.touch(2, TouchPhase::Up, {510, 510});
    in.beginFrame();
    EXPECT_FALSE(in.pointerUp());
    EXPECT_TRUE(in.pointerHeld());
    in.touch(1, TouchPhase::Up, {11, 11});
    in.beginFrame();
    EXPECT_TRUE(in.pointerUp());
}

TEST(Input, ReleaseAllLiftsEverythingHeld) {
    Input in;
    in.keyEvent(Key::A, true);
    in.mouseButton(0, true, {1, 1});
    in.beginFrame();
    // The lift goes through the same frame step as ordinary events: key and pointer get their up
    // edge after the next beginFrame, so code waiting for a release still sees one.
    in.releaseAll();
    in.beginFrame();
    EXPECT_TRUE(in.getKeyUp(Key::A));
    EXPECT_TRUE(in.pointerUp());
    EXPECT_FALSE(in.getKey(Key::A));
    EXPECT_FALSE(in.pointerHeld());
}

// Edges of every kind of button hold for exactly one frame, however the buttons go up (their own
// event, a release-all, the last pad leaving), with other buttons pressed in the frames between.
TEST(Input, EdgesOfEveryKindLastOneFrame) {
    // One frame's answers by index: 0 a key, 1 a mouse button, 2 a pad button, 3 a stick
    // direction, so that one loop can check them alike.
    struct Snapshot {
        bool down[4], held[4], up[4];
    };
    auto read = [](const Input& in) {
        Snapshot s{};
        const bool down[4] = {in.getKeyDown(Key::D), in.getMouseButtonDown(1), in.getPadButtonDown(PadButton::South),
                              in.getStickDown(StickDirection::Right)};
        const bool held[4] = {in.getKey(Key::D), in.getMouseButton(1), in.getPadButton(PadButton::South),
                              in.getStick(StickDirection::Right)};
        // No up edge is read for the stick direction; the false only fills slot 3, and expectAll
        // leaves that slot out of its up check.
        const bool up[4] = {in.getKeyUp(Key::D), in.getMouseButtonUp(1), in.getPadButtonUp(PadButton::South), false};
        for (int i = 0; i < 4; ++i) {
            s.down[i] = down[i];
            s.held[i] = held[i];
            s.up[i] = up[i];
        }
        return s;
    };
    auto expectAll = [&](const Input& in, bool down, bool held, bool up, const char* when) {
        SCOPED_TRACE(when);
        const Snapshot s = read(in);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(s.down[i], down) << i;
            EXPECT_EQ(s.held[i], held) << i;
            if (i < 3) EXPECT_EQ(s.up[i], up) << i;
        }
    };
    enum class Lift { Events, ReleaseAll, PadLeaves };
    // Each way of lifting starts from a fresh Input, so buttons still held at the end of one pass
    // cannot affect the next.
    for (Lift lift : {Lift::Events, Lift::ReleaseAll, Lift::PadLeaves}) {
        SCOPED_TRACE(int(lift));
        Input in;
        in.padConnection(true);
        in.keyEvent(Key::D, true);
        in.mouseButton(1, true, {5, 5});
        in.padButton(PadButton::South, true);
        in.padStickMove({1, 0});
        in.beginFrame();
        expectAll(in, true, true, false, "pressed");
        in.keyEvent(Key::A, true); // another key's edge in between
        in.beginFrame();
        expectAll(in, false, true, false, "held");
        EXPECT_TRUE(in.getKeyDown(Key::A));
        if (lift == Lift::Events) {
            in.keyEvent(Key::D, false);
            in.mouseButton(1, false, {5, 5});
            in.padButton(PadButton::South, false);
            in.padStickMove({0, 0});
        } else if (lift == Lift::ReleaseAll) {
            in.releaseAll();
        } else {
            // The pad leaving lifts what was held on the pad, so the key and the mouse button need
            // their own releases to go up in the same frame.
            in.keyEvent(Key::D, false);
            in.mouseButton(1, false, {5, 5});
            in.padConnection(false);
        }
        in.beginFrame();
        expectAll(in, false, false, true, "released");
        // In the Events and PadLeaves passes A was never released, so its down edge must end by
        // itself while the key stays held.
        EXPECT_FALSE(in.getKeyDown(Key::A));
        in.beginFrame();
        expectAll(in, false, false, false, "a frame later");
        // A press and release in one batch: down and held now, up in the next frame, then nothing.
        in.padConnection(true);
        in.padButton(PadButton::South, true);
        in.padButton(PadButton::South, false);
        in.beginFrame();
        EXPECT_TRUE(in.getPadButtonDown(PadButton::South));
        EXPECT_TRUE(in.getPadButton(PadButton::South));
        in.beginFrame();
        EXPECT_TRUE(in.getPadButtonUp(PadButton::South));
        EXPECT_FALSE(in.getPadButton(PadButton::South));
        in.beginFrame();
        EXPECT_FALSE(in.getPadButtonUp(PadButton::South));
    }
}

TEST(Input, KeyNamesRoundTrip) {
    // Every value below Count must survive the trip to its name and back, which also means no two
    // keys share a name. Count doubles as the answer for a name that matches nothing.
    for (int i = 0; i < int(Key::Count); ++i) EXPECT_EQ(keyFromName(keyName(Key(i))), Key(i)) << keyName(Key(i));
    EXPECT_EQ(keyFromName("SPACE"), Key::Space);
    EXPECT_EQ(keyFromName("7"), Key::Num7);
    EXPECT_EQ(keyFromName("nope"), Key::Count);
    EXPECT_EQ(keyFromName(""), Key::Count);
}
