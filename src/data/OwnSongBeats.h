#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "analysis/BeatTracker.h"
#include "platform/engine/Behaviour.h"

namespace engine {
class TaskThread;
}

namespace tovo {

// Finds the beats of the player's own songs on a thread of its own, so the frame never
// waits for an analysis. What it finds is kept in a beats file under the song file's
// content hash, beside the copied songs in the data folder: a song is analysed once,
// and again only when its beats file is damaged. Songs are known by the path of their
// file; the song list and game loading ask after them by that path.
class OwnSongBeats : public engine::Behaviour {
 public:
  static OwnSongBeats* instance;

  enum class Status {
    Unknown,    // never asked for
    Analysing,  // waiting for the worker or being analysed ("analysing…" in the list)
    Ready,      // beats found (or read back from the beats file)
    Failed,     // the file could not be read or decoded; the song plays on its tempo
  };

  // Where beats files are kept; empty means the data folder's music folder, where the
  // songs the player picks are copied.
  std::filesystem::path folder;

  // Starts finding the beats of the file at `path`, unless they are known or being found
  // (a failed file is tried again). Nothing happens without an instance.
  static void Request(const std::string& path);
  static Status StatusOf(const std::string& path);
  // The beats of a song whose status is Ready.
  static std::optional<BeatTrack> Beats(const std::string& path);
  // Some song is waiting or being analysed.
  static bool Busy();
  // Holds analyses back before they start, their songs staying "analysing…", until it is
  // called with false (or the game quits): what the player sees meanwhile can be tested.
  static void Hold(bool hold);

  OwnSongBeats();
  ~OwnSongBeats() override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Shared;
  static void Analyse(Shared& shared, const std::string& path, const std::filesystem::path& folder);
  void Flush();
  void Stop();

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<engine::TaskThread> worker_;
};

}  // namespace tovo
