// Draws the installed app's icons with the game's own texture recipes, at build time:
//   node lanerunner_icon.js RECIPE.json SIZE OUT.png [SIZE OUT.png ...]
// RECIPE.json holds "background" (a texture recipe drawn over the whole square: an installed
// icon may be cut to a circle or a rounded square, so the picture fills it), "symbol" (a texture
// recipe drawn over it, centred) and "symbolScale" (the symbol's share of the side; a maskable
// icon keeps what matters inside the middle 80 %).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/AssetParsers.h"
#include "engine/content/ContentError.h"
#include "engine/render/TextureData.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

namespace {

using json = nlohmann::ordered_json;

// The recipe's pixels (premultiplied RGBA, rows from the top) at side x side.
std::vector<uint8_t> draw(const json& recipe, const std::string& file, const char* pointer, int side) {
    json sized = recipe;
    sized["size"] = {side, side};
    engine::AssetParseContext ctx{file, pointer, nullptr};
    engine::AssetParser parse = engine::findAssetParser(engine::AssetKind::Texture);
    if (!parse) throw engine::ContentError("the texture recipes are not linked in");
    auto tex = std::static_pointer_cast<const engine::TextureData>(parse(sized, ctx));
    return tex->pixels();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: lanerunner_icon RECIPE.json SIZE OUT.png [SIZE OUT.png ...]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw engine::ContentError(std::string(argv[1]) + ": cannot be read");
        const json recipe = json::parse(in);
        const double scale = recipe.value("symbolScale", 0.6);
        if (!(scale > 0 && scale <= 1))
            throw engine::ContentError(std::string(argv[1]) + ": symbolScale is outside (0, 1]");
        for (int i = 2; i + 1 < argc; i += 2) {
            const int side = std::atoi(argv[i]);
            if (side < 16 || side > 2048) throw engine::ContentError(std::string("icon size out of range: ") + argv[i]);
            std::vector<uint8_t> px = draw(recipe.at("background"), argv[1], "/background", side);
            const int inner = int(std::lround(side * scale));
            const std::vector<uint8_t> sym = draw(recipe.at("symbol"), argv[1], "/symbol", inner);
            const int at = (side - inner) / 2;
            for (int y = 0; y < inner; ++y)
                for (int x = 0; x < inner; ++x) {
                    const uint8_t* s = &sym[(size_t(y) * inner + x) * 4];
                    uint8_t* d = &px[(size_t(y + at) * side + x + at) * 4];
                    // Premultiplied "over".
                    for (int c = 0; c < 4; ++c) d[c] = uint8_t(std::lround(s[c] + d[c] * (255 - s[3]) / 255.0));
                }
            // Back to straight alpha for the PNG.
            for (size_t p = 0; p < px.size(); p += 4) {
                const int a = px[p + 3];
                for (int c = 0; c < 3; ++c)
                    px[p + c] = a ? uint8_t(std::min(255L, std::lround(px[p + c] * 255.0 / a))) : 0;
            }
            if (!stbi_write_png(argv[i + 1], side, side, 4, px.data(), side * 4)) {
                std::fprintf(stderr, "lanerunner_icon: %s cannot be written\n", argv[i + 1]);
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lanerunner_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
