#pragma once

#include "platform/render/Image.h"

namespace tovo {

// Pictures that live on the road: the ball, the checkpoint stars, sparks and the
// road strip under the tiles.
class WorldArtPainter {
 public:
  static engine::Image Ball();                 // 128×128 glossy sphere
  static engine::Image CheckpointStars(int n); // n gold stars in a row, 128 high
  static engine::Image Spark();                // 32×32 soft white dot, tinted by the emitter
  static engine::Image Road();                 // 192×512 three-lane strip, tiles along its length
  static engine::Image Glow();                 // 128×128 soft round halo
};

}  // namespace tovo
