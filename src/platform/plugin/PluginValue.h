#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// The app's activity as the helpers receive it; empty (id 0) when the native layer is off.
struct PluginActivity {
  int id = 0;
  explicit operator bool() const { return id != 0; }
};

enum class PluginType { Activity, Int, Bool, String };

// One argument of a helper call, as the phone's bridge would box it.
using PluginValue = std::variant<PluginActivity, int, bool, std::string>;
using PluginArgs = std::vector<PluginValue>;

// What a helper call gave back: a text or nothing, or the reason it failed.
struct PluginCallResult {
  bool ok = true;
  std::optional<std::string> value;
  std::string error;

  static PluginCallResult Nothing() { return {}; }
  static PluginCallResult Text(std::string text) { return {true, std::move(text), {}}; }
  static PluginCallResult Failure(std::string why) { return {false, std::nullopt, std::move(why)}; }
};

const char* ToString(PluginType type);
PluginType TypeOf(const PluginValue& value);

}  // namespace engine
