// A notification's data as the helper hands it back: any text is read or refused
// without harm, and what is read writes back to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "data/DateTime.h"
#include "native/NotiData.h"
#include "native/NotifiHelper.h"

using tovo::NotiData;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SilenceLog();
  // A fixed now keeps the expiry check deterministic between runs of one input.
  tovo::DateTime::SetNowOverride(tovo::DateTime::FromDate(2030, 6, 1, 12, 0, 0, 0, tovo::DateTimeKind::Local));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto live = tovo::NotifiHelper::FromString(text);
  if (live) {
    fuzzsupport::Check(live->expires >= tovo::DateTime::Now().Ticks(), "stale notification data was kept", text);
  }

  NotiData read;
  std::string error;
  if (!NotiData::FromJson(text, read, error)) {
    fuzzsupport::Check(!live.has_value(), "text refused as data still gave data", text);
    return 0;
  }
  (void)tovo::ToString(read.id);
  (void)tovo::ToString(read.rewardType);
  const std::string written = read.ToJson();
  NotiData back;
  fuzzsupport::Check(NotiData::FromJson(written, back, error), "written notification data does not read back",
                     written);
  fuzzsupport::Check(back.id == read.id && back.rewardType == read.rewardType &&
                         back.rewardValue == read.rewardValue && back.expires == read.expires &&
                         back.ToJson() == written,
                     "notification data changes on the way back", written);
  return 0;
}
