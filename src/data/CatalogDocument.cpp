/*
 * Holds a catalog as an ordered JSON tree together with the layout noted when it was parsed.
 * Lookups and edits work directly on that tree, so whatever Put does not touch is carried through
 * to Text(), which dumps the tree with the noted indent and final line break. Both the constructor
 * and Parse make sure a "tracks" array exists, and the other methods rely on it without checking.
 * Entries that are not objects are skipped by the searches but stay in the document.
 */
#include "data/CatalogDocument.h"

#include <algorithm>
#include <limits>

namespace tovo {
namespace {

constexpr const char* kTracks = "tracks";
// The members a content tool owns; an entry's other members are the catalog maker's.
constexpr const char* kOwned[] = {"id", "code", "name", "detail", "urlAudio", "updateTime", "beat"};

}  // namespace

CatalogDocument::CatalogDocument() {
  doc_ = nlohmann::ordered_json::object();
  doc_[kTracks] = nlohmann::ordered_json::array();
}

std::optional<CatalogDocument> CatalogDocument::Parse(const std::string& text, std::string& error) {
  CatalogDocument d;
  try {
    d.doc_ = nlohmann::ordered_json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = std::string("not JSON: ") + e.what();
    return std::nullopt;
  }
  if (!d.doc_.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  auto tracks = d.doc_.find(kTracks);
  if (tracks == d.doc_.end()) {
    d.doc_[kTracks] = nlohmann::ordered_json::array();
  } else if (!tracks->is_array()) {
    error = "\"tracks\" is not an array";
    return std::nullopt;
  }
  // The indent is that of the first indented line; a document on one line stays on one.
  const size_t newline = text.find('\n');
  // A line break after the last visible character does not count, so one-line JSON that ends in a
  // newline stays compact.
  const size_t lastNonSpace = text.find_last_not_of(" \t\r\n");
  if (newline != std::string::npos && newline < lastNonSpace) {
    // For a text starting "{", newline, two spaces, this counts 2 and keeps the space as the
    // indent character.
    size_t i = newline + 1;
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ' ' || c == '\t') {
      size_t n = 0;
      while (i + n < text.size() && text[i + n] == c) ++n;
      d.indent_ = static_cast<int>(n);
      d.indentChar_ = c;
    } else {
      // Indent 0 still breaks lines when dumped, whereas the default -1 puts everything on one
      // line.
      d.indent_ = 0;
    }
  }
  d.finalNewline_ = !text.empty() && text.back() == '\n';
  return d;
}

size_t CatalogDocument::TrackCount() const { return doc_.at(kTracks).size(); }

// The pointer leads into the tree and is good only until the next Put, which may move the entries.
const nlohmann::ordered_json* CatalogDocument::Find(std::string_view code) const {
  for (const auto& entry : doc_.at(kTracks)) {
    if (!entry.is_object()) continue;
    auto it = entry.find("code");
    if (it != entry.end() && it->is_string() && it->get_ref<const std::string&>() == code) return &entry;
  }
  return nullptr;
}

const nlohmann::ordered_json* CatalogDocument::FindId(int64_t id) const {
  for (const auto& entry : doc_.at(kTracks)) {
    if (!entry.is_object()) continue;
    auto it = entry.find("id");
    if (it != entry.end() && it->is_number_integer() && it->get<int64_t>() == id) return &entry;
  }
  return nullptr;
}

int CatalogDocument::NextId() const {
  int64_t largest = 0;
  for (const auto& entry : doc_.at(kTracks)) {
    if (!entry.is_object()) continue;
    auto it = entry.find("id");
    if (it != entry.end() && it->is_number_integer()) largest = std::max(largest, it->get<int64_t>());
  }
  // Capping before adding keeps the sum within int. A largest id of 7 gives 8, but INT_MAX gives
  // INT_MAX again, so the result can be taken and callers should check it with FindId.
  return static_cast<int>(std::min<int64_t>(largest, std::numeric_limits<int>::max() - 1) + 1);
}

std::string CatalogDocument::BaseUrl() const {
  for (const auto& entry : doc_.at(kTracks)) {
    if (!entry.is_object()) continue;
    auto it = entry.find("urlAudio");
    if (it == entry.end() || !it->is_string()) continue;
    const std::string& url = it->get_ref<const std::string&>();
    const size_t at = url.rfind("/audio/");
    if (at != std::string::npos && at > 0 && url.find('/', at + 7) == std::string::npos) return url.substr(0, at);
  }
  return {};
}

bool CatalogDocument::Put(const SongData& song) {
  nlohmann::ordered_json& tracks = doc_[kTracks];
  const nlohmann::ordered_json value = song.ToJsonValue();
  for (auto& entry : tracks) {
    if (!entry.is_object()) continue;
    auto it = entry.find("code");
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string&>() != song.code) continue;
    // `value` is const, so reading a key it lacks is not allowed: ToJsonValue must write every key
    // in kOwned. Members already in the entry keep their place, and new ones go to its end.
    for (const char* key : kOwned) entry[key] = value[key];
    return true;
  }
  tracks.push_back(value);
  return false;
}

std::string CatalogDocument::Text() const {
  std::string text = doc_.dump(indent_, indentChar_);
  if (finalNewline_) text += '\n';
  return text;
}

}  // namespace tovo
