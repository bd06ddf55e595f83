#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/plugin/PluginValue.h"

namespace engine {

class PluginClass;

// A handle to a helper class made from its fully qualified name, as the bridges keep it.
// A handle made while the class is missing is empty and its calls fail; a handle goes
// empty when the native layer is switched off or the helpers are set up anew.
class PluginClassHandle {
 public:
  PluginClassHandle() = default;
  explicit PluginClassHandle(std::string_view className);

  explicit operator bool() const;
  const std::string& className() const { return name_; }
  PluginCallResult CallStatic(std::string_view method, const PluginArgs& args = {}) const;
  void Reset() { *this = PluginClassHandle(); }

 private:
  std::string name_;
  std::shared_ptr<PluginClass> class_;
  uint64_t generation_ = 0;
};

}  // namespace engine
