#pragma once

#include <vector>

namespace engine {

// Screen-space triangles with texture coordinates (0..1 of the texture), built by the
// meshers and handed to the renderer. Reused frame after frame: clearing keeps memory.
struct MeshVertex {
  float x = 0, y = 0, u = 0, v = 0;
};

struct MeshBuffer {
  std::vector<MeshVertex> vertices;
  std::vector<int> indices;

  MeshBuffer() {
    vertices.reserve(4096);
    indices.reserve(8192);
  }
  void Clear() {
    vertices.clear();
    indices.clear();
  }
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  int Add(float x, float y, float u, float v) {
    vertices.push_back({x, y, u, v});
    return static_cast<int>(vertices.size()) - 1;
  }
  void Triangle(int a, int b, int c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
  }
};

}  // namespace engine
