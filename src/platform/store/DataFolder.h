#pragma once

#include <filesystem>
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
  // Removes the temporary files (".part") a process killed while writing left in the
  // folder and its subfolders; logs each. Returns how many went. Call at start, before
  // anything writes.
  static int RemoveLeftovers();
};

}  // namespace engine
