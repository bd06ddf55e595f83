/*
 * Copies single JSON members into typed fields, writing a field only after its value has passed
 * the checks. Member() finds the value, ToInt64() brings numbers into one 64-bit form, and
 * ReadInt() narrows that further.
 */
#include "data/JsonFields.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tovo {
namespace {

const nlohmann::json* Member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  // The pointer refers into `object` and holds only while that member stays in place.
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

bool JsonFields::ToInt64(const nlohmann::json& value, int64_t& out) {
  // is_number_integer() is also true for unsigned values, which need their own range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(u);
    return true;
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // 2^63 is exact in a double; anything at or past it would not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(d) || d < -kLimit || d >= kLimit) return false;
    // The range check must come first, as casting a double that does not fit is undefined
    // behaviour.
    out = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

void JsonFields::ReadInt(const nlohmann::json& object, const char* key, int& field) {
  const auto* member = Member(object, key);
  int64_t v = 0;
  if (!member || !ToInt64(*member, v)) return;
  // Compared in 64 bits before narrowing, so 3000000000 leaves the field alone instead of wrapping
  // to a negative number.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return;
  field = static_cast<int>(v);
}

void JsonFields::ReadInt64(const nlohmann::json& object, const char* key, int64_t& field) {
  const auto* member = Member(object, key);
  int64_t v = 0;
  if (member && ToInt64(*member, v)) field = v;
}

void JsonFields::ReadBool(const nlohmann::json& object, const char* key, bool& field) {
  const auto* member = Member(object, key);
  if (member && member->is_boolean()) field = member->get<bool>();
}

void JsonFields::ReadString(const nlohmann::json& object, const char* key, std::string& field) {
  const auto* member = Member(object, key);
  if (member && member->is_string()) field = member->get<std::string>();
}

}  // namespace tovo
