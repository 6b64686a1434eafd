// Clip recipes: the documented JSON shape, and one clear line for each kind of bad input.
#include <gtest/gtest.h>

#include "engine/animation/ClipData.h"
#include "engine/content/AssetParsers.h"
#include "engine/core/Assets.h"

using namespace engine;

namespace {

// Runs JSON clip recipes through the parser registered for AssetKind::Clip and checks either the
// resulting ClipData or the exact error text. Each call of parse gets a fresh Assets and the same
// context, a file name and the pointer "/clips/Run", which the expected error messages begin with.
// A ContentError passes straight through parse, so the bad-input test can catch it and compare the
// wording.
std::shared_ptr<const ClipData> parse(const std::string& text) {
    AssetParser p = findAssetParser(AssetKind::Clip);
    EXPECT_NE(p, nullptr);
    Assets assets;
    AssetParseContext ctx{"assets/player.json", "/clips/Run", &assets};
    return std::static_pointer_cast<const ClipData>(p(nlohmann::ordered_json::parse(text), ctx));
}

} // namespace

TEST(ClipAssets, ParsesLengthLoopAndTracks) {
    auto c = parse(R"({"length": 0.66, "loop": true, "tracks": [
        {"path": "Hips/LegL", "rotation": [[0, [30, 0, 0]], [0.33, [-30, 0, 0]], [0.66, [30, 0, 0]]],
         "position": [[0, [0, 1, 0]]]}]})");
    // The recipe holds no name, so "Run" can only come from the context, where it is the last part
    // of the pointer.
    EXPECT_EQ(c->name, "Run");
    EXPECT_FLOAT_EQ(c->length, 0.66f);
    EXPECT_TRUE(c->loop);
    // One recipe entry with two properties becomes two tracks, one per property. The count is an
    // ASSERT because the lines below index both tracks.
    ASSERT_EQ(c->tracks.size(), 2u);
    EXPECT_EQ(c->tracks[0].path, "Hips/LegL");
    EXPECT_EQ(c->tracks[0].property, ClipProperty::Rotation);
    EXPECT_EQ(c->tracks[0].keys.size(), 3u);
    // Rotation tracks keep one quaternion for each key, beside the Euler keys themselves.
    EXPECT_EQ(c->tracks[0].rotations.size(), 3u);
    EXPECT_EQ(c->tracks[1].property, ClipProperty::Position);
    // The position has a single key at time 0, so sampling at 0.5 must give that key's value.
    EXPECT_EQ(sampleVector(c->tracks[1], 0.5f), glm::vec3(0, 1, 0));
    EXPECT_FALSE(parse(R"({"length": 1})")->loop);
}

TEST(ClipAssets, BadRecipesNameThePointerAndTheProblem) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message in the table is appended directly to this prefix. A fault in the clip as a
    // whole therefore starts with ": ", while one deeper down starts with the rest of its pointer:
    // "/tracks/0/scale/1/0" is the time of the second scale key.
    const std::string at = "assets/player.json: error: /clips/Run";
    // Several limits can apply to one value, and the text shows which one answers. A length of 0
    // meets the rule of at most 3600 seconds, but 1e308 is already refused by the wider limit of
    // 1000000 on the number's size.
    const Case cases[] = {
        {R"([])", ": expected a clip object, found array"},
        {R"({"loop": true})", "/length: expected the clip length in seconds, found nothing"},
        {R"({"length": 0})", "/length: expected a length above 0 and at most 3600 seconds, found 0"},
        {R"({"length": 1e308})", "/length: expected a length in seconds of at most 1000000 in size, found 1e+308"},
        {R"({"length": "1"})", "/length: expected a length in seconds, found string"},
        {R"({"length": 1, "loop": 1})", "/loop: expected true or false, found number"},
        {R"({"length": 1, "speed": 2})", "/speed: expected one of length, loop, tracks, found unknown key \"speed\""},
        {R"({"length": 1, "tracks": [{"position": [[0, [0, 0, 0]]]}]})",
         "/tracks/0/path: expected the path of a child entity, found nothing"},
        {R"({"length": 1, "tracks": [{"path": "", "position": [[0, [0, 0, 0]]]}]})",
         "/tracks/0/path: expected the path of a child entity, found an empty path (the root is never animated)"},
        {R"({"length": 1, "tracks": [{"path": "/Hips", "position": [[0, [0, 0, 0]]]}]})",
         "/tracks/0/path: expected child names separated by single '/', found \"/Hips\""},
        {R"({"length": 1, "tracks": [{"path": "Hips"}]})",
         "/tracks/0: expected at least one of position, rotation, scale, found none"},
        {R"({"length": 1, "tracks": [{"path": "Hips", "euler": []}]})",
         "/tracks/0/euler: expected one of path, position, rotation, scale, found unknown key \"euler\""},
        {R"({"length": 1, "tracks": [{"path": "Hips", "scale": []}]})",
         "/tracks/0/scale: expected at least one key, found none"},
        {R"({"length": 1, "tracks": [{"path": "Hips", "scale": [[0, [1, 1]]]}]})",
         "/tracks/0/scale/0/1: expected [x, y, z], found an array of 2"},
        {R"({"length": 1, "tracks": [{"path": "Hips", "scale": [[2, [1, 1, 1]]]}]})",
         "/tracks/0/scale/0/0: expected a key time from 0 to the clip length 1.0, found 2"},
        {R"({"length": 1, "tracks": [{"path": "Hips", "scale": [[0.5, [1, 1, 1]], [0.2, [1, 1, 1]]]}]})",
         "/tracks/0/scale/1/0: expected key times in increasing order, found 0.2 after 0.5"},
        {R"({"length": 1, "tracks": [{"path": "Hips", "position": [[0, [1, null, 1]]]}]})",
         "/tracks/0/position/0/1/1: expected a number, found null"},
        {R"({"length": 1, "tracks": [{"path": "Hips", "position": [0.5]}]})",
         "/tracks/0/position/0: expected a key [time, [x, y, z]], found number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            parse(c.json);
            // Reached only if the recipe was accepted. ADD_FAILURE records that without leaving
            // the loop, so the remaining cases still run, and SCOPED_TRACE shows which recipe it
            // was.
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& e) {
            // The whole text is compared, so changing a pointer, the order of listed keys or the
            // number format in the parser breaks the matching case.
            EXPECT_EQ(std::string(e.what()), at + c.message);
        }
    }
}
