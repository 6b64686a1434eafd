// Input scripts: events land on their frame, and every bad line is one clear message.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

using namespace engine;

// Each pass feeds one frame's events and then begins that frame, so the edge queries can be
// checked against the frame number alone. Clicks and calls are not checked through Input here;
// they are read back from the script by frame.
TEST(InputScript, EventsFeedTheirFrame) {
    // The lines mix what the parser has to put up with: a comment line, a trailing comment, a CRLF
    // ending, leading spaces, a blank line, and frame 2 listed after frame 7.
    InputScript s = InputScript::parse("# warm-up\n"
                                       "3 key down space\r\n"
                                       "  4 key up space   # let go\n"
                                       "\n"
                                       "5 pointer down 100 200\n"
                                       "6 pointer move 150.5 -20\n"
                                       "7 pointer up\n"
                                       "2 click Play Button\n"
                                       "2 call GameController.pause\n"
                                       "2 click Levels/Level 2\n",
                                       "t.txt");
    // Three clicks and calls on frame 2 plus one event on each of frames 3 to 7; the comment and
    // blank lines add nothing.
    EXPECT_EQ(s.eventCount(), 8u);
    // The highest frame, not the frame of the last line, which is 2.
    EXPECT_EQ(s.lastFrame(), 7);
    Input in;
    for (int64_t f = 1; f <= 7; ++f) {
        // Events go in before beginFrame, which makes them visible as this frame's edges. With the
        // two calls swapped, the checks below would see each event one frame late.
        s.apply(f, in);
        in.beginFrame();
        SCOPED_TRACE("frame " + std::to_string(f));
        // True on frame 3 alone: the down edge must be gone on frame 4, when the release arrives.
        EXPECT_EQ(in.getKeyDown(Key::Space), f == 3);
        EXPECT_EQ(in.getKeyUp(Key::Space), f == 4);
        EXPECT_EQ(in.pointerDown(), f == 5);
        EXPECT_EQ(in.pointerUp(), f == 7);
    }
    // "pointer up" carries no coordinates, so the position stays where the move on frame 6 left
    // it. Fractions and negative coordinates come through unchanged.
    EXPECT_EQ(in.pointerPosition(), glm::vec2(150.5f, -20));
    // Clicks of one frame come back in file order, and a name runs to the end of the line, so
    // spaces and slashes belong to it.
    auto clicks = s.clicksAt(2);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].name, "Play Button");
    EXPECT_EQ(clicks[1].name, "Levels/Level 2");
    ASSERT_EQ(s.callsAt(2).size(), 1u);
    EXPECT_EQ(s.callsAt(2)[0].component, "GameController");
    EXPECT_EQ(s.callsAt(2)[0].operation, "pause");
    EXPECT_TRUE(s.clicksAt(3).empty());
    EXPECT_TRUE(s.callsAt(1).empty());
}

// Button names are matched without regard to case: SOUTH on frame 1 and south on frame 2 are one
// button, pressed and then released.
TEST(InputScript, PadButtonsAndStickFeedTheirFrame) {
    InputScript s = InputScript::parse("1 pad button SOUTH down\n"
                                       "2 pad button south up\n"
                                       "2 pad button dpleft down\n"
                                       "3 pad stick -1 0.25\n"
                                       "4 pad stick 0 0\n",
                                       "p.txt");
    EXPECT_EQ(s.eventCount(), 5u);
    Input in;
    for (int64_t f = 1; f <= 4; ++f) {
        s.apply(f, in);
        in.beginFrame();
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(in.getPadButtonDown(PadButton::South), f == 1);
        EXPECT_EQ(in.getPadButtonUp(PadButton::South), f == 2);
        // Nothing in the script releases dpleft, so it stays held from frame 2 to the end.
        EXPECT_EQ(in.getPadButton(PadButton::DpadLeft), f >= 2);
        // A full push to x = -1 counts as a Left press as well as a stick position; y = 0.25 does
        // not stop that.
        EXPECT_EQ(in.getStickDown(StickDirection::Left), f == 3);
        EXPECT_EQ(in.getStick(StickDirection::Left), f == 3);
        // Frames 1 to 3 each bring a new press: south, dpleft, then the stick to the left. On
        // frame 4 the stick only returns to the centre, and dpleft, still held, is not a new
        // press.
        EXPECT_EQ(in.anyKeyDown(), f != 4);
    }
    EXPECT_EQ(in.padStick(), glm::vec2(0));
}

TEST(InputScript, BadLinesNameFileLineAndProblem) {
    using namespace std::string_literals;
    // The text is a std::string because one row holds a NUL byte. Built from a plain literal it
    // would end at that byte, hence the s suffix on that row.
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"1 key down space\nx key down a\n", "s.txt:2: error: expected a frame number, found 'x'"},
        {"-5 key down a", "s.txt:1: error: frame number '-5' is below 1 (the first frame is 1)"},
        {"0 key down a", "s.txt:1: error: frame number '0' is below 1 (the first frame is 1)"},
        {"99999999999999999999999 key down a",
         "s.txt:1: error: frame number '99999999999999999999999' is out of range"},
        {"2000000000 key down a", "s.txt:1: error: frame number '2000000000' is beyond 1000000000"},
        {"1.5 key down a", "s.txt:1: error: expected a frame number, found '1.5'"},
        {"1", "s.txt:1: error: missing verb after the frame number"},
        {"1 jump", "s.txt:1: error: unknown verb 'jump' (expected key, pointer, pad, click, call, dt or pause)"},
        {"1 key press a", "s.txt:1: error: expected 'down' or 'up' after 'key', found 'press'"},
        {"1 key down", "s.txt:1: error: missing key name"},
        {"1 key down hyperspace", "s.txt:1: error: unknown key 'hyperspace'"},
        {"1 key down a b", "s.txt:1: error: unexpected 'b' at the end of the line"},
        {"1 pointer down 10", "s.txt:1: error: missing y"},
        {"1 pointer down 10 nan", "s.txt:1: error: expected a number for y, found 'nan'"},
        {"1 pointer down 1e300 5", "s.txt:1: error: x '1e300' is out of range (at most 1000000 pixels)"},
        {"1 pointer up 4 5", "s.txt:1: error: unexpected '4' at the end of the line"},
        {"1 pointer tap", "s.txt:1: error: expected 'down', 'move' or 'up' after 'pointer', found 'tap'"},
        {"1 pad", "s.txt:1: error: missing 'button' or 'stick' after 'pad'"},
        {"1 pad trigger 1", "s.txt:1: error: expected 'button' or 'stick' after 'pad', found 'trigger'"},
        {"1 pad button", "s.txt:1: error: missing pad button name"},
        {"1 pad button x down",
         "s.txt:1: error: unknown pad button 'x' (expected south, east, west, north, start, back, dpup, dpdown, "
         "dpleft or dpright)"},
        {"1 pad button south", "s.txt:1: error: missing 'down' or 'up' after the pad button"},
        {"1 pad button south press", "s.txt:1: error: expected 'down' or 'up' after the pad button, found 'press'"},
        {"1 pad button south down now", "s.txt:1: error: unexpected 'now' at the end of the line"},
        {"1 pad stick 0.5", "s.txt:1: error: missing y"},
        {"1 pad stick 1.5 0", "s.txt:1: error: stick x '1.5' is out of range (-1 to 1)"},
        {"1 pad stick 0 -1.01", "s.txt:1: error: stick y '-1.01' is out of range (-1 to 1)"},
        {"1 pad stick nan 0", "s.txt:1: error: expected a number for x, found 'nan'"},
        {"1 pad stick 0 0 0", "s.txt:1: error: unexpected '0' at the end of the line"},
        {"1 click   ", "s.txt:1: error: missing element name after 'click'"},
        {"1 call Pause", "s.txt:1: error: expected COMPONENT.OPERATION after 'call', found 'Pause'"},
        {"1 call A.b.c", "s.txt:1: error: expected COMPONENT.OPERATION after 'call', found 'A.b.c'"},
        {"1 dt", "s.txt:1: error: missing seconds after 'dt'"},
        {"1 dt fast", "s.txt:1: error: expected seconds after 'dt', found 'fast'"},
        {"1 dt inf", "s.txt:1: error: expected seconds after 'dt', found 'inf'"},
        {"1 dt 0", "s.txt:1: error: dt '0' is out of range (1e-06 to 1 second)"},
        {"1 dt -0.01", "s.txt:1: error: dt '-0.01' is out of range (1e-06 to 1 second)"},
        {"1 dt 2", "s.txt:1: error: dt '2' is out of range (1e-06 to 1 second)"},
        {"1 dt 1e-300", "s.txt:1: error: dt '1e-300' is out of range (1e-06 to 1 second)"},
        {"1 dt 0.01 0.02", "s.txt:1: error: unexpected '0.02' at the end of the line"},
        {"1 pause now", "s.txt:1: error: unexpected 'now' at the end of the line"},
        {"3 dt 0.01\n1 key down a\n3 dt 0.02", "s.txt:3: error: a second dt for frame 3"},
        {"1 key down a\n\x7f\x45LF\x02\x01",
         "s.txt:2: error: control character \\x7f in the line (not a text script?)"},
        {"1 key\0 down a"s, "s.txt:1: error: control character \\x00 in the line (not a text script?)"},
        {"1 \xff\xfe",
         "s.txt:1: error: unknown verb '\\xff\\xfe' (expected key, pointer, pad, click, call, dt or pause)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            InputScript::parse(c.text, "s.txt");
            // Reached only when parse accepts the bad text. The failure is non-fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const InputScriptError& e) {
            // Wrapped in std::string so that the characters are compared, not two pointers.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    try {
        // The long line has no valid frame number either; the expected message shows that the
        // length is checked first.
        InputScript::parse("1 key down a\n" + std::string(5000, 'x'), "s.txt");
        ADD_FAILURE() << "accepted a huge line";
    } catch (const InputScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "s.txt:2: error: line is longer than 4096 characters");
    }
    // An unreadable file gives the same exception type as a bad line, so one catch covers both.
    EXPECT_THROW(InputScript::load("no/such/script.txt"), InputScriptError);
}

TEST(InputScript, RandomBytesGiveAnErrorOrAScriptNeverACrash) {
    // A fixed seed, and plain remainders instead of library distributions, give the same texts on
    // every run and platform, so a failure can be repeated.
    std::mt19937 rng(7);
    // Fragments of valid syntax let some texts get past the frame number and verb, where purely
    // random bytes would nearly always stop.
    const std::string pieces[] = {"1 ", "key ", "down ", "up ", "pointer ",     "click ", "call ", "a",     ".",   "#",
                                  "\n", "-",    "9",     "e",   "99999999999 ", "\t",     "\r",    "move ", "x.y", " "};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // 0 to 19 pieces, so the empty text is tried too.
        int n = int(rng() % 20);
        for (int k = 0; k < n; ++k) {
            // About one piece in four is a raw byte, NUL and values above 127 included.
            if (rng() % 4 == 0)
                text.push_back(char(rng() % 256));
            else
                text += pieces[rng() % std::size(pieces)];
        }
        try {
            InputScript s = InputScript::parse(text, "f.txt");
            Input in;
            // Starts at 0, one below the first valid frame, to show that apply copes with it. The
            // cap of 20 is needed because joined "9" pieces can form a frame number in the
            // hundreds of millions.
            for (int64_t f = 0; f <= s.lastFrame() && f < 20; ++f) s.apply(f, in);
        } catch (const InputScriptError& e) {
            // rfind with position 0 can match only at the start, so this is a prefix test: every
            // error must name the file first. An exception of another type is not caught here and
            // fails the test.
            EXPECT_EQ(std::string(e.what()).rfind("f.txt:", 0), 0u);
        }
    }
}
