#pragma once

#include "platform/engine/Behaviour.h"

namespace engine {

// Gives the native helpers their per-frame turn and delivers their messages, from a
// scene object.
class PluginPump : public Behaviour {
 protected:
  void Update() override;
};

}  // namespace engine
