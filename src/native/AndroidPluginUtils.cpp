/*
 * Hands text and picture sharing to a static Java helper class through a cached class handle. Both
 * calls quietly do nothing when the native layer is off or the class cannot be validated; a call
 * that is made and fails is logged.
 */
#include "native/AndroidPluginUtils.h"

#include "native/PluginHelper.h"
#include "platform/engine/Log.h"

namespace tovo {

engine::PluginClassHandle AndroidPluginUtils::ajc;

const engine::PluginClassHandle& AndroidPluginUtils::Ajc() { return PluginHelper::CachedHandle(ajc, javaClass); }

void AndroidPluginUtils::ShareText(const std::string& name, const std::string& title, const std::string& message) {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return;
  engine::PluginCallResult r = Ajc().CallStatic("ShareText", {PluginHelper::Activity(), name, title, message});
  if (!r.ok) engine::Log::Error(std::string(TAG) + "ShareText: " + r.error);
}

bool AndroidPluginUtils::ShareImage(const std::string& name, const std::string& title, const std::string& path) {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return false;
  engine::PluginCallResult r = Ajc().CallStatic("ShareImage", {PluginHelper::Activity(), name, title, path});
  if (!r.ok) engine::Log::Error(std::string(TAG) + "ShareImage: " + r.error);
  // A successful share that answers anything else also gives false, so false alone does not mean
  // failure.
  return r.ok && r.value && *r.value == "clipboard";
}

}  // namespace tovo
