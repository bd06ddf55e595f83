#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {

// Gives the advert service its per-frame turn, on real time, from a scene object.
class AdServiceDriver : public Behaviour {
 protected:
  void Update() override;
};

}  // namespace engine
