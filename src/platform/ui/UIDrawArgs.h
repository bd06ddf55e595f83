#pragma once

#include "platform/engine/Math.h"
#include "platform/ui/Affine2D.h"
#include "platform/ui/Rect.h"

namespace engine {

// What the draw pass hands a widget: where its space sits on the canvas, its own
// rectangle there, and the alpha and tint inherited from above.
struct UIDrawArgs {
  Affine2D toCanvas;     // element space (y up) to canvas (y up)
  Rect rect;             // the element's own rectangle
  Vector2 pivot{0.5f, 0.5f};
  float canvasHeight = 1280;
  float alpha = 1;       // product of the canvas groups above
  Color tint = Color::White();  // a button's state colour, when this is its target
};

// A rectangle of the element's space as the renderer takes it: the unturned box in
// canvas pixels (y down), the clockwise turn and the point it turns about (0..1 of the
// box, from its top-left corner).
struct ScreenBox {
  float x = 0, y = 0, w = 0, h = 0;
  float rotation = 0;
  Vector2 pivot{0.5f, 0.5f};
};

// `local` is a rectangle in the element's own space; the turn is about the element's pivot.
ScreenBox ToScreenBox(const Affine2D& toCanvas, const Rect& local, float canvasHeight);

// Bounds of a rectangle of the element's space on the screen (canvas pixels, y down).
Rect ScreenBounds(const Affine2D& toCanvas, const Rect& local, float canvasHeight);
Rect Intersect(const Rect& a, const Rect& b);

// Canvas (y up) to screen pixels (y down) and back.
inline Vector2 CanvasToScreen(Vector2 p, float canvasHeight) { return {p.x, canvasHeight - p.y}; }
inline Vector2 ScreenToCanvas(Vector2 p, float canvasHeight) { return {p.x, canvasHeight - p.y}; }

}  // namespace engine
