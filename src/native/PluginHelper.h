#pragma once

#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/plugin/PluginClassHandle.h"
#include "platform/plugin/PluginValue.h"

namespace tovo {

// The common access code of the native bridges: the activity and bundle identifier
// every helper call carries, and the check that a helper class is there and usable.
// On the desktop the helpers are the helper host's own classes; with the native layer
// switched off (--no-native) nothing is usable and every bridge does nothing.
class PluginHelper : public engine::Behaviour {
 public:
  static constexpr const char* TAG = "[PluginHelper] ";

  // Whether this build reaches native helpers at all (a phone build on its phone).
  static bool IsNativePlatform();
  static engine::PluginActivity Activity();
  static std::string bundle();
  // Whether the helper class `className` is present and answers its Validate.
  static bool Validate(const std::string& className);

  // The --no-native switch.
  static void SetNativeDisabled(bool disabled);

  // A bridge's Ajc: the cached handle, made once Validate(javaClass) succeeds; a failed
  // validation leaves it empty so the next access tries again.
  static const engine::PluginClassHandle& CachedHandle(engine::PluginClassHandle& cache, const char* javaClass);

 private:
  static engine::PluginActivity activity;
};

}  // namespace tovo
