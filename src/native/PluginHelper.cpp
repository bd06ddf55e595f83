/*
 * Gives the plugin bridges their common ground: whether the native layer is on, the current
 * activity, and class handles that are checked before use. A bridge keeps its own handle and
 * passes it to CachedHandle, which validates the class when the handle is empty.
 */
#include "native/PluginHelper.h"

#include "platform/engine/Log.h"
#include "platform/plugin/PluginHost.h"

namespace tovo {

engine::PluginActivity PluginHelper::activity;

bool PluginHelper::IsNativePlatform() { return engine::PluginHost::IsEnabled(); }

engine::PluginActivity PluginHelper::Activity() {
  if (!IsNativePlatform()) return {};
  // An empty activity is not kept as an answer; the next call asks again.
  if (!activity) activity = engine::PluginHost::CurrentActivity();
  return activity;
}

std::string PluginHelper::bundle() { return engine::PluginHost::BundleIdentifier(); }

bool PluginHelper::Validate(const std::string& className) {
  if (!IsNativePlatform() || !Activity()) return false;
  engine::PluginClassHandle handle(className);
  engine::PluginCallResult result = handle.CallStatic("Validate");
  if (!result.ok) {
    engine::Log::Error(std::string(TAG) + "Validate " + result.error);
    return false;
  }
  // A class counts as valid when its static Validate returns non-empty text, whatever the text
  // says.
  if (result.value && !result.value->empty()) return true;
  engine::Log::Write(std::string(TAG) + result.value.value_or(""));
  return false;
}

void PluginHelper::SetNativeDisabled(bool disabled) {
  engine::PluginHost::SetEnabled(!disabled);
  // Drops the cached activity so that one from before the switch is not reused.
  activity = {};
}

const engine::PluginClassHandle& PluginHelper::CachedHandle(engine::PluginClassHandle& cache, const char* javaClass) {
  // An empty handle includes one of a layer since switched off or set up anew.
  if (!cache) {
    cache.Reset();
    // A failed check leaves the cache empty, so callers must test the handle, and the next call
    // tries again.
    if (Validate(javaClass)) cache = engine::PluginClassHandle(javaClass);
  }
  return cache;
}

}  // namespace tovo
