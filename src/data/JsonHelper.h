#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tovo {

// JSON documents whose top level is an array, kept as {"Items":[...]}, plus the parse and
// write steps every record document shares. Nothing here throws.
class JsonHelper {
 public:
  template <typename T>
  struct Wrapper {
    std::vector<T> Items;
  };

  // Defined for SongData and BeatData.
  // The Items of a wrapper document; empty on "{}", on a document without Items and on
  // text that is not JSON (which also writes a log line).
  template <typename T>
  static std::vector<T> FromJson(const std::string& json);
  template <typename T>
  static std::string ToJson(const std::vector<T>& array);
  template <typename T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint);

  // Parses text whose top level must be an object; on failure `error` says why.
  static bool ParseObject(const std::string& text, nlohmann::json& out, std::string& error);
  // Compact, or indented by four spaces. Bytes that are not UTF-8 (file names need not
  // be) become U+FFFD, so writing a document never fails.
  static std::string Dump(const nlohmann::ordered_json& value, bool prettyPrint = false);
};

}  // namespace tovo
