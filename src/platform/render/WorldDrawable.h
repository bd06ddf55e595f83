#pragma once

#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace engine {

class Renderer;
struct CameraBasis;

// Something the world pass draws (sprites, 3D texts, particles). It takes part while
// active and enabled; a subclass that overrides OnEnable/OnDisable calls these too.
class WorldDrawable : public Behaviour {
 public:
  // Higher draws later (on top). Among equal orders, farther draws first.
  int sortingOrder = 0;

  virtual void Draw(Renderer& renderer, const CameraBasis& camera) = 0;
  // The point whose distance from the camera sorts it.
  virtual Vector3 SortPoint() const;

  uint64_t registrationOrder() const { return registration_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t registration_ = 0;
};

}  // namespace engine
