/*
 * Turns a sprite placed in the world into textured quads for the renderer. Draw works in the
 * picture's own plane, centred on 0, and PlanePoint carries each corner into the world through
 * flip, scale, rotation and position. A sliced sprite with borders becomes up to nine quads,
 * anything else one. Sprites without a texture, size or alpha draw nothing.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/engine/GameObject.h"
#include "platform/render/CameraView.h"

namespace engine {

namespace {

// Adds up the local angles to the root: a parent at 30° and a child at 15° about y give 45°.
Vector3 WorldEuler(const Transform* t) {
  Vector3 e{};
  for (; t; t = t->parent()) e += t->localEulerAngles();
  return e;
}

}  // namespace

Vector2 SpriteRenderer::drawSize() const {
  // Both sides must be positive; a size with one zero falls back to the sprite's own.
  if (size.x > 0 && size.y > 0) return size;
  return sprite ? sprite->worldSize() : Vector2{0, 0};
}

Vector3 SpriteRenderer::PlanePoint(const CameraBasis& camera, float x, float y) const {
  const Transform* t = transform();
  Vector3 scale = t->lossyScale();
  Vector3 origin = t->position();
  if (flipX) x = -x;
  if (flipY) y = -y;
  Vector3 euler = WorldEuler(t);
  switch (orientation) {
    case SpriteOrientation::Floor:
      return origin + RotateEuler({x * scale.x, 0, y * scale.y}, euler);
    case SpriteOrientation::Billboard: {
      // Only the roll about the view axis applies to a picture that faces the camera.
      float c = std::cos(euler.z * kDeg2Rad), s = std::sin(euler.z * kDeg2Rad);
      float rx = (x * c - y * s) * scale.x, ry = (x * s + y * c) * scale.y;
      return origin + camera.right * rx + camera.up * ry;
    }
    case SpriteOrientation::Upright:
    default:
      return origin + RotateEuler({x * scale.x, y * scale.y, 0}, euler);
  }
}

void SpriteRenderer::Draw(Renderer& renderer, const CameraBasis& camera) {
  if (!sprite || !sprite->texture || color.a <= 0.0f) return;
  Vector2 s = drawSize();
  if (s.x <= 0 || s.y <= 0) return;
  float hx = s.x * 0.5f, hy = s.y * 0.5f;

  if (drawMode == SpriteDrawMode::Simple || !sprite->sliced()) {
    Vector3 corners[4] = {PlanePoint(camera, -hx, -hy), PlanePoint(camera, hx, -hy), PlanePoint(camera, hx, hy),
                          PlanePoint(camera, -hx, hy)};
    renderer.DrawWorldQuadRegion(*sprite, corners, color, Renderer::FullRegion(*sprite), blendMode);
    return;
  }

  // Nine patches: the borders keep their world size (pixels / pixelsPerUnit).
  float ppu = sprite->pixelsPerUnit;
  float bl = sprite->borderLeft / ppu, br = sprite->borderRight / ppu;
  float bt = sprite->borderTop / ppu, bb = sprite->borderBottom / ppu;
  float kx = bl + br > s.x ? s.x / (bl + br) : 1.0f, ky = bt + bb > s.y ? s.y / (bt + bb) : 1.0f;
  // One factor for both axes keeps the corners in shape: borders of 0.5 + 0.5 on a width of 0.8
  // scale to 0.4 each, and roomy heights shrink by the same 0.8.
  kx = ky = std::min(kx, ky);
  const float xs[4] = {-hx, -hx + bl * kx, hx - br * kx, hx};
  const float ys[4] = {-hy, -hy + bb * ky, hy - bt * ky, hy};  // bottom to top
  const float px[4] = {0, static_cast<float>(sprite->borderLeft),
                       static_cast<float>(sprite->width - sprite->borderRight), static_cast<float>(sprite->width)};
  // Texture rows run top down, the plane's y bottom up.
  const float py[4] = {static_cast<float>(sprite->height), static_cast<float>(sprite->height - sprite->borderBottom),
                       static_cast<float>(sprite->borderTop), 0};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Skips patches with no area, such as a side without a border.
      if (xs[c + 1] <= xs[c] || ys[r + 1] <= ys[r]) continue;
      Vector3 corners[4] = {PlanePoint(camera, xs[c], ys[r]), PlanePoint(camera, xs[c + 1], ys[r]),
                            PlanePoint(camera, xs[c + 1], ys[r + 1]), PlanePoint(camera, xs[c], ys[r + 1])};
      // Row 0 is the bottom: with height 64 and borders of 8, py is 64, 56, 8, 0, so its region
      // starts at 56 and is 8 tall.
      TextureRegion region{sprite->x + px[c], sprite->y + py[r + 1], px[c + 1] - px[c], py[r] - py[r + 1]};
      renderer.DrawWorldQuadRegion(*sprite, corners, color, region, blendMode);
    }
  }
}

}  // namespace engine
