// Procedural meshes: primitives built into MeshData in local space (left-handed, y up).
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace engine::meshgen {

/// Axis-aligned box; every face maps uv 0..1 with v = 0 at its top edge.
MeshData box(glm::vec3 size, glm::vec3 center, glm::vec4 color, glm::vec4 topColor);
/// Cylinder along an axis (0 x, 1 y, 2 z); the side's u wraps once, caps map a disc.
MeshData cylinder(float radius, float height, int segments, int axis, glm::vec3 center, bool caps, glm::vec4 color);
/// UV sphere.
MeshData sphere(float radius, int rings, int segments, glm::vec3 center, glm::vec4 color);
/// A rectangle facing along a signed axis (axis 0..2, sign +1/-1), uv repeated.
MeshData quad(glm::vec2 size, glm::vec3 center, int axis, float sign, glm::vec2 uvRepeat, glm::vec4 color);
/// A flat disc facing both ±z with a rim; faces map the whole texture as a disc.
MeshData coin(float radius, float thickness, int segments, glm::vec4 color);
/// A ring around an axis.
MeshData torus(float radius, float tube, int segments, int sides, int axis, glm::vec3 center, glm::vec4 color);
/// A street floor from z 0 to length: road, raised sidewalks with curbs, optional flat verges.
MeshData strip(float width, float length, float sidewalk, float curbHeight, float verge, float uvLength,
               glm::vec4 color);
/// A flat polygon (x, y points in order, either winding, no self-crossing) extruded along z by
/// depth, centred on z = 0 and moved by center; caps are triangulated by ear clipping.
MeshData prism(const std::vector<glm::vec2>& points, float depth, glm::vec3 center, glm::vec4 color);
/// Rotates a mesh (Euler degrees, engine convention) about a pivot.
void rotate(MeshData& mesh, glm::vec3 eulerDeg, glm::vec3 pivot);

} // namespace engine::meshgen
