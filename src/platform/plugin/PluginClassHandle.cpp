/*
 * Binds a class name to a registered helper at construction and checks before each call that the
 * binding still holds. The stored generation is compared with the host's: a handle made at 3 goes
 * empty for good once the host reaches 4. The shared pointer may keep a replaced helper alive, but
 * calls through the handle no longer reach it.
 */
#include "platform/plugin/PluginClassHandle.h"

#include "platform/plugin/PluginClass.h"
#include "platform/plugin/PluginHost.h"

namespace engine {

PluginClassHandle::PluginClassHandle(std::string_view className)
    : name_(className), class_(PluginHost::Find(className)), generation_(PluginHost::Generation()) {}

PluginClassHandle::operator bool() const {
  return class_ && PluginHost::IsEnabled() && generation_ == PluginHost::Generation();
}

PluginCallResult PluginClassHandle::CallStatic(std::string_view method, const PluginArgs& args) const {
  if (!class_) return PluginCallResult::Failure("class not found: " + name_);
  if (!*this) return PluginCallResult::Failure("class no longer available: " + name_);
  return class_->Call(method, args);
}

}  // namespace engine
