#pragma once

#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace tovo {

// The colours of one sprite theme: a night sky over the road, the tiles, their
// outline and the landing flash all come from here, so a theme always reads as one.
struct ThemePalette {
  std::string name;
  engine::Color skyTop, skyHorizon, ground;  // background gradient stops
  engine::Color sun, sunGlow;                // the big orb on the horizon
  engine::Color orb;                         // small floating glows
  engine::Color grid;                        // perspective grid on the ground
  engine::Color tileTop, tileBottom;         // tile body
  engine::Color tileGlow;                    // halo around the tile
  engine::Color stroke;                      // tile outline
  engine::Color flash;                       // landing burst

  static const std::vector<ThemePalette>& All();
};

}  // namespace tovo
