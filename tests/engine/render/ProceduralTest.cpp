// Procedural meshes and textures: faces point outwards and wind the engine's way (else the
// renderer culls them), bounds hold every vertex, the street and its texture line up with the
// lanes, and every icon shape draws its own symbol.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "engine/content/procedural/MeshGen.h"
#include "engine/content/procedural/TextureGen.h"

using namespace engine;

namespace {

/// Every triangle of a closed convex mesh faces away from its centre, with vertex normals to match.
void expectOutwardAndWound(const MeshData& m, glm::vec3 centre) {
    // The loop reads indices in threes, so a count that is no multiple of three must stop the
    // check here.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        // The cross product points to the side the triangle faces and its length is twice the
        // area. Comparing it with the direction from the centre to the triangle's middle works for
        // convex shapes only; a concave outline can have proper faces that point back towards the
        // centre, which is why the bolt has a test of its own.
        glm::vec3 geo = glm::cross(b - a, c - a);
        if (glm::length(geo) < 1e-9f) continue; // degenerate pole triangle
        glm::vec3 out = (a + b + c) / 3.0f - centre;
        ASSERT_GT(glm::dot(geo, out), 0) << "triangle " << t / 3 << " winds inwards";
        // Only the normal of the first corner is compared, and only for its side: smooth normals
        // need not match the face exactly.
        ASSERT_GT(glm::dot(m.normals[m.indices[t]], out), 0) << "triangle " << t / 3 << " has an inward normal";
    }
    // The bounding sphere must hold every vertex, with a small allowance for rounding; a sphere
    // that is too small would make culling drop meshes that are still partly in view.
    for (const glm::vec3& p : m.positions) ASSERT_LE(glm::length(p - m.boundsCenter), m.boundsRadius + 1e-4f);
}

// Fills in the defaults that the recipe kind declares, each in the map for its type, so that a
// test overrides just the values it is about. The kind must be a known one, as the lookup result
// is used without a check.
texgen::Params params(const char* kind, int w, int h) {
    const texgen::RecipeKind* recipeKind = texgen::findKind(kind);
    texgen::Params p;
    p.kind = kind;
    p.width = w;
    p.height = h;
    for (const auto& param : recipeKind->params) {
        if (param.type == texgen::ParamType::Color)
            p.colors[param.name] = param.color;
        else if (param.type == texgen::ParamType::Word)
            p.words[param.name] = param.word;
        else
            p.numbers[param.name] = param.number;
    }
    return p;
}

std::vector<uint8_t> render(const texgen::Params& p) {
    // Four bytes per pixel, row by row. The buffer is sized here because generate() gets only a
    // bare pointer.
    std::vector<uint8_t> px(size_t(p.width) * size_t(p.height) * 4);
    texgen::generate(p, px.data());
    return px;
}

} // namespace

// Several shapes are built away from the origin, so the centre given with each must match its
// offset. The cylinder appears once for each axis because turning a shape by swapping coordinates
// can mirror it and flip the winding.
TEST(MeshGen, ClosedPrimitivesFaceOutwards) {
    glm::vec4 white(1);
    struct Case {
        const char* name;
        MeshData mesh;
        glm::vec3 centre;
    };
    Case cases[] = {
        {"box", meshgen::box({1, 2, 3}, {0, 1, 0}, white, white), {0, 1, 0}},
        {"cylinder y", meshgen::cylinder(0.5f, 2, 12, 1, {0, 0, 0}, true, white), {0, 0, 0}},
        {"cylinder x", meshgen::cylinder(0.5f, 2, 12, 0, {1, 0, 0}, true, white), {1, 0, 0}},
        {"cylinder z", meshgen::cylinder(0.5f, 2, 12, 2, {0, 0, 0}, true, white), {0, 0, 0}},
        {"sphere", meshgen::sphere(0.7f, 6, 12, {0, 2, 0}, white), {0, 2, 0}},
        {"coin", meshgen::coin(0.35f, 0.08f, 20, white), {0, 0, 0}},
        {"hexagonal prism",
         meshgen::prism({{1, 0}, {0.5f, 0.87f}, {-0.5f, 0.87f}, {-1, 0}, {-0.5f, -0.87f}, {0.5f, -0.87f}}, 0.3f,
                        {0, 1, 0}, white),
         {0, 1, 0}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutwardAndWound(c.mesh, c.centre);
    }
}

TEST(MeshGen, ConcavePrismCapsCoverTheOutlineExactly) {
    // A lightning bolt, given clockwise: ear clipping must neither drop nor double any area.
    std::vector<glm::vec2> bolt = {{0.04f, 0.08f},   {0.26f, 0.08f},   {-0.16f, -0.5f},
                                   {-0.02f, -0.04f}, {-0.24f, -0.04f}, {0.16f, 0.5f}};
    MeshData m = meshgen::prism(bolt, 0.2f, {0, 0, 0}, glm::vec4(1));
    // Shoelace formula: the cross products of neighbouring corners add up to twice the signed
    // area. The sign depends on the direction of the outline, so it is dropped before halving.
    float outline = 0;
    for (size_t i = 0; i < bolt.size(); ++i)
        outline += bolt[i].x * bolt[(i + 1) % bolt.size()].y - bolt[(i + 1) % bolt.size()].x * bolt[i].y;
    outline = std::fabs(outline) * 0.5f;
    float front = 0, back = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        glm::vec3 geo = glm::cross(b - a, c - a);
        glm::vec3 n = m.normals[m.indices[t]];
        EXPECT_GT(glm::dot(geo, n), 0) << "triangle " << t / 3 << " winds against its normal";
        // The front cap looks towards -z and the back cap towards +z. Side walls have a normal z
        // near 0 and count for neither, so each sum is the area of one cap.
        if (n.z < -0.5f) front += glm::length(geo) * 0.5f;
        if (n.z > 0.5f) back += glm::length(geo) * 0.5f;
    }
    EXPECT_NEAR(front, outline, 1e-4f);
    EXPECT_NEAR(back, outline, 1e-4f);
    // A cap of n corners takes n - 2 triangles and each edge a wall of two. For the six corners
    // here that is 4 * 2 + 6 * 2 = 20 triangles, or 60 indices.
    EXPECT_EQ(m.indices.size(), size_t((bolt.size() - 2) * 2 + bolt.size() * 2) * 3);
}

TEST(MeshGen, RotatedPartsKeepFacingOutwards) {
    MeshData m = meshgen::box({1, 0.2f, 0.3f}, {0.5f, 0, 0}, glm::vec4(1), glm::vec4(1));
    // Turns the box by 45 degrees about its own centre, so that centre still serves for the check.
    // Normals have to turn with the positions, or they would no longer agree with the faces.
    meshgen::rotate(m, {0, 0, 45}, {0.5f, 0, 0});
    expectOutwardAndWound(m, {0.5f, 0, 0});
}

TEST(MeshGen, StreetStripCoversTheFloorAndFacesUp) {
    MeshData m = meshgen::strip(9, 32, 1.6f, 0.12f, 10, 8, glm::vec4(1));
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const glm::vec3& p : m.positions) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    // Half the 9-unit street plus 10 on each side: 4.5 + 10 = 14.5. Along z the strip starts at 0
    // and is not centred.
    EXPECT_FLOAT_EQ(minX, -14.5f);
    EXPECT_FLOAT_EQ(maxX, 14.5f);
    EXPECT_FLOAT_EQ(minZ, 0.0f);
    EXPECT_FLOAT_EQ(maxZ, 32.0f);
    // The road the runner uses is flat at y = 0 and every horizontal face looks up.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        glm::vec3 n = m.normals[m.indices[t]];
        if (std::fabs(n.y) > 0.5f) {
            EXPECT_GT(glm::cross(b - a, c - a).y, 0) << "horizontal triangle " << t / 3 << " faces down";
            // The outer lanes are centred on x = 1.8 either way and are 1.8 wide, so they end at
            // 2.7; the limit of 2.8 takes in the whole running surface.
            if (std::fabs(a.x) < 2.8f) {
                EXPECT_FLOAT_EQ(a.y, 0.0f);
            }
        }
    }
}

TEST(TextureGen, RoadMarkingsSitBetweenTheLanesAndAreDashed) {
    texgen::Params p = params("road", 256, 256);
    p.colors["asphalt"] = Color{0.2f, 0.2f, 0.2f, 1};
    p.colors["line"] = Color{1, 1, 1, 1};
    auto px = render(p);
    auto lum = [&](int x, int y) {
        const uint8_t* q = &px[(size_t(y) * 256 + size_t(x)) * 4];
        return (q[0] + q[1] + q[2]) / 3;
    };
    // Lanes are 1.8 wide centred on x = -1.8, 0, 1.8 of a 9-unit street: dividers at x = +-0.9.
    int divider = int((4.5f + 0.9f) / 9.0f * 256.0f);
    // Texture x runs across the street: the middle is 4.5 / 9 * 256 = 128, and the divider, at 5.4
    // / 9 * 256, falls in column 153.
    int laneCentre = int(4.5f / 9.0f * 256.0f);
    EXPECT_GT(lum(divider, 40), 200) << "a dash in the first half of the repeat";
    EXPECT_LT(lum(divider, 200), 120) << "a gap in the second half";
    EXPECT_LT(lum(laneCentre, 40), 120) << "no marking in the middle of a lane";
}

TEST(TextureGen, FacadeRoofTexelIsTheWallColour) {
    texgen::Params p = params("facade", 64, 64);
    p.colors["wall"] = Color{0.8f, 0.4f, 0.2f, 1};
    auto px = render(p);
    // The first texel must be the exact wall colour, free of any pattern: 0.8 * 255 = 204, 0.4 *
    // 255 = 102 and 0.2 * 255 = 51.
    EXPECT_EQ(px[0], 204);
    EXPECT_EQ(px[1], 102);
    EXPECT_EQ(px[2], 51);
    EXPECT_EQ(px[3], 255);
}

TEST(TextureGen, EveryIconShapeDrawsItsOwnSymbol) {
    std::set<std::string> seen;
    std::stringstream shapes(texgen::iconShapes());
    // The shape names come as one string split by '|', so a newly listed shape is tested without a
    // change here, apart from the count at the end.
    for (std::string shape; std::getline(shapes, shape, '|');) {
        SCOPED_TRACE(shape);
        texgen::Params p = params("icon", 48, 48);
        p.words["shape"] = shape;
        // Without a background the alpha channel covers the symbol alone, which is what the pixel
        // count below relies on.
        p.words["background"] = "none";
        auto px = render(p);
        size_t covered = 0;
        // Starts at byte 3 and steps by 4 to visit alpha only, counting pixels more than half
        // opaque. The most there can be is 48 * 48 = 2304.
        for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 128;
        EXPECT_GT(covered, 40u) << "the symbol is missing";
        EXPECT_LT(covered, px.size() / 4) << "the symbol fills the whole icon";
        // An unknown name would fall back to the same plain disc for every shape.
        EXPECT_TRUE(seen.insert(std::string(px.begin(), px.end()).substr(0, px.size())).second)
            << "same image as another shape";
    }
    // Fails when a shape is added or removed, so the number has to be kept in step with the list.
    EXPECT_EQ(seen.size(), 23u);
}
