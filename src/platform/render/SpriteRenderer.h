#pragma once

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldDrawable.h"

namespace engine {

enum class SpriteDrawMode { Simple, Sliced };
// Floor lies on the object's XZ plane (the picture's top towards +z, like a tile on
// the road); Billboard faces the camera; Upright stands in the object's XY plane.
enum class SpriteOrientation { Floor, Billboard, Upright };

// A sprite in the world, centred on its object and sized by `size` (world units;
// zero means the sprite's own world size) times the object's scale (x and y: the
// picture's own axes, whichever way it lies).
class SpriteRenderer : public WorldDrawable {
 public:
  SpritePtr sprite;
  Color color = Color::White();
  Vector2 size{0, 0};
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  SpriteOrientation orientation = SpriteOrientation::Upright;
  BlendMode blendMode = BlendMode::Alpha;
  bool flipX = false, flipY = false;

  // The size drawn before scaling.
  Vector2 drawSize() const;
  void Draw(Renderer& renderer, const CameraBasis& camera) override;

  // World position of a point (x, y) of the picture's plane, centre at 0.
  Vector3 PlanePoint(const CameraBasis& camera, float x, float y) const;
};

}  // namespace engine
