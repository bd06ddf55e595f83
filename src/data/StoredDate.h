#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/DateTime.h"

namespace tovo {

// The text form in which the reward timers keep a date-time in the preference store:
// the decimal form of a signed 64-bit value packing ticks (bits 0-61), a UTC flag
// (bit 62) and a local-time flag (bit 63). Local times are kept as their UTC instant,
// so a text written before a change of time zone reads back as the same instant.
class StoredDate {
 public:
  // Always the local-time form, so the text always starts with "-". A UTC time is
  // stored as the instant it names; an unspecified one is taken as local.
  static std::string Write(DateTime t);

  // The stored time: local for the local-time form, otherwise the ticks as stored with
  // their UTC or unspecified kind. Empty text means no time is stored; text that is
  // not a decimal 64-bit integer, or names no date in range, reads the same way and
  // writes a log line.
  static std::optional<DateTime> Read(std::string_view text);
};

}  // namespace tovo
