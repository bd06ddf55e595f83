#pragma once

#include "platform/ui/Graphic.h"

namespace tovo {

// Alpha of a UI text or image, keeping its colour.
struct CanvasExtensions {
  static void SetAlpha(engine::Graphic* g, float a) {
    if (g) g->SetAlpha(a);
  }
};

}  // namespace tovo
