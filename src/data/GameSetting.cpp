/*
 * Keeps the player's settings in memory and in the preference store, and serves them through
 * static calls. Awake() publishes the holder as `instance` and loads the stored values; the Change
 * calls then update that copy, write its key and save, and hooks pass some changes on to the
 * scene. Without a holder, reads fall back to defaults, while changes are logged and dropped.
 */
#include "data/GameSetting.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {

GameSetting* GameSetting::instance = nullptr;
std::function<void(const std::string&, float)> GameSetting::toastHook;
std::function<void(bool)> GameSetting::changeMusicHook;
std::function<void(bool)> GameSetting::changeRemindersHook;

namespace {

constexpr const char* kSoundKey = "sound";
constexpr const char* kMusicKey = "music";
constexpr const char* kLanguageKey = "language";
constexpr const char* kOwnSongsKey = "ownSongs";
constexpr const char* kRemindersKey = "reminders";
constexpr const char* kEnglish = "en";
constexpr const char* kAudioOffsetKey = "audioOffset";

// Without a settings holder in the scene everything reads as on.
bool SoundValueIsOn() { return !GameSetting::instance || GameSetting::instance->sound == 1; }
bool MusicValueIsOn() { return !GameSetting::instance || GameSetting::instance->music == 1; }
// Any value but 0 counts as beats here, whereas sound and music are on only at exactly 1.
bool OwnSongsValueIsBeats() { return !GameSetting::instance || GameSetting::instance->ownSongs != 0; }

// Guards the calls that change a setting; `operation` names the refused call in the log.
bool HaveInstance(const char* operation) {
  if (GameSetting::instance) return true;
  engine::Log::Write(std::string(operation) + ": no settings holder in the scene");
  return false;
}

}  // namespace

void GameSetting::Awake() {
  // The holder that woke last is the one the static calls use.
  instance = this;
  sound = engine::PlayerPrefs::GetInt(kSoundKey, 1);
  music = engine::PlayerPrefs::GetInt(kMusicKey, 1);
  language = engine::PlayerPrefs::GetString(kLanguageKey, kEnglish);
  ownSongs = engine::PlayerPrefs::GetInt(kOwnSongsKey, 1);
  // The key's presence matters, not just its value: a stored 0 is a chosen offset of zero, while
  // no key means the device's own latency. A stored 900 is read as 500.
  audioOffsetMs = engine::PlayerPrefs::HasKey(kAudioOffsetKey)
                      ? std::clamp(engine::PlayerPrefs::GetInt(kAudioOffsetKey, 0), 0, kMaxAudioOffsetMs)
                      : -1;
  reminders = engine::PlayerPrefs::GetInt(kRemindersKey, 0);
}

void GameSetting::OnDestroy() {
  // A holder that has already been replaced must not clear its successor.
  if (instance == this) instance = nullptr;
}

std::string GameSetting::GetSoundString() { return SoundValueIsOn() ? "ON" : "OFF"; }
std::string GameSetting::GetMusicString() { return MusicValueIsOn() ? "ON" : "OFF"; }
std::string GameSetting::GetLanguageString() { return "ENGLISH"; }
bool GameSetting::IsSoundOn() { return SoundValueIsOn(); }
bool GameSetting::IsMusicOn() { return MusicValueIsOn(); }
std::string GameSetting::GetOwnSongsString() { return OwnSongsValueIsBeats() ? "Beats" : "Steady tempo"; }
bool GameSetting::IsOwnSongsOnBeats() { return OwnSongsValueIsBeats(); }
// Unlike sound and music, reminders are off unless the player asked for them.
bool GameSetting::IsRemindersOn() { return GameSetting::instance && GameSetting::instance->reminders == 1; }
std::string GameSetting::GetRemindersString() { return IsRemindersOn() ? "ON" : "OFF"; }

void GameSetting::ChangeSound() {
  if (!HaveInstance("ChangeSound")) return;
  // A stored value other than 0 or 1 reads as off, so the first change turns it to 1.
  instance->sound = instance->sound == 1 ? 0 : 1;
  engine::PlayerPrefs::SetInt(kSoundKey, instance->sound);
  engine::PlayerPrefs::Save();
}

void GameSetting::ChangeMusic() {
  if (!HaveInstance("ChangeMusic")) return;
  instance->music = instance->music == 1 ? 0 : 1;
  // Gets the new state, as `music` has already been switched.
  if (changeMusicHook) changeMusicHook(instance->music == 1);
  engine::PlayerPrefs::SetInt(kMusicKey, instance->music);
  engine::PlayerPrefs::Save();
}

void GameSetting::ChangeOwnSongs() {
  if (!HaveInstance("ChangeOwnSongs")) return;
  instance->ownSongs = instance->ownSongs != 0 ? 0 : 1;
  engine::PlayerPrefs::SetInt(kOwnSongsKey, instance->ownSongs);
  engine::PlayerPrefs::Save();
}

int GameSetting::AudioOffsetMs() { return instance ? instance->audioOffsetMs : -1; }

void GameSetting::SetAudioOffsetMs(int ms) {
  if (!HaveInstance("SetAudioOffsetMs")) return;
  if (ms < 0) {
    instance->audioOffsetMs = -1;
    // The key is removed rather than set to -1, because Awake() would clamp a stored -1 to 0 and
    // take it for a chosen offset of zero.
    engine::PlayerPrefs::DeleteKey(kAudioOffsetKey);
  } else {
    instance->audioOffsetMs = std::min(ms, kMaxAudioOffsetMs);
    engine::PlayerPrefs::SetInt(kAudioOffsetKey, instance->audioOffsetMs);
  }
  engine::PlayerPrefs::Save();
}

double GameSetting::OutputLatency(double deviceLatency) {
  const int ms = AudioOffsetMs();
  // An offset of 0 is a real choice and wins over the device's figure; only -1 falls through.
  if (ms >= 0) return ms / 1000.0;
  // A NaN, infinite or negative latency from the device counts as none.
  return std::isfinite(deviceLatency) && deviceLatency > 0 ? deviceLatency : 0.0;
}

std::string GameSetting::GetAudioOffsetString(double deviceLatency) {
  const int ms = AudioOffsetMs();
  if (ms >= 0) return fmt::format("{} ms", ms);
  // The device's latency is rounded to whole milliseconds: 0.0113 s shows as "AUTO 11 ms".
  return fmt::format("AUTO {} ms", static_cast<int>(std::lround(OutputLatency(deviceLatency) * 1000.0)));
}

void GameSetting::ChangeReminders() {
  if (!HaveInstance("ChangeReminders")) return;
  instance->reminders = instance->reminders == 1 ? 0 : 1;
  engine::PlayerPrefs::SetInt(kRemindersKey, instance->reminders);
  engine::PlayerPrefs::Save();
  // Called after the save, so the hook finds the new value both in memory and in the store.
  if (changeRemindersHook) changeRemindersHook(instance->reminders == 1);
}

// English is the one language on offer, so this shows a notice and stores "en" again, whatever was
// there before.
void GameSetting::ChangeLanguage() {
  if (!HaveInstance("ChangeLanguage")) return;
  if (toastHook) {
    toastHook("Coming soon...", 1.0f);
  } else {
    engine::Log::Write("Coming soon...");
  }
  instance->language = kEnglish;
  engine::PlayerPrefs::SetString(kLanguageKey, instance->language);
  engine::PlayerPrefs::Save();
}

}  // namespace tovo
