#pragma once

#include <functional>
#include <string>

#include "platform/engine/Behaviour.h"

namespace tovo {

// The player's settings: sound effects, music, language and how the player's own songs
// are played, kept in the preference store under "sound", "music", "language" and
// "ownSongs", and whether the game may remind the player of it while it is closed
// ("reminders", off until the player turns it on). Read once at creation; every
// change is written and flushed at once.
class GameSetting : public engine::Behaviour {
 public:
  static GameSetting* instance;

  int sound = 1;  // 1 = on; any other value = off
  int music = 1;  // 1 = on; any other value = off
  std::string language = "en";
  // 1 = the player's own songs play on the beats found in them; 0 = on one steady tempo.
  int ownSongs = 1;
  int reminders = 0;  // 1 = on; any other value = off

  static std::string GetSoundString();
  static std::string GetMusicString();
  static std::string GetLanguageString();
  static bool IsSoundOn();
  static bool IsMusicOn();
  // "Beats" or "Steady tempo".
  static std::string GetOwnSongsString();
  static bool IsOwnSongsOnBeats();
  static std::string GetRemindersString();
  static bool IsRemindersOn();

  // The settings screen's row actions.
  static void ChangeSound();
  static void ChangeMusic();
  static void ChangeLanguage();
  static void ChangeOwnSongs();
  static void ChangeReminders();

  // The output latency the player set ("Audio offset", milliseconds, kept under
  // "audioOffset"), or -1 while the device's own is used.
  int audioOffsetMs = -1;
  static constexpr int kMaxAudioOffsetMs = 500;
  static int AudioOffsetMs();
  // Clamped to 0..kMaxAudioOffsetMs; a negative value goes back to the device's own.
  static void SetAudioOffsetMs(int ms);
  // Seconds what is played takes to be heard: the player's offset, else `deviceLatency`.
  static double OutputLatency(double deviceLatency);
  // The settings row's value: "24 ms", or "AUTO 11 ms" while the device's own is used.
  static std::string GetAudioOffsetString(double deviceLatency);

  // Wired by the scene: the toast line (text, seconds) and the sound player's
  // ChangeMusic(on), so the running menu music follows the setting at once. Unset,
  // the toast text goes to the log and the music change reaches nobody.
  static std::function<void(const std::string&, float)> toastHook;
  static std::function<void(bool)> changeMusicHook;
  // Wired by the scene: schedules or cancels the reminders when the setting changes.
  static std::function<void(bool)> changeRemindersHook;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
