// A recorded session replays as an input script: what the game reads each frame is the same, and
// recorded time steps come back to the bit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"

using namespace engine;

namespace {

struct Seen {
    bool aDown, aHeld, aUp, wHeld, pDown, pHeld, pUp;
    glm::vec2 pos;
    bool operator==(const Seen&) const = default;
};

Seen seen(const Input& in) {
    return {in.getKeyDown(Key::A), in.getKey(Key::A), in.getKeyUp(Key::A), in.getKey(Key::W),
            in.pointerDown(),      in.pointerHeld(),  in.pointerUp(),      in.pointerPosition()};
}

} // namespace

TEST(InputRecorder, ARecordedSessionReplaysFrameByFrame) {
    int64_t frame = 1;
    InputRecorder rec([&] { return frame; });
    Input live;
    live.setRecorder(&rec);
    // What a window feeds over ten frames: keys, a mouse drag, a tap and release in one frame, a
    // touch swipe with a second finger that is not the pointer, and a focus loss with keys held.
    // clang-format off
    const std::vector<std::function<void()>> frames = {
        [&] { live.keyEvent(Key::A, true); live.mouseMove({5, 5}); },
        [&] { live.keyEvent(Key::A, false); live.mouseButton(0, true, {100, 200}); },
        [&] { live.mouseMove({140.25f, 190}); live.mouseButton(1, true, {140, 190}); },
        [&] { live.mouseButton(0, false, {160.5f, 180}); },
        [&] { live.mouseButton(0, true, {10, 10}); live.mouseButton(0, false, {10, 10}); },
        [&] { live.touch(7, TouchPhase::Down, {300, 300}); live.touch(8, TouchPhase::Down, {50, 50}); },
        [&] { live.touch(8, TouchPhase::Move, {60, 60}); live.touch(7, TouchPhase::Move, {300, 420}); },
        [&] { live.touch(7, TouchPhase::Up, {301, 430}); live.keyEvent(Key::W, true); live.keyEvent(Key::A, true); },
        [&] { live.releaseAll(); },
        [&] {},
    };
    // clang-format on
    std::vector<Seen> expected;
    for (const auto& feed : frames) {
        feed();
        rec.step(1.0 / 60.0 + double(frame) * 1e-7);
        live.beginFrame();
        expected.push_back(seen(live));
        ++frame;
    }

    const InputScript script = InputScript::parse(rec.text("# recorded\n"), "rec.txt");
    Input replay;
    for (int64_t f = 1; f <= int64_t(frames.size()); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        script.apply(f, replay);
        replay.beginFrame();
        EXPECT_TRUE(seen(replay) == expected[size_t(f - 1)]);
        EXPECT_EQ(script.stepAt(f, 0), 1.0 / 60.0 + double(f) * 1e-7);
    }
    EXPECT_EQ(script.stepAt(99, 0.5), 0.5);
}

TEST(InputRecorder, WritesOnlyFramesUpToTheCut) {
    int64_t frame = 1;
    InputRecorder rec([&] { return frame; });
    rec.key(Key::S, true);
    frame = 5;
    rec.key(Key::S, false);
    rec.call("gameplay", "pause");
    const std::string all = rec.text("# h"), cut = rec.text("# h", 4);
    EXPECT_EQ(all, "# h\n1 key down s\n5 key up s\n5 call gameplay.pause\n");
    EXPECT_EQ(cut, "# h\n1 key down s\n");
}
