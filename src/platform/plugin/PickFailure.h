#pragma once

#include <string>
#include <string_view>

namespace engine {

// Why a pick (chosen or dropped file) gave no song, as the picker's failure message
// carries it: "<kind>: <detail>", for instance "not-audio: notes.txt". The kind lets
// the menu tell the player what went wrong; the detail is a file name or the reason
// in the chooser's own words. A message in no known form reads as Failed with the
// whole text as its detail, so older or foreign texts still arrive.
struct PickFailure {
  enum class Kind {
    Cancelled,  // the player closed the chooser without a file
    NoChooser,  // no chooser program or service on this desktop
    Busy,       // a chooser is already open
    NotAudio,   // the file is not in an audio format the game plays; detail: its name
    Unreadable, // the file could not be opened; detail: its name
    Failed,     // anything else: the chooser failed, the copy failed...
  };

  Kind kind = Kind::Failed;
  std::string detail;

  // The failure message the picker sends.
  std::string Message() const;
  static std::string Message(Kind kind, std::string_view detail);
  static PickFailure Parse(std::string_view message);
  // The kind's word in a message ("cancelled", "no-chooser", "busy", "not-audio",
  // "unreadable", "failed").
  static const char* Word(Kind kind);
};

}  // namespace engine
