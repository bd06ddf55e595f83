#pragma once

#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ObjectPool.h"

namespace engine {
class TextMesh;
}

namespace tovo {

// A floating text over a tile: a progress value ("40%") or "SPEED UP".
class PlaneTextScript : public engine::Behaviour {
 public:
  static constexpr std::string_view kSpeedUp = "SPEED UP";
  static constexpr bool kBold = true;

  engine::TextMesh* percentTxt = nullptr;
  // This copy's own pool handle, given when it was spawned; its delayed return to the
  // pool goes through it, so it can only ever return this turn of the copy.
  engine::PooledRef self;

  // Sets the text (short texts stay in the string's own buffer: no allocation).
  PlaneTextScript* Run(std::string_view text);
  // Lingers two seconds, then goes back to the pool.
  void Disappear();

 protected:
  void OnDisable() override;
};

}  // namespace tovo
