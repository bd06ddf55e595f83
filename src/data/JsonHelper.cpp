/*
 * Turns JSON text into record vectors and back, for documents shaped as {"Items":[...]}. Reading
 * goes through ParseText, which mends bad characters before parsing and turns exceptions into an
 * error string. FromJson then checks the top level and hands each object in Items to the record
 * type's FromJsonValue; ToJson collects ToJsonValue results and writes them through Dump. A
 * document that cannot be used yields an empty vector, so callers cannot tell it from an empty
 * list except by the log.
 */
#include "data/JsonHelper.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "data/BeatData.h"
#include "data/JsonTextRepair.h"
#include "data/SongData.h"
#include "platform/engine/Log.h"

namespace tovo {
namespace {

template <typename T>
const char* TypeName();
template <>
const char* TypeName<SongData>() { return "SongData"; }
template <>
const char* TypeName<BeatData>() { return "BeatData"; }

// A character that is not text (a bad byte, a lone surrogate) becomes U+FFFD instead of
// failing the whole document: one song's damaged name costs only that character.
bool ParseText(const std::string& text, nlohmann::json& out, std::string& error) {
  try {
    std::string mended;
    // Repair fills `mended` only when it replaced something; with no repairs the original text has
    // to be parsed, as `mended` is still empty.
    if (const size_t repairs = JsonTextRepair::Repair(text, mended); repairs > 0) {
      engine::Log::Write("JSON text: " + std::to_string(repairs) +
                         " character(s) that were not valid text replaced by U+FFFD");
      out = nlohmann::json::parse(mended);
    } else {
      out = nlohmann::json::parse(text);
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

std::string NotAnObject(const nlohmann::json& value) {
  return "the JSON document is " + std::string(value.type_name()) + ", not an object";
}

}  // namespace

// On a false return for a non-object, `out` still holds the parsed value, so callers must go by
// the result.
bool JsonHelper::ParseObject(const std::string& text, nlohmann::json& out, std::string& error) {
  if (!ParseText(text, out, error)) return false;
  if (out.is_object()) return true;
  error = NotAnObject(out);
  return false;
}

std::string JsonHelper::Dump(const nlohmann::ordered_json& value, bool prettyPrint) {
  return value.dump(prettyPrint ? 4 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

template <typename T>
std::vector<T> JsonHelper::FromJson(const std::string& json) {
  std::vector<T> items;
  nlohmann::json document;
  std::string error;
  // A failed parse leaves `document` null as well, so `parsed` has to be tested before is_null, or
  // broken text would pass silently as an empty document.
  const bool parsed = ParseText(json, document, error);
  // A document of just null holds no wrapper: empty, and nothing to report.
  if (parsed && document.is_null()) return items;
  if (parsed && !document.is_object()) error = NotAnObject(document);
  if (!parsed || !document.is_object()) {
    // C++ exceptions carry no stack text; the line keeps its two-space shape with none.
    engine::Log::Write(std::string("JsonHelper -> FromJson<") + TypeName<T>() + "> throw exp: " + error +
                       "  ");
    return items;
  }
  auto it = document.find("Items");
  if (it == document.end() || !it->is_array()) return items;
  Wrapper<T> wrapper;
  wrapper.Items.reserve(it->size());
  for (const auto& element : *it) {
    // Elements that are not objects are skipped: [{}, 3, {}] gives two records.
    if (element.is_object()) wrapper.Items.push_back(T::FromJsonValue(element));
  }
  // A member is not moved implicitly on return; without std::move the vector would be copied.
  return std::move(wrapper.Items);
}

template <typename T>
std::string JsonHelper::ToJson(const std::vector<T>& array) {
  return ToJson(array, false);
}

template <typename T>
std::string JsonHelper::ToJson(const std::vector<T>& array, bool prettyPrint) {
  // Made an array explicitly, so an empty vector writes {"Items":[]} and not a null.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& item : array) items.push_back(item.ToJsonValue());
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["Items"] = std::move(items);
  return Dump(document, prettyPrint);
}

// The template bodies live in this file, so a further record type needs its own lines here and a
// TypeName specialisation, or it fails to link.
template std::vector<SongData> JsonHelper::FromJson<SongData>(const std::string&);
template std::string JsonHelper::ToJson<SongData>(const std::vector<SongData>&);
template std::string JsonHelper::ToJson<SongData>(const std::vector<SongData>&, bool);
template std::vector<BeatData> JsonHelper::FromJson<BeatData>(const std::string&);
template std::string JsonHelper::ToJson<BeatData>(const std::vector<BeatData>&);
template std::string JsonHelper::ToJson<BeatData>(const std::vector<BeatData>&, bool);

}  // namespace tovo
