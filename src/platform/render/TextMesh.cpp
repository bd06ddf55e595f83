/*
 * Moves the object's position into camera space, drops text outside the clip range or too small to
 * read, and passes the rest to the renderer as flat screen text.
 */
#include "platform/render/TextMesh.h"

#include "platform/engine/GameObject.h"
#include "platform/render/CameraView.h"

namespace engine {

void TextMesh::Draw(Renderer& renderer, const CameraBasis& camera) {
  if (text.empty() || color.a <= 0.0f) return;
  Vector3 v = camera.ToView(transform()->position());
  if (v.z < camera.nearClip || v.z > camera.farClip) return;
  // With size 1, scale 1 and focal 1000, depth 20 gives 50 pixels; depth 600 gives about 1.7,
  // which is skipped.
  float pixels = characterSize * std::fabs(transform()->lossyScale().y) * camera.focal / v.z;
  if (pixels < 2.0f) return;
  Vector2 s = camera.Project(v);
  renderer.DrawText(text, s.x, s.y, 0, 0, pixels, color, alignment, bold);
}

}  // namespace engine
