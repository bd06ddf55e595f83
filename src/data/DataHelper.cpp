#include "data/DataHelper.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "gameplay/GameCore.h"
#include "gameplay/SpectrumHelper.h"

namespace tovo {

DataHelper* DataHelper::instance = nullptr;

namespace {

constexpr int64_t kMinGapMs = 200;
constexpr int kLastStage = 6;

float CurrentClipLength() {
  const SpectrumHelper* spectrum = SpectrumHelper::instance;
  if (!spectrum || !spectrum->audioClip) return 0.0f;
  return static_cast<float>(spectrum->audioClip->length());
}

}  // namespace

void DataHelper::Awake() { instance = this; }

void DataHelper::OnDestroy() {
  if (instance == this) instance = nullptr;
}

std::vector<float> DataHelper::BpmToList(int bpm, float& minNote) {
  float clipLength = CurrentClipLength();
  if (GameCore::IsDebug) clipLength *= 0.1f;

  const float period = bpm == 0 ? std::numeric_limits<float>::infinity() : 60.0f / static_cast<float>(bpm);
  minNote = std::max(period, 0.22f);

  float reduce = GameCore::SpeedReduceDelta();
  if (bpm >= 170) {
    reduce += 1.0f;
  } else if (bpm >= 140) {
    reduce += 0.3f;
  }
  const float b = (reduce - 1.5f) / 6.0f;
  const float note = minNote;
  auto step = [note, reduce, b](int stage) { return note * (reduce - b * static_cast<float>(stage)); };

  std::vector<float> times;
  if (clipLength <= 0.0f) return times;
  float s = 0.0f;
  int stage = 1;
  do {
    times.push_back(s);
    // The threshold is taken in double precision, as the tempo tables were tuned with it.
    if (s >= static_cast<double>(clipLength) * 0.1 * stage - static_cast<double>(step(stage))) {
      stage = std::min(stage + 1, kLastStage);
    }
    const float next = s + step(stage);
    // Tuning that stops the beats moving forward would never end the song.
    if (!(next > s)) break;
    s = next;
  } while (s < clipLength);
  return times;
}

std::vector<float> DataHelper::LongsToList(int64_t start, const std::vector<int64_t>& list) {
  const size_t n = list.size();
  size_t count = n;
  if (GameCore::IsDebug) {
    count = 0;
    while (count < n && static_cast<double>(count) < static_cast<double>(n) * 0.1) ++count;
  }

  std::vector<float> times;
  times.reserve(count);
  // Gaps are compared in whole milliseconds, so a tick exactly 0.2 s on is always kept.
  int64_t lastMs = 0;
  for (size_t i = 0; i < count; ++i) {
    int64_t ms = 0;
    if (__builtin_sub_overflow(list[i], start, &ms)) ms = list[i] > start ? INT64_MAX : 0;
    ms = std::max<int64_t>(ms, 0);
    if (ms - lastMs < kMinGapMs) continue;
    times.push_back(static_cast<float>(static_cast<double>(ms) * 0.001));
    lastMs = ms;
  }
  return times;
}

}  // namespace tovo
