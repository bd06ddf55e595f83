#pragma once

#include <memory>
#include <vector>

#include "platform/engine/SmallFunction.h"

namespace tovo {

// One tile of the built level: when the ball lands on it, where it lies, the hop that
// leaves it and what is special about it. The builder fills the first group; the tile
// spawner writes the run-time group while the level plays.
struct MapState {
  int index = 0;
  int lane = 0;
  float atTime = 0.0f;
  float duration = 0.0f;
  float pointZ = 0.0f;
  float pointX = 0.0f;
  float length = 0.0f;
  float height = 0.0f;
  bool isFirst = false;
  bool isEnd = false;
  float speedMove = 0.0f;
  int percent = 0;
  int checkPoint = 0;
  bool hasFake = false;
  int loop = 0;

  // Run-time fields, owned by the tile spawner.
  float positionX = 0.0f;
  engine::SmallFunction<void()> onPlayerCollider;
  engine::SmallFunction<void()> onBGChangeSprite;
  MapState* last = nullptr;  // not owned
};

// Tiles are held by pointer so the ball and the visible tiles can keep references to
// them while the level lives, whatever the list does meanwhile.
using MapStateList = std::vector<std::unique_ptr<MapState>>;

}  // namespace tovo
