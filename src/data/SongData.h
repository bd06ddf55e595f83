#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/BeatData.h"
#include "data/UnlockType.h"

namespace tovo {

// One song of the catalog or of the player's list. The list, the current song and the
// game hold the same record, so a change through one is seen by all.
struct SongData {
  static constexpr int kMaxStars = 3;
  // A stored value out of its range (edited by hand, or from a damaged copy) must not
  // turn into a negative price or score, or a fourth star: each is held to its range.
  void HoldToRange();

  int id = 0;
  std::string code;
  std::string name;
  std::string detail;
  std::string urlAudio;
  std::string updateTime;
  // Records the game makes itself (the file-picker entry, local songs) carry none.
  std::optional<BeatData> beat;
  bool isLocal = false;
  int bestScore = 0;
  bool isMusicBackground = false;
  UnlockType unlockType = UnlockType::NONE;
  int unlockValue = 0;
  int star = 0;

  // A missing beat reads exactly like one with start 0 and no ticks.
  int64_t BeatStart() const { return beat ? beat->start : 0; }
  const std::vector<int64_t>& BeatList() const;

  // Every member is written, in the profile's member order.
  nlohmann::ordered_json ToJsonValue() const;
  // Any member order; unknown members ignored; a missing or wrong-typed member keeps
  // the new-record value. An unlockType outside 0..2 reads as NONE; a negative score or
  // price reads as 0, and stars are held to 0..3.
  static SongData FromJsonValue(const nlohmann::json& value);

  // Song arrays of the catalog and the profile. Elements that are not objects are
  // skipped on reading; empty pointers are skipped on writing.
  using List = std::vector<std::shared_ptr<SongData>>;
  static nlohmann::ordered_json ListToJsonValue(const List& songs);
  static List ListFromJsonValue(const nlohmann::json& value);
  // Appends the list as JsonHelper::Dump(ListToJsonValue(songs)) writes it, byte for
  // byte, without building the JSON tree of every beat tick first.
  static void AppendListJson(const List& songs, std::string& out);
};

}  // namespace tovo
