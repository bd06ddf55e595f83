/*
 * Passes share requests to a Java class through static calls. Sharing an image takes two steps:
 * ShareImage starts it and returns a ticket, and ShareImageState is then asked about that ticket
 * until it stops answering Pending. Off the native platform, or without the class handle, nothing
 * is called and the methods report failure or do nothing.
 */
#include "native/AndroidPluginUtils.h"

#include <charconv>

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

// Returns a ticket above 0, or 0 for any failure.
int AndroidPluginUtils::ShareImage(const std::string& name, const std::string& title, const std::string& path) {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return 0;
  engine::PluginCallResult r = Ajc().CallStatic("ShareImage", {PluginHelper::Activity(), name, title, path});
  if (!r.ok) engine::Log::Error(std::string(TAG) + "ShareImage: " + r.error);
  if (!r.ok || !r.value || r.value->empty()) return 0;
  int ticket = 0;
  const auto [end, ec] = std::from_chars(r.value->data(), r.value->data() + r.value->size(), ticket);
  // The whole text must be a number: "12" gives 12, while "12x", "-3" or a value too big for int
  // gives 0.
  return ec == std::errc() && end == r.value->data() + r.value->size() && ticket > 0 ? ticket : 0;
}

AndroidPluginUtils::ShareState AndroidPluginUtils::ShareImageState(int ticket) {
  if (ticket <= 0 || !PluginHelper::IsNativePlatform() || !Ajc()) return ShareState::Failed;
  engine::PluginCallResult r = Ajc().CallStatic("ShareImageResult", {PluginHelper::Activity(), ticket});
  if (!r.ok) {
    engine::Log::Error(std::string(TAG) + "ShareImageResult: " + r.error);
    return ShareState::Failed;
  }
  if (r.value && *r.value == "pending") return ShareState::Pending;
  // Any answer other than the two known words, or none at all, counts as Failed, so polling ends.
  return r.value && *r.value == "copied" ? ShareState::Copied : ShareState::Failed;
}

}  // namespace tovo
