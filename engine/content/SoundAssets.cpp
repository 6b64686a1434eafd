// Parser of sound recipes: checks every parameter and stores a SoundRecipe for AssetKind::Sound.
// Samples are synthesized later, by a backend that needs them.
#include <cmath>
#include <memory>
#include <string>

#include "engine/audio/SoundRecipe.h"
#include "engine/content/AssetParsers.h"

namespace engine {

namespace {

// Turns the JSON object of a sound recipe into a shared, type-erased SoundRecipe. parseSound walks
// the keys in document order and stores each value once it has passed its check, with readFloat
// checking the ranges of the numbers. A failed check goes to ctx.fail with the path of the value,
// and the code after such a call relies on it not returning. The constant at the end registers the
// parser during static initialisation.
const char* const kKinds[] = {"blip", "noise", "arpeggio", "chirp", "click", "swish", "music"};
constexpr size_t kMaxNotes = 4096;

std::string typeName(const nlohmann::ordered_json& j) { return j.type_name(); }

// loOpen leaves lo itself out of the range, while hi is always allowed: with lo 0, a duration of 0
// is refused but a volume of 0 passes.
float readFloat(const nlohmann::ordered_json& j, const AssetParseContext& ctx, const std::string& ptr, double lo,
                double hi, bool loOpen) {
    if (!j.is_number()) ctx.fail(ptr, "expected a number, found " + typeName(j));
    double d = j.get<double>();
    // NaN compares false with both bounds, so the range tests alone would let it through.
    if (!std::isfinite(d) || d > hi || (loOpen ? d <= lo : d < lo))
        ctx.fail(ptr, "expected a number in " + std::string(loOpen ? "(" : "[") + std::to_string(lo) + ", " +
                          std::to_string(hi) + "], found " + j.dump());
    return float(d);
}

std::shared_ptr<const void> parseSound(const nlohmann::ordered_json& recipe, const AssetParseContext& ctx) {
    if (!recipe.is_object()) ctx.fail("", "expected a sound recipe object, found " + typeName(recipe));
    auto r = std::make_shared<SoundRecipe>();
    bool haveKind = false;
    // An absent optional key leaves the default of SoundRecipe in place. frequency and frequencies
    // fill the same list, each replacing what was there, so the later one in the document wins.
    for (auto it = recipe.begin(); it != recipe.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::ordered_json& v = it.value();
        std::string ptr = "/" + key;
        if (key == "recipe") {
            if (!v.is_string()) ctx.fail(ptr, "expected a generator name, found " + typeName(v));
            std::string kind = v.get<std::string>();
            bool known = false;
            for (const char* k : kKinds) known = known || kind == k;
            // The message spells out the names in kKinds by hand, so a new kind has to be added in
            // both places.
            if (!known)
                ctx.fail(ptr,
                         "expected one of blip, noise, arpeggio, chirp, click, swish, music, found \"" + kind + "\"");
            r->kind = kind;
            haveKind = true;
        } else if (key == "frequency") {
            r->frequencies.assign(1, readFloat(v, ctx, ptr, 0, 20000, true));
        } else if (key == "frequencies") {
            if (!v.is_array()) ctx.fail(ptr, "expected an array of frequencies, found " + typeName(v));
            if (v.size() > kMaxNotes)
                ctx.fail(ptr, "expected at most 4096 frequencies, found " + std::to_string(v.size()));
            r->frequencies.clear();
            for (size_t i = 0; i < v.size(); ++i)
                // 0 is a rest in the note-sequence kinds.
                r->frequencies.push_back(readFloat(v[i], ctx, ptr + "/" + std::to_string(i), 0, 20000, false));
        } else if (key == "duration") {
            r->duration = readFloat(v, ctx, ptr, 0, 600, true);
        } else if (key == "volume") {
            r->volume = readFloat(v, ctx, ptr, 0, 1, false);
        } else if (key == "rate") {
            r->rate = readFloat(v, ctx, ptr, 0, 100, true);
        } else if (key == "loop") {
            if (!v.is_boolean()) ctx.fail(ptr, "expected true or false, found " + typeName(v));
            r->loop = v.get<bool>();
        } else if (key == "seed") {
            // Unsigned values are compared as uint64_t, because one above the int64_t range could
            // turn negative and slip under the limit. A negative number such as -1 is held as
            // signed and fails the second branch; 5.0 is a float and fails the first test.
            if (!v.is_number_integer() ||
                (v.is_number_unsigned() ? v.get<uint64_t>() > 0xffffffffull
                                        : v.get<int64_t>() < 0 || v.get<int64_t>() > 0xffffffffll))
                ctx.fail(ptr, "expected an integer from 0 to 4294967295, found " + v.dump());
            r->seed = uint32_t(v.get<int64_t>());
        } else {
            ctx.fail(ptr, "expected one of recipe, frequency, frequencies, duration, volume, rate, loop, seed, found "
                          "unknown key \"" +
                              key + "\"");
        }
    }
    // Checked after the loop because the key may stand anywhere in the object.
    if (!haveKind) ctx.fail("/recipe", "expected a generator name, found nothing");
    return r;
}

[[maybe_unused]] const bool s_registered = registerAssetParser(AssetKind::Sound, &parseSound);

} // namespace

} // namespace engine
