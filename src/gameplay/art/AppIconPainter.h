#pragma once

#include "platform/render/Image.h"

namespace tovo {

// The game's own icon: the glowing ball above the tiles of a night road, on a rounded
// square. Painted at any size (the desktop's icon sizes, the window's icon) from the same
// drawing, so every size is sharp.
class AppIconPainter {
 public:
  static engine::Image Paint(int size);
};

}  // namespace tovo
