/*
 * Turns a failed pick into one line of text and back. Message and Parse both take the kind's word
 * from Word, so the two directions cannot drift apart.
 */
#include "platform/plugin/PickFailure.h"

namespace engine {
namespace {

// Parse recognises only the kinds listed here; one left out would come back as Failed.
constexpr PickFailure::Kind kKinds[] = {PickFailure::Kind::Cancelled,  PickFailure::Kind::NoChooser,
                                        PickFailure::Kind::Busy,       PickFailure::Kind::NotAudio,
                                        PickFailure::Kind::Unreadable, PickFailure::Kind::Failed};

}  // namespace

const char* PickFailure::Word(Kind kind) {
  switch (kind) {
    case Kind::Cancelled: return "cancelled";
    case Kind::NoChooser: return "no-chooser";
    case Kind::Busy: return "busy";
    case Kind::NotAudio: return "not-audio";
    case Kind::Unreadable: return "unreadable";
    case Kind::Failed: return "failed";
  }
  return "failed";
}

std::string PickFailure::Message(Kind kind, std::string_view detail) {
  std::string m = Word(kind);
  m += ": ";
  m += detail;
  return m;
}

std::string PickFailure::Message() const { return Message(kind, detail); }

PickFailure PickFailure::Parse(std::string_view message) {
  for (Kind kind : kKinds) {
    const std::string_view word = Word(kind);
    // The colon must directly follow the word, so "busybody: x" is not Busy. The size test keeps
    // message[word.size()] in range.
    if (message.size() >= word.size() + 1 && message.substr(0, word.size()) == word && message[word.size()] == ':') {
      std::string_view rest = message.substr(word.size() + 1);
      // Only the one space Message adds is removed, so a detail that begins with a space survives
      // the round trip.
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      return {kind, std::string(rest)};
    }
  }
  return {Kind::Failed, std::string(message)};
}

}  // namespace engine
