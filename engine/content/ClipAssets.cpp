// Parser of clip recipes (AssetKind::Clip): length, loop and keyframed tracks on child paths.
#include <cmath>
#include <memory>
#include <string>

#include "engine/animation/ClipData.h"
#include "engine/content/AssetParsers.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Counts entries in the recipe's list. One entry may carry position, rotation and scale, so a clip
// can end up with three ClipTracks per entry, 1536 at most.
constexpr size_t kMaxTracks = 512;
constexpr size_t kMaxKeys = 4096;
constexpr size_t kMaxPath = 256;
constexpr double kMaxLength = 3600;
// Applies to whatever readNumber reads, times and lengths included, before their own narrower
// ranges are checked.
constexpr double kMaxValue = 1e6;

// Reads a number or fails with the pointer of the bad value. ctx.fail does not return, so the code
// after each check here and below can rely on it having passed.
double readNumber(const Json& j, const AssetParseContext& ctx, const std::string& ptr, const char* what) {
    if (!j.is_number()) ctx.fail(ptr, std::string("expected ") + what + ", found " + j.type_name());
    double d = j.get<double>();
    // The finite test is needed besides the size test: a comparison with NaN is false, so NaN
    // would slip past the limit.
    if (!std::isfinite(d) || std::fabs(d) > kMaxValue)
        ctx.fail(ptr, std::string("expected ") + what + " of at most 1000000 in size, found " + j.dump());
    return d;
}

void checkPath(const std::string& path, const AssetParseContext& ctx, const std::string& ptr) {
    // Must come first, because front() and back() below are undefined on an empty string.
    if (path.empty())
        ctx.fail(ptr, "expected the path of a child entity, found an empty path (the root is never animated)");
    if (path.size() > kMaxPath)
        ctx.fail(ptr, "expected a path of at most 256 characters, found " + std::to_string(path.size()));
    if (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        ctx.fail(ptr, "expected child names separated by single '/', found \"" + path + "\"");
    // Read as unsigned so that the bytes of UTF-8 letters, 0x80 and up, are not negative and
    // mistaken for control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) ctx.fail(ptr, "expected a printable path, found a control character");
}

// Fills the track's keys from an array of [time, [x, y, z]]. The caller must have set
// track.property, since rotation tracks also get a quaternion per key.
void readKeys(const Json& v, const AssetParseContext& ctx, const std::string& ptr, float length, ClipTrack& track) {
    if (!v.is_array())
        ctx.fail(ptr, std::string("expected an array of [time, [x, y, z]] keys, found ") + v.type_name());
    if (v.empty()) ctx.fail(ptr, "expected at least one key, found none");
    if (v.size() > kMaxKeys) ctx.fail(ptr, "expected at most 4096 keys, found " + std::to_string(v.size()));
    // Below the smallest allowed time, 0, so the first key passes the order check.
    float last = -1;
    for (size_t i = 0; i < v.size(); ++i) {
        std::string kp = ptr + "/" + std::to_string(i);
        const Json& key = v[i];
        if (!key.is_array() || key.size() != 2)
            ctx.fail(kp,
                     std::string("expected a key [time, [x, y, z]], found ") +
                         (key.is_array() ? "an array of " + std::to_string(key.size()) : std::string(key.type_name())));
        double t = readNumber(key[0], ctx, kp + "/0", "a key time");
        // The length was narrowed to float, which can round down: 0.7 becomes 0.69999999, and a
        // last key at 0.7 would be refused without the small tolerance.
        if (t < 0 || t > double(length) + 1e-6)
            ctx.fail(kp + "/0", "expected a key time from 0 to the clip length " + Json(length).dump() + ", found " +
                                    key[0].dump());
        // Compared as floats, the form the keys are stored in. Equal times pass and only a step
        // back fails: 0, 0.5, 0.5 is accepted, 0, 0.5, 0.4 is not.
        if (float(t) < last)
            ctx.fail(kp + "/0",
                     "expected key times in increasing order, found " + key[0].dump() + " after " + Json(last).dump());
        last = float(t);
        const Json& val = key[1];
        if (!val.is_array() || val.size() != 3)
            ctx.fail(kp + "/1",
                     std::string("expected [x, y, z], found ") +
                         (val.is_array() ? "an array of " + std::to_string(val.size()) : std::string(val.type_name())));
        glm::vec3 x;
        for (int c = 0; c < 3; ++c)
            x[c] = float(readNumber(val[size_t(c)], ctx, kp + "/1/" + std::to_string(c), "a number"));
        track.keys.push_back({float(t), x});
        // rotations runs parallel to keys: entry i is the quaternion of key i. For the other
        // properties it gets no entries here.
        if (track.property == ClipProperty::Rotation) track.rotations.push_back(eulerToQuat(x));
    }
    // Runs once, after the last key, when keys and rotations are complete.
    prepareArcs(track);
}

// Builds a ClipData from one recipe. Any bad value throws, so a half-filled clip does not reach
// the registry.
std::shared_ptr<const void> parseClip(const Json& recipe, const AssetParseContext& ctx) {
    if (!recipe.is_object()) ctx.fail("", std::string("expected a clip object, found ") + recipe.type_name());
    auto clip = std::make_shared<ClipData>();
    // The clip's name is its key under /clips (the registry keeps the same name).
    const std::string prefix = "/clips/";
    // The whole rest after the prefix is taken, so "/clips/door/open" gives "door/open". For any
    // other pointer the last step is used.
    clip->name = ctx.pointer.rfind(prefix, 0) == 0 ? ctx.pointer.substr(prefix.size())
                                                   : ctx.pointer.substr(ctx.pointer.rfind('/') + 1);
    // Length first: key times are checked against it.
    auto lengthIt = recipe.find("length");
    if (lengthIt == recipe.end()) ctx.fail("/length", "expected the clip length in seconds, found nothing");
    double length = readNumber(*lengthIt, ctx, "/length", "a length in seconds");
    if (length <= 0 || length > kMaxLength)
        ctx.fail("/length", "expected a length above 0 and at most 3600 seconds, found " + lengthIt->dump());
    clip->length = float(length);

    for (auto it = recipe.begin(); it != recipe.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        std::string ptr = "/" + escapePointer(key);
        // Already read above, wherever it stands in the recipe.
        if (key == "length") continue;
        if (key == "loop") {
            if (!v.is_boolean()) ctx.fail(ptr, std::string("expected true or false, found ") + v.type_name());
            clip->loop = v.get<bool>();
        } else if (key == "tracks") {
            if (!v.is_array()) ctx.fail(ptr, std::string("expected an array of tracks, found ") + v.type_name());
            if (v.size() > kMaxTracks) ctx.fail(ptr, "expected at most 512 tracks, found " + std::to_string(v.size()));
            for (size_t i = 0; i < v.size(); ++i) {
                std::string tp = ptr + "/" + std::to_string(i);
                const Json& t = v[i];
                if (!t.is_object()) ctx.fail(tp, std::string("expected a track object, found ") + t.type_name());
                auto pathIt = t.find("path");
                if (pathIt == t.end()) ctx.fail(tp + "/path", "expected the path of a child entity, found nothing");
                if (!pathIt->is_string())
                    ctx.fail(tp + "/path", std::string("expected a string, found ") + pathIt->type_name());
                std::string path = pathIt->get<std::string>();
                checkPath(path, ctx, tp + "/path");
                // Notes whether the entry animates anything; a path with no property is an error,
                // not an empty track.
                bool any = false;
                for (auto f = t.begin(); f != t.end(); ++f) {
                    const std::string& prop = f.key();
                    if (prop == "path") continue;
                    // One track per property: an entry with position and rotation yields two
                    // ClipTracks that share its path.
                    ClipTrack track;
                    track.path = path;
                    if (prop == "position")
                        track.property = ClipProperty::Position;
                    else if (prop == "rotation")
                        track.property = ClipProperty::Rotation;
                    else if (prop == "scale")
                        track.property = ClipProperty::Scale;
                    else
                        ctx.fail(tp + "/" + escapePointer(prop),
                                 "expected one of path, position, rotation, scale, found unknown key \"" + prop + "\"");
                    // The float length stored in the clip is passed on, so keys are checked
                    // against the value the clip really has.
                    readKeys(f.value(), ctx, tp + "/" + prop, clip->length, track);
                    clip->tracks.push_back(std::move(track));
                    any = true;
                }
                if (!any) ctx.fail(tp, "expected at least one of position, rotation, scale, found none");
            }
        } else {
            ctx.fail(ptr, "expected one of length, loop, tracks, found unknown key \"" + key + "\"");
        }
    }
    return clip;
}

// Runs during static initialisation, before main(), so the parser is registered without anyone
// calling into this code.
[[maybe_unused]] const bool s_registered = registerAssetParser(AssetKind::Clip, &parseClip);

} // namespace

} // namespace engine
