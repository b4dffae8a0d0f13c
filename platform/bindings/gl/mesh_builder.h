#pragma once
// Vertex positions of the primitive meshes, three per triangle (a, b, c) with cross(b - a, c - a)
// pointing out of the surface. Lighting is flat: the renderer gives each vertex its face's normal.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/rendering.h"

namespace bd {

// A unit mesh: box and plane span [-0.5, 0.5], sphere, cylinder and capsule have diameter 1.
// The capsule's total height is heightOverDiameter (at least 1), so its caps stay round.
std::vector<Vec3> buildPrimitiveMesh(MeshShape shape, float heightOverDiameter = 1.0f);

// A flat strip of the given width along world-space path samples, facing up, one quad for each
// straight stretch. With a hole, the band of that width down its middle is left out (another road
// lies over it there).
std::vector<Vec3> buildRoadMesh(const std::vector<Vec3>& samples, float width, const Vec3& offset, float hole = 0);

// A triangle list as the renderer uploads it: vertices (each position followed by a unit normal)
// and three indices per triangle, in the list's order and winding. A triangle's last vertex, the one
// flat shading takes, carries that face's normal; its other corners share any vertex at their
// place, so far fewer vertices are shaded than three a triangle.
struct IndexedMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};
IndexedMesh indexedWithFaceNormals(const std::vector<Vec3>& positions);

// The scale that turns the unit mesh into a renderer's size.
Vec3 primitiveScale(MeshShape shape, const Vec3& size);

}  // namespace bd
