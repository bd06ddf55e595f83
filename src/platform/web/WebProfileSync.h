#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <string>

namespace engine {

// The page keeps the data folder in memory and copies it to the browser's persistent
// storage (IndexedDB) on request. This watches what a save changes (the preference store's
// files, the music folder) and asks for a copy in the frame the change shows up, and again
// when the tab is hidden or closed, so a closed tab loses nothing that was saved.
class WebProfileSync {
 public:
  // Installs the page's hooks (hidden, closed) once and remembers the files to watch.
  void Watch(const std::filesystem::path& dataFolder);
  // Once per frame: a stat per watched file, no allocation.
  void AfterFrame();
  // Copies now, whatever changed.
  void Flush();
  int flushes() const { return flushes_; }

 private:
  struct Stamp {
    std::timespec when{};
    long long size = -1;
    bool operator==(const Stamp& o) const {
      return when.tv_sec == o.when.tv_sec && when.tv_nsec == o.when.tv_nsec && size == o.size;
    }
  };
  static Stamp Read(const std::string& path);

  std::array<std::string, 3> paths_;
  std::array<Stamp, 3> seen_{};
  bool watching_ = false;
  int flushes_ = 0;
};

}  // namespace engine
