// The stored date text of the reward timers: any text reads as a date or as none, and
// a date read from the local form writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "data/DateTime.h"
#include "data/StoredDate.h"

using tovo::DateTime;
using tovo::StoredDate;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SilenceLog();
  // A zone with an offset but no summer time: every local reading names one instant,
  // so writing it back must give the same text.
  setenv("TZ", "UTC-5:30", 1);
  tzset();
  return 0;
}

namespace {

void ReadAndRewrite(std::string_view text) {
  const auto read = StoredDate::Read(text);
  if (!read) return;
  fuzzsupport::Check(read->Ticks() >= DateTime::kMinTicks && read->Ticks() <= DateTime::kMaxTicks,
                     "a stored date reads outside the range of dates", std::string(text));
  const std::string written = StoredDate::Write(*read);
  fuzzsupport::Check(!written.empty() && written[0] == '-', "a written date text does not start with '-'", written);
  // Dates within a day of either end of the range may have no local reading once
  // written as an instant; anywhere else the text reads back, and the local form
  // (the only one the game writes) comes back to the tick.
  const int64_t margin = 2 * tovo::TimeSpan::kTicksPerDay;
  if (read->Ticks() <= margin || read->Ticks() >= DateTime::kMaxTicks - margin) return;
  const auto back = StoredDate::Read(written);
  fuzzsupport::Check(back.has_value(), "a written date text does not read back", std::string(text) + " -> " + written);
  if (read->Kind() == tovo::DateTimeKind::Local) {
    fuzzsupport::Check(back->Ticks() == read->Ticks(), "a stored date moves on its way back",
                       std::string(text) + " -> " + written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAndRewrite(std::string_view(reinterpret_cast<const char*>(data), size));
  // The same bytes taken as the packed value itself reach every flag and tick pattern.
  if (size >= 8) {
    int64_t packed = 0;
    std::memcpy(&packed, data, sizeof packed);
    ReadAndRewrite(std::to_string(packed));
  }
  return 0;
}
