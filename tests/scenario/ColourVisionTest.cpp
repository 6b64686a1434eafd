// Obstacle kinds and power-ups told apart by colour as well as shape, also for players with the
// common colour vision deficiencies. Each kind is rendered alone on the street by the window
// backend (offscreen), in the same light, fog and camera as a run; its pixels are those that
// differ from a frame of the empty street. Their mean colour, under each simulated deficiency,
// must stay at least 20 apart (CIE Lab, Delta E 76) from every other kind's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "support/RunExe.h"

using lrtest::noGraphics;
using lrtest::runExe;
using lrtest::tempPath;
namespace fs = std::filesystem;

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Vec3 mul(const Mat3& m, const Vec3& v) {
    Vec3 o{};
    for (int i = 0; i < 3; ++i) o[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return o;
}

// Colour vision deficiency simulation on linear RGB: Machado, Oliveira and Fernandes (2009),
// "A Physiologically-based Model for Simulation of Color Vision Deficiency", the matrices for
// severity 1.0 (dichromacy).
struct Vision {
    const char* name;
    Mat3 m;
};
// clang-format off
const Vision kVisions[] = {
    {"normal vision", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",   {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",   {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};
// clang-format on

// Linear sRGB to CIE Lab, D65 white.
Vec3 toLab(Vec3 rgb) {
    for (double& c : rgb) c = std::clamp(c, 0.0, 1.0);
    const Mat3 toXyz{
        {{0.4124564, 0.3575761, 0.1804375}, {0.2126729, 0.7151522, 0.0721750}, {0.0193339, 0.1191920, 0.9503041}}};
    Vec3 xyz = mul(toXyz, rgb);
    const Vec3 white{0.95047, 1.0, 1.08883};
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double deltaE76(const Vec3& a, const Vec3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

Image load(const std::string& path) {
    Image im;
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &im.w, &im.h, &n, 3);
    if (p) im.px.assign(p, p + size_t(im.w) * im.h * 3);
    stbi_image_free(p);
    return im;
}

// A copy of the game's content with one extra scene per kind: the run's light, sky and camera,
// the street, and the kind's template without its ground shadow and pickup bubble (they show
// the street through them and are the same for every kind), one lane ahead of the camera.
class KindScenes {
public:
    KindScenes() {
        dir = tempPath("colour_content");
        fs::copy(std::string(LR_SOURCE_DIR) + "/content", dir, fs::copy_options::recursive);
        std::ifstream in(dir + "/templates/items.json");
        const nlohmann::json file = nlohmann::json::parse(in);
        for (const auto& t : file["templates"]) templates[t["name"].get<std::string>()] = t;
    }

    // Adds a scene showing the template (empty name: the street alone) that far ahead of the
    // camera; returns its name.
    std::string add(const std::string& templateName, double ahead = 0) {
        nlohmann::json entities = nlohmann::json::array();
        entities.push_back({{"include", "scenes/gameplay/environment.json"}});
        entities.push_back(
            {{"name", "Main Camera"},
             {"tag", "MainCamera"},
             {"position", {0, 2.5, -4}},
             {"euler", {15, 0, 0}},
             {"components", {{"Camera", {{"fieldOfView", 60}, {"farClip", 140}, {"fogStart", 50}, {"fogEnd", 110}}}}}});
        entities.push_back(
            {{"name", "Street"},
             {"position", {0, 0, -30}},
             {"components", {{"MeshRenderer", {{"mesh", "mesh_platform"}, {"material", "mat_street"}}}}}});
        if (!templateName.empty()) {
            nlohmann::json kind = templates.at(templateName);
            nlohmann::json kept = nlohmann::json::array();
            for (auto& c : kind["children"])
                if (c["name"] != "Shadow" && c["name"] != "Bubble") kept.push_back(c);
            kind["children"] = kept;
            kind["position"] = {0, 0, ahead - 4};
            entities.push_back(kind);
        }
        const std::string name = "kind_" + std::to_string(scenes.size());
        std::ofstream(dir + "/scenes/" + name + ".json") << nlohmann::json{{"entities", entities}}.dump(1);
        scenes.push_back(name);
        nlohmann::json build;
        std::ifstream(dir + "/build.json") >> build;
        build["scenes"].push_back(name);
        std::ofstream(dir + "/build.json") << build.dump(1);
        return name;
    }

    // Renders the scene's third frame; an empty image when there is no GL here.
    Image render(const std::string& scene, bool highContrast, bool& skipped, std::string& why) {
        const std::string png = tempPath(scene + ".png");
        auto r = runExe("--size 640x360 --frames 3 --dt 0.0166667 --content " + dir + " --scene " + scene +
                        " --settings " + settingsFile(highContrast) + " --screenshot 2:" + png);
        skipped = noGraphics(r);
        why = r.err;
        if (skipped || r.code != 0) return {};
        return load(png);
    }

    // A settings file with the palette chosen the way a player does, in the settings panel.
    std::string settingsFile(bool highContrast) {
        std::string& file = highContrast ? contrastSettings : plainSettings;
        if (!file.empty()) return file;
        file = tempPath(highContrast ? "contrast.cfg" : "plain.cfg");
        if (highContrast) {
            const std::string input = tempPath("contrast_input.txt");
            std::ofstream(input) << "5 call SettingsPanel.togglecontrast\n";
            auto r = runExe("--headless --scene mainmanu --frames 10 --settings " + file + " --input " + input);
            EXPECT_EQ(r.code, 0) << r.err;
        }
        return file;
    }

    std::string dir, plainSettings, contrastSettings;
    std::map<std::string, nlohmann::json> templates;
    std::vector<std::string> scenes;
};

struct Kind {
    const char* label;
    const char* templateName;
};

// The mean linear colour of the pixels where the kind's frame differs from the empty street;
// count returns how many there were.
Vec3 meanOfKind(const Image& kind, const Image& street, size_t& count) {
    Vec3 sum{0, 0, 0};
    count = 0;
    for (size_t i = 0; i + 2 < kind.px.size(); i += 3) {
        int diff = 0;
        for (int c = 0; c < 3; ++c) diff += std::abs(int(kind.px[i + c]) - int(street.px[i + c]));
        if (diff <= 12) continue;
        for (int c = 0; c < 3; ++c) sum[c] += toLinear(kind.px[i + c] / 255.0);
        ++count;
    }
    for (double& s : sum) s /= double(std::max<size_t>(count, 1));
    return sum;
}

// Every pair of kinds, under every simulated vision, at least 20 apart; a failure names the pair.
void expectApart(const std::vector<Kind>& kinds, const std::vector<Vec3>& means, const char* palette) {
    for (const Vision& v : kVisions) {
        std::vector<Vec3> lab;
        for (const Vec3& m : means) lab.push_back(toLab(mul(v.m, m)));
        for (size_t a = 0; a < kinds.size(); ++a)
            for (size_t b = a + 1; b < kinds.size(); ++b) {
                const double d = deltaE76(lab[a], lab[b]);
                EXPECT_GE(d, 20.0) << palette << " palette, " << v.name << ": " << kinds[a].label << " and "
                                   << kinds[b].label << " are only " << d << " apart";
            }
    }
}

std::vector<Vec3> measure(KindScenes& scenes, const std::vector<std::string>& names, const std::vector<Kind>& kinds,
                          bool highContrast, const Image& street) {
    std::vector<Vec3> means;
    for (size_t i = 0; i < kinds.size(); ++i) {
        bool skipped = false;
        std::string why;
        Image im = scenes.render(names[i], highContrast, skipped, why);
        EXPECT_EQ(im.w, street.w) << kinds[i].label << ": " << why;
        if (im.w != street.w) return {};
        size_t count = 0;
        means.push_back(meanOfKind(im, street, count));
        // The kind must show as a real patch of the frame, or its mean says nothing.
        EXPECT_GT(count, 1500u) << kinds[i].label << " covers too few pixels";
    }
    return means;
}

} // namespace

TEST(ColourVision, ObstacleKindsAndPowerUpsStayApartUnderSimulatedDeficiencies) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    KindScenes scenes;
    const std::vector<Kind> obstacles{
        {"low barrier", "Item_Barrier"}, {"tall block", "Item_Block"}, {"roll bar", "Item_RollBar"}};
    const std::vector<Kind> powerUps{{"double jump", "Item_DoubleJump"},
                                     {"sprint", "Item_Sprint"},
                                     {"magnet", "Item_Magnet"},
                                     {"multiply", "Item_Multiply"}};
    const std::string streetScene = scenes.add("");
    std::vector<std::string> obstacleScenes, powerUpScenes;
    for (const Kind& k : obstacles) obstacleScenes.push_back(scenes.add(k.templateName, 6));
    // Power-ups are small: nearer, so each covers a patch of the frame.
    for (const Kind& k : powerUps) powerUpScenes.push_back(scenes.add(k.templateName, 3));

    bool skipped = false;
    std::string why;
    const Image street = scenes.render(streetScene, false, skipped, why);
    if (skipped) GTEST_SKIP() << "no GLES context here: " << why;
    ASSERT_GT(street.w, 0) << why;

    for (bool highContrast : {false, true}) {
        const char* palette = highContrast ? "high-contrast" : "normal";
        auto means = measure(scenes, obstacleScenes, obstacles, highContrast, street);
        ASSERT_EQ(means.size(), obstacles.size()) << palette;
        expectApart(obstacles, means, palette);
    }
    // Power-ups have one palette.
    auto means = measure(scenes, powerUpScenes, powerUps, false, street);
    ASSERT_EQ(means.size(), powerUps.size());
    expectApart(powerUps, means, "power-up");
}
