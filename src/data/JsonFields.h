#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tovo {

// Reads one member of a record's JSON object into a field. A member that is missing,
// null, of the wrong type or out of the field's range leaves the field as it was, so a
// damaged value never stops a profile or catalog from loading.
class JsonFields {
 public:
  static void ReadInt(const nlohmann::json& object, const char* key, int& field);
  static void ReadInt64(const nlohmann::json& object, const char* key, int64_t& field);
  static void ReadBool(const nlohmann::json& object, const char* key, bool& field);
  static void ReadString(const nlohmann::json& object, const char* key, std::string& field);

  // A JSON number as a 64-bit integer: fractions are cut off (1.5 reads 1), values
  // beyond the 64-bit range and non-numbers give false.
  static bool ToInt64(const nlohmann::json& value, int64_t& out);
};

}  // namespace tovo
