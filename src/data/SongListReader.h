#pragma once

#include <optional>
#include <string_view>

#include "data/SongData.h"

namespace tovo {

// Reads a catalog or a profile document straight into song records, one pass over the
// text with no JSON tree in between: a catalog or profile of tens of thousands of songs
// is read in a few milliseconds instead of a tree of every beat tick being built first.
// It reads exactly what the tree reader would (the same members, the same defaults for
// missing or wrong-typed ones, the same cuts and ranges), and only documents where that
// is certain: anything else (a repeated member, a number written as a fraction or with
// an exponent, a character the text repair would mend, a document that is not JSON)
// makes it give up, and the caller reads the document the general way.
class SongListReader {
 public:
  struct Document {
    bool isObject = false;
    // Whole-number members of the top level, when present as such.
    std::optional<int64_t> playCount;
    std::optional<int64_t> money;
    // Each song array, when the member is present; `...Null` when it is present as null.
    std::optional<SongData::List> tracks;
    std::optional<SongData::List> songList;
    bool songListNull = false;
    std::optional<SongData::List> keptSongs;
    // Everything read is in the form the game writes: no unknown member, no value of
    // another type, none held to its range or cut. Writing such a document again
    // changes nothing but what changed since.
    bool asWritten = false;
  };

  // nullopt when the reader gives up (the document is then read the general way).
  static std::optional<Document> Read(std::string_view text);
};

}  // namespace tovo
