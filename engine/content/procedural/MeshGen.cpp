// Primitive builders. Each builds faces with outward normals and then orients every triangle to
// wind clockwise seen from the front (the engine's convention), so builders never track winding.
#include "engine/content/procedural/MeshGen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Transform.h"

namespace engine::meshgen {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends to all four arrays together. Builders read positions.size() as the next vertex index,
// and orient looks up normals with position indices, so the arrays must stay equal in length.
void vertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv, glm::vec4 c) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    m.colors.push_back(c);
}

/// A rectangle centred at c with outward normal n; `up` is the face's up direction (v = 0 there).
void face(MeshData& m, glm::vec3 c, glm::vec3 n, glm::vec3 up, float halfW, float halfH, glm::vec4 col,
          glm::vec2 uv0 = {0, 0}, glm::vec2 uv1 = {1, 1}) {
    // Has unit length only if n and up are perpendicular unit vectors; if they were parallel, the
    // rectangle would collapse to a line.
    glm::vec3 right = glm::cross(n, up);
    uint32_t b = uint32_t(m.positions.size());
    vertex(m, c - right * halfW + up * halfH, n, {uv0.x, uv0.y}, col);
    vertex(m, c + right * halfW + up * halfH, n, {uv1.x, uv0.y}, col);
    vertex(m, c + right * halfW - up * halfH, n, {uv1.x, uv1.y}, col);
    vertex(m, c - right * halfW - up * halfH, n, {uv0.x, uv1.y}, col);
    m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

/// Front faces wind so that cross(b - a, c - a) points along the outward normal.
void orient(MeshData& m, size_t firstIndex = 0) {
    // Starting at firstIndex lets earlier triangles be left alone; it has to be a multiple of
    // three. An incomplete last triple is ignored.
    for (size_t t = firstIndex; t + 2 < m.indices.size(); t += 3) {
        uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        glm::vec3 geo = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        // The sum of the three vertex normals stands for the outward side, which also works for
        // smooth shaded surfaces where each corner differs.
        glm::vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
        // Swapping two corners reverses the winding. With a (0,0,0), b (1,0,0), c (0,1,0) and
        // normals along -z, the cross product is +z and the dot product -3, so b and c swap.
        // Zero-area triangles give 0 and stay as they are.
        if (glm::dot(geo, n) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

/// Maps a y-axis primitive onto another axis by cycling coordinates (x -> y -> z).
glm::vec3 toAxis(glm::vec3 v, int axis) {
    // Cycling the coordinates is a pure rotation, so nothing is mirrored: (0, 1, 0) becomes (1, 0,
    // 0) here and (0, 0, 1) for axis 2. Callers add the centre afterwards, since it is already in
    // final axes.
    if (axis == 0) return {v.y, v.z, v.x}; // y-up primitive lies along x
    if (axis == 2) return {v.z, v.x, v.y}; // along z
    return v;
}

// Has to be the last step of a builder, once all its vertices and indices are in place.
void finish(MeshData& m) {
    orient(m);
    m.computeBounds();
}

} // namespace

// Each face gets its own four vertices, 24 in all, because corners shared between faces would need
// three different normals.
MeshData box(glm::vec3 size, glm::vec3 center, glm::vec4 color, glm::vec4 topColor) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    face(m, center - Z * h.z, -Z, Y, h.x, h.y, color); // front (towards -z)
    face(m, center + Z * h.z, Z, Y, h.x, h.y, color);  // back
    face(m, center - X * h.x, -X, Y, h.z, h.y, color);
    face(m, center + X * h.x, X, Y, h.z, h.y, color);
    // The top and bottom take Z as their up direction, since Y is parallel to their normal and the
    // cross product in face would be zero.
    face(m, center + Y * h.y, Y, Z, h.x, h.z, topColor);
    face(m, center - Y * h.y, -Y, Z, h.x, h.z, color * glm::vec4(0.7f, 0.7f, 0.7f, 1));
    finish(m);
    return m;
}

// Divides by segments, so that must be positive, and at least 3 to enclose a volume.
MeshData cylinder(float radius, float height, int segments, int axis, glm::vec3 center, bool caps, glm::vec4 color) {
    MeshData m;
    float h = height * 0.5f;
    // One column more than there are segments: the first and last share a position but carry u 0
    // and u 1, so the texture wraps without running backwards over the last segment.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        glm::vec3 n(std::cos(a), 0, std::sin(a));
        float u = float(i) / float(segments);
        vertex(m, toAxis(n * radius + glm::vec3(0, h, 0), axis) + center, toAxis(n, axis), {u, 0}, color);
        vertex(m, toAxis(n * radius - glm::vec3(0, h, 0), axis) + center, toAxis(n, axis), {u, 1}, color);
    }
    for (int i = 0; i < segments; ++i) {
        // Column i stores its top vertex at 2i and its bottom one at 2i + 1, so segment 1 joins
        // vertices 2 and 3 to 4 and 5.
        uint32_t b = uint32_t(i * 2);
        m.indices.insert(m.indices.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
    }
    if (caps) {
        // Caps repeat the rim positions with normals along the axis, which keeps the edge between
        // side and cap sharp.
        for (int side = 0; side < 2; ++side) {
            float y = side == 0 ? h : -h;
            glm::vec3 n = toAxis(glm::vec3(0, side == 0 ? 1.0f : -1.0f, 0), axis);
            uint32_t c = uint32_t(m.positions.size());
            vertex(m, toAxis({0, y, 0}, axis) + center, n, {0.5f, 0.5f}, color);
            for (int i = 0; i <= segments; ++i) {
                float a = 2 * kPi * float(i) / float(segments);
                glm::vec2 d(std::cos(a), std::sin(a));
                vertex(m, toAxis({d.x * radius, y, d.y * radius}, axis) + center, n,
                       {0.5f + 0.5f * d.x, 0.5f - 0.5f * d.y}, color);
            }
            // A fan round the centre vertex c, whose rim vertices start at c + 1. Both caps use
            // the same order, and orient flips whichever one faces the wrong way.
            for (int i = 0; i < segments; ++i)
                m.indices.insert(m.indices.end(), {c, c + 1 + uint32_t(i), c + 2 + uint32_t(i)});
        }
    }
    finish(m);
    return m;
}

MeshData sphere(float radius, int rings, int segments, glm::vec3 center, glm::vec4 color) {
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        // Runs from 0 at the +y pole to pi at the -y pole, so v grows downwards.
        float phi = kPi * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * kPi * float(s) / float(segments);
            glm::vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            vertex(m, center + n * radius, n, {float(s) / float(segments), float(r) / float(rings)}, color);
        }
    }
    uint32_t row = uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a is a vertex in ring r and b the one directly below it in ring r + 1.
            uint32_t a = uint32_t(r) * row + uint32_t(s), b = a + row;
            // At a pole a whole ring falls on one point, so one triangle of each quad there has no
            // area and is left out. With 8 rings and 16 segments, 224 triangles remain of 256.
            if (r != 0) m.indices.insert(m.indices.end(), {a, a + 1, b});
            if (r != rings - 1) m.indices.insert(m.indices.end(), {a + 1, b + 1, b});
        }
    finish(m);
    return m;
}

MeshData quad(glm::vec2 size, glm::vec3 center, int axis, float sign, glm::vec2 uvRepeat, glm::vec4 color) {
    MeshData m;
    glm::vec3 n(0.0f);
    // axis indexes the vector directly, so it must be 0 to 2, and sign must be +1 or -1 for a unit
    // normal.
    n[axis] = sign;
    glm::vec3 up = axis == 1 ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // A uvRepeat of (3, 2) makes u run to 3 and v to 2, which relies on the sampler repeating the
    // texture.
    face(m, center, n, up, size.x * 0.5f, size.y * 0.5f, color, {0, 0}, uvRepeat);
    finish(m);
    return m;
}

MeshData coin(float radius, float thickness, int segments, glm::vec4 color) {
    // Built along z, so cap normals have z of ±1 and side normals z of 0; the 0.5 test below
    // separates the two. Only colours and uvs change after this, so the bounds stay valid.
    MeshData m = cylinder(radius, thickness, segments, 2, glm::vec3(0.0f), true, color);
    // The rim reads as a darker edge band; the faces carry the texture.
    for (size_t i = 0; i < m.positions.size(); ++i)
        if (std::fabs(m.normals[i].z) < 0.5f) {
            m.colors[i] = color * glm::vec4(0.78f, 0.62f, 0.4f, 1);
            // Every rim vertex gets the same uv, so the rim takes one spot near the texture's left
            // edge instead of a stretched picture.
            m.uvs[i] = {0.02f, 0.5f};
        }
    return m;
}

MeshData torus(float radius, float tube, int segments, int sides, int axis, glm::vec3 center, glm::vec4 color) {
    MeshData m;
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        glm::vec3 dir(std::cos(a), 0, std::sin(a));
        for (int j = 0; j <= sides; ++j) {
            float b = 2 * kPi * float(j) / float(sides);
            // Angle b goes round the tube, starting at its outer side. A radius of 1 with a tube
            // of 0.25 spans 0.75 to 1.25 from the axis.
            glm::vec3 n = dir * std::cos(b) + glm::vec3(0, std::sin(b), 0);
            glm::vec3 p = dir * radius + n * tube;
            vertex(m, toAxis(p, axis) + center, toAxis(n, axis), {float(i) / float(segments), float(j) / float(sides)},
                   color);
        }
    }
    uint32_t row = uint32_t(sides + 1);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            // Vertices are stored one tube loop after another; a and b are the same point of the
            // tube on neighbouring loops. Both directions repeat their first vertex for the uv
            // seam.
            uint32_t a = uint32_t(i) * row + uint32_t(j), b = a + row;
            m.indices.insert(m.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    finish(m);
    return m;
}

MeshData strip(float width, float length, float sidewalk, float curbHeight, float verge, float uvLength,
               glm::vec4 color) {
    MeshData m;
    float hw = width * 0.5f;
    // A sidewalk wider than half the street leaves a road of zero width instead of a negative one.
    float inner = std::max(0.0f, hw - sidewalk);
    // Texture repeats along the street: a length of 40 with a uvLength of 8 gives 5. uvLength must
    // not be zero.
    float v1 = length / uvLength;
    auto flat = [&](float x0, float x1, float y, float u0, float u1, glm::vec4 c) {
        uint32_t b = uint32_t(m.positions.size());
        glm::vec3 n(0, 1, 0);
        vertex(m, {x0, y, length}, n, {u0, 0}, c);
        vertex(m, {x1, y, length}, n, {u1, 0}, c);
        vertex(m, {x1, y, 0}, n, {u1, v1}, c);
        vertex(m, {x0, y, 0}, n, {u0, v1}, c);
        m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    };
    // Both ends use the same u, so the upright face samples a single texture column; nx is the
    // side it faces.
    auto wall = [&](float x, float y0, float y1, float nx, float u, glm::vec4 c) {
        uint32_t b = uint32_t(m.positions.size());
        glm::vec3 n(nx, 0, 0);
        vertex(m, {x, y1, length}, n, {u, 0}, c);
        vertex(m, {x, y1, 0}, n, {u, v1}, c);
        vertex(m, {x, y0, 0}, n, {u, v1}, c);
        vertex(m, {x, y0, length}, n, {u, 0}, c);
        m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    };
    // Maps the street's full width to 0..1, so road and sidewalks share one texture. With a width
    // of 10, x = -3 gives 0.2. The road texture places its bands by the same measure, so both need
    // matching widths.
    auto u = [&](float x) { return (x + hw) / width; };
    flat(-inner, inner, 0, u(-inner), u(inner), color);
    if (sidewalk > 0) {
        flat(-hw, -inner, curbHeight, u(-hw), u(-inner), color);
        flat(inner, hw, curbHeight, u(inner), u(hw), color);
        // Moves the sample up to 0.08 units into the sidewalk, the middle of the 0.16 wide curb
        // band that the road texture paints. Narrow sidewalks use half their width.
        float curbU = std::min(0.08f, sidewalk * 0.5f) / width;
        if (curbHeight > 0) {
            wall(-inner, 0, curbHeight, 1, u(-inner) - curbU, color);
            wall(inner, 0, curbHeight, -1, u(inner) + curbU, color);
        }
    }
    if (verge > 0) {
        glm::vec4 vc = color * glm::vec4(0.88f, 0.9f, 0.86f, 1);
        // Half a texel at 64 texels per unit, which lands in the outermost column. Using one u for
        // both edges spreads that column over the whole verge.
        float e = 0.5f / (width * 64.0f);
        flat(-hw - verge, -hw, curbHeight, e, e, vc);
        flat(hw, hw + verge, curbHeight, 1 - e, 1 - e, vc);
    }
    finish(m);
    return m;
}

MeshData prism(const std::vector<glm::vec2>& pts, float depth, glm::vec3 center, glm::vec4 color) {
    MeshData m;
    size_t n = pts.size();
    // Fewer than three points yield an empty mesh, and finish is not run on it.
    if (n < 3) return m;
    // Work counter-clockwise so "convex corner" means a left turn.
    std::vector<glm::vec2> p = pts;
    // Twice the signed area, positive for counter-clockwise order: the unit square from (0,0) via
    // (1,0) gives +2. Both the ear test and the rim normals below depend on this order.
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    if (area < 0) std::reverse(p.begin(), p.end());
    auto cross2 = [](glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; };
    std::vector<uint32_t> ears; // triangles as indices into p
    std::vector<uint32_t> left(n);
    for (size_t i = 0; i < n; ++i) left[i] = uint32_t(i);
    size_t guard = 0;
    // Each pass removes one corner, and the guard bounds the loop in any case. An outline of n
    // points ends as n - 2 triangles.
    while (left.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < left.size(); ++i) {
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero when i is 0.
            uint32_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
            if (cross2(p[b] - p[a], p[c] - p[b]) <= 0) continue; // reflex corner
            bool inside = false;
            for (uint32_t q : left) {
                if (q == a || q == b || q == c) continue;
                // Points on the triangle's edge count as inside, so an ear that merely touches
                // another corner is passed over.
                if (cross2(p[b] - p[a], p[q] - p[a]) >= 0 && cross2(p[c] - p[b], p[q] - p[b]) >= 0 &&
                    cross2(p[a] - p[c], p[q] - p[c]) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            ears.insert(ears.end(), {a, b, c});
            // Corner b is finished once its ear is cut; the scan restarts because its neighbours'
            // angles have changed.
            left.erase(left.begin() + std::ptrdiff_t(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // degenerate outline: keep what was triangulated
    }
    if (left.size() == 3) ears.insert(ears.end(), {left[0], left[1], left[2]});
    float h = depth * 0.5f;
    for (int side = 0; side < 2; ++side) {
        float z = side == 0 ? -h : h;
        glm::vec3 nrm(0, 0, side == 0 ? -1.0f : 1.0f);
        uint32_t base = uint32_t(m.positions.size());
        glm::vec2 lo = p[0], hi = p[0];
        for (const glm::vec2& q : p) lo = glm::min(lo, q), hi = glm::max(hi, q);
        // The cap's texture is fitted to the outline's bounding box; the minimum span avoids
        // dividing by zero when all points lie on a line.
        glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
        for (const glm::vec2& q : p)
            vertex(m, center + glm::vec3(q, z), nrm, {(q.x - lo.x) / span.x, 1 - (q.y - lo.y) / span.y}, color);
        // Both caps use the same ear list, shifted to their own vertices; orient then corrects the
        // winding of the one that needs it.
        for (uint32_t i : ears) m.indices.push_back(base + i);
    }
    for (size_t i = 0; i < p.size(); ++i) {
        glm::vec2 a = p[i], b = p[(i + 1) % p.size()];
        // Neighbouring points must differ, since an edge of zero length has no direction to
        // normalize.
        glm::vec2 e = glm::normalize(b - a);
        glm::vec3 nrm(e.y, -e.x, 0); // outward for a counter-clockwise outline
        uint32_t base = uint32_t(m.positions.size());
        glm::vec4 c = color * glm::vec4(0.82f, 0.82f, 0.82f, 1); // darker rim reads as depth
        vertex(m, center + glm::vec3(a, -h), nrm, {0, 0}, c);
        vertex(m, center + glm::vec3(b, -h), nrm, {1, 0}, c);
        vertex(m, center + glm::vec3(b, h), nrm, {1, 1}, c);
        vertex(m, center + glm::vec3(a, h), nrm, {0, 1}, c);
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    finish(m);
    return m;
}

void rotate(MeshData& mesh, glm::vec3 eulerDeg, glm::vec3 pivot) {
    glm::quat q = eulerToQuat(eulerDeg);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        // Positions turn about the pivot, while normals are directions and only turn. A rotation
        // keeps the winding, so just the bounds need recomputing.
        mesh.positions[i] = pivot + q * (mesh.positions[i] - pivot);
        mesh.normals[i] = q * mesh.normals[i];
    }
    mesh.computeBounds();
}

} // namespace engine::meshgen
