/*
 * Maps argument values to their type tags and the tags to the names shown in failure texts.
 */
#include "platform/plugin/PluginValue.h"

namespace engine {

const char* ToString(PluginType type) {
  switch (type) {
    case PluginType::Activity: return "Activity";
    case PluginType::Int: return "int";
    case PluginType::Bool: return "boolean";
    case PluginType::String: return "String";
  }
  return "?";
}

// The variant's index is the enum value, so PluginType must list its entries in the order of
// PluginValue's alternatives: a bool has index 2, which is PluginType::Bool.
PluginType TypeOf(const PluginValue& value) { return static_cast<PluginType>(value.index()); }

}  // namespace engine
