#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plugin/PluginValue.h"

namespace engine {

// One helper class, named as on the phone ("com.tarvik.helper.Picker"), whose static
// methods are called by name with an argument list. A method is found by its name and
// the types of its arguments, so a call with the wrong arguments fails as on the phone
// instead of reading past the list.
class PluginClass {
 public:
  explicit PluginClass(std::string className) : className_(std::move(className)) {}
  virtual ~PluginClass() = default;
  PluginClass(const PluginClass&) = delete;
  PluginClass& operator=(const PluginClass&) = delete;

  const std::string& className() const { return className_; }

  // Main thread. Never throws: an unknown method, bad arguments or an empty activity
  // come back as a failure with the reason.
  PluginCallResult Call(std::string_view method, const PluginArgs& args);

  // Main thread, once per frame while the native layer is on.
  virtual void Update() {}
  // Main thread: a file dropped on the window; true when this helper takes it.
  virtual bool TakeDroppedFile(const std::string& path) {
    (void)path;
    return false;
  }

 protected:
  using Method = std::function<PluginCallResult(const PluginArgs&)>;
  void Define(std::string name, std::vector<PluginType> signature, Method method);

  static const std::string& Str(const PluginArgs& a, size_t i) { return std::get<std::string>(a[i]); }
  static int Int(const PluginArgs& a, size_t i) { return std::get<int>(a[i]); }
  static bool Bool(const PluginArgs& a, size_t i) { return std::get<bool>(a[i]); }

 private:
  struct Entry {
    std::string name;
    std::vector<PluginType> signature;
    Method method;
  };
  std::string Describe(std::string_view method, const PluginArgs& args) const;

  std::string className_;
  std::vector<Entry> methods_;
};

}  // namespace engine
