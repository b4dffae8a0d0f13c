#pragma once
// Vertex positions of the primitive meshes, three per triangle (a, b, c) with cross(b - a, c - a)
// pointing out of the surface. Lighting is flat: the renderer gives each vertex its face's normal.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/rendering.h"

namespace bd {

// A unit mesh: box and plane span [-0.5, 0.5], sphere, cylinder and capsule have diameter 1.
// The capsule's total height is heightOverDiameter (at least 1), so its caps stay round.
std::vector<Vec3> buildPrimitiveMesh(MeshShape shape, float heightOverDiameter = 1.0f);

// A flat strip of the given width along world-space path samples, facing up.
std::vector<Vec3> buildRoadMesh(const std::vector<Vec3>& samples, float width, const Vec3& offset);

// The vertices as the renderer uploads them: each position followed by its face's unit normal.
std::vector<Vec3> withFaceNormals(const std::vector<Vec3>& positions);

// The scale that turns the unit mesh into a renderer's size.
Vec3 primitiveScale(MeshShape shape, const Vec3& size);

}  // namespace bd
