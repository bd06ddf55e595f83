/*
 * Runs a helper's methods by name. Define adds entries, and Call walks them in that order and runs
 * the first whose name, argument count and argument types agree, so one name may have several
 * signatures. Refusals come back as failures whose text Describe builds from the argument types.
 */
#include "platform/plugin/PluginClass.h"

#include <exception>

namespace engine {

void PluginClass::Define(std::string name, std::vector<PluginType> signature, Method method) {
  methods_.push_back({std::move(name), std::move(signature), std::move(method)});
}

// Lists types, not values: an activity and a text give "Class.method(Activity, String)".
std::string PluginClass::Describe(std::string_view method, const PluginArgs& args) const {
  std::string text = className_ + "." + std::string(method) + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    text += ToString(TypeOf(args[i]));
  }
  return text + ")";
}

PluginCallResult PluginClass::Call(std::string_view method, const PluginArgs& args) {
  for (const Entry& e : methods_) {
    if (e.name != method || e.signature.size() != args.size()) continue;
    bool match = true;
    for (size_t i = 0; i < args.size() && match; ++i) match = TypeOf(args[i]) == e.signature[i];
    if (!match) continue;
    // Checked before the method runs, so a method body does not have to handle an empty activity.
    for (const PluginValue& v : args) {
      if (const auto* a = std::get_if<PluginActivity>(&v); a && !*a) {
        return PluginCallResult::Failure("no activity for " + Describe(method, args));
      }
    }
    try {
      return e.method(args);
    } catch (const std::exception& ex) {
      return PluginCallResult::Failure(Describe(method, args) + ": " + ex.what());
    }
  }
  return PluginCallResult::Failure("no static method " + Describe(method, args));
}

}  // namespace engine
