#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace engine {

// The game's folders. The data folder holds the profile and the songs the player copied
// in: --data-dir, else $TOVO_DATA_DIR, else $XDG_DATA_HOME/tovo (an absolute XDG value
// only), else ~/.local/share/tovo. Downloaded songs are a cache ($XDG_CACHE_HOME/tovo,
// else ~/.cache/tovo) and the log is state ($XDG_STATE_HOME/tovo, else
// ~/.local/state/tovo). A folder named by --data-dir or $TOVO_DATA_DIR keeps all three,
// for tests and for a game carried on a stick.
class DataFolder {
 public:
  struct Folders {
    std::filesystem::path data, cache, state;
  };
  static std::filesystem::path Resolve(const std::string& commandLineDir = "");
  static Folders ResolveAll(const std::string& commandLineDir = "");
  static void Set(const std::filesystem::path& dir);  // all three in one; creates it when missing
  static void Set(const Folders& folders);             // creates each when missing
  // The folder given to Set(); before any Set() call, Resolve() is set on first use.
  static const std::filesystem::path& Get();
  static std::string PersistentDataPath();  // Get() as text, as the loaders use it
  // The folder where downloads are written: downloaded songs, the analysis files of
  // catalog songs, and their temporary files while they are written.
  static const std::filesystem::path& Cache();
  // Where the log is kept.
  static const std::filesystem::path& State();
  // Moves the downloaded songs an earlier version kept in the data folder into the cache
  // folder, so none is lost or downloaded again; a song the cache already has stays where
  // it is. Logs what it moved; returns how many. Nothing happens when both are one folder.
  static int MoveCachedSongs();
  // Cache() by another name for the writers of downloads: downloaded songs, their
  // temporary files and bodies too large to hold. Every writer and the start-up sweep
  // ask here, so they always agree.
  static std::filesystem::path DownloadFolder();

  // The name a file is written under before it is renamed to `target`: hidden, beside
  // it, and marked as the game's own (".name.tovo-partN"), so the start-up sweep can
  // never take another program's unfinished download for one of ours.
  static std::filesystem::path TempNameFor(const std::filesystem::path& target, unsigned serial);
  static bool IsOwnTempName(const std::string& fileName);
  // Removes the game's own temporary files that a process killed while writing left
  // directly inside each of `folders` (nothing deeper, nothing else); logs each.
  // Returns how many went. Call at start, before anything writes.
  static int RemoveLeftovers(std::initializer_list<std::filesystem::path> folders);
};

}  // namespace engine
