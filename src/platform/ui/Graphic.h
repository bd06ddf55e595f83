#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/UIDrawArgs.h"

namespace engine {

class Renderer;
class RectTransform;

// Something the draw pass paints in an element's rectangle: an image or a text. At most
// one per scene object. Fades and tweens aimed at a graphic die with it.
class Graphic : public Behaviour, public IRaycastTarget {
 public:
  ~Graphic() override;

  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  float alpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }

  // Whether the graphic catches pointer events inside its rectangle.
  bool raycastTarget = true;
  bool IsRaycastTarget() const override { return raycastTarget && enabled(); }

  RectTransform* rectTransform() const;

  virtual void Draw(Renderer& renderer, const UIDrawArgs& args) = 0;

 protected:
  void Awake() override;
  // The colour to paint with: own colour × tint, alpha × inherited alpha.
  static Color Final(Color own, const UIDrawArgs& args);

 private:
  Color color_ = Color::White();
};

}  // namespace engine
