#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/SongData.h"

namespace tovo {

// A catalog document (dravel.json) opened for editing by content tools. Entries are
// added or replaced by code; everything else in the document (other entries, members
// the game does not know, member order) stays as it was, and the text is written back
// in the form it was read in: compact stays compact, an indented document keeps its
// indent and its closing line break.
class CatalogDocument {
 public:
  // An empty catalog ({"tracks":[]}), compact.
  CatalogDocument();

  // nullopt with `error` when the text is not a JSON object, or its "tracks" is there
  // but not an array.
  static std::optional<CatalogDocument> Parse(const std::string& text, std::string& error);

  size_t TrackCount() const;
  // The entry whose "code" is `code`, or null.
  const nlohmann::ordered_json* Find(std::string_view code) const;
  // The entry whose "id" is `id`, or null.
  const nlohmann::ordered_json* FindId(int64_t id) const;
  // One more than the largest whole-number "id" of the entries, at least 1.
  int NextId() const;
  // The content root the entries' urlAudio share ("http://host:port" of a first entry
  // whose address ends in /audio/<file>), or empty when none does.
  std::string BaseUrl() const;

  // Adds `song` at the end as a full entry, or, when an entry has its code, writes
  // its id, code, name, detail, urlAudio, updateTime and beat into that entry in place
  // and leaves the entry's other members alone. True when an entry was replaced.
  bool Put(const SongData& song);

  // The document in the form it was read in.
  std::string Text() const;

 private:
  nlohmann::ordered_json doc_;
  int indent_ = -1;  // -1: compact
  char indentChar_ = ' ';
  bool finalNewline_ = false;
};

}  // namespace tovo
