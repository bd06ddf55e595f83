#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace engine {

// The game's persistent data folder: --data-dir, else $TOVO_DATA_DIR, else
// $XDG_DATA_HOME/tovo (an absolute XDG value only), else ~/.local/share/tovo.
class DataFolder {
 public:
  static std::filesystem::path Resolve(const std::string& commandLineDir = "");
  static void Set(const std::filesystem::path& dir);  // creates it when missing
  // The folder given to Set(); before any Set() call, Resolve() is set on first use.
  static const std::filesystem::path& Get();
  static std::string PersistentDataPath();  // Get() as text, as the loaders use it
  // Where downloaded songs, their temporary files and bodies too large to hold are
  // written. Every writer and the start-up sweep ask here, so they always agree.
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
