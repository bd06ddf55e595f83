/*
 * Finds the installed content folder and the demo audio inside it. The lookup depends on the
 * folder set through SetFolder; until then it finds nothing.
 */
#include "data/BundledContent.h"

#include <string>
#include <system_error>

#include "data/DemoSongs.h"

namespace tovo {

namespace fs = std::filesystem;

namespace {

fs::path& Chosen() {
  static fs::path chosen;
  return chosen;
}

}  // namespace

fs::path BundledContent::BesideBinary() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path bin = exe.parent_path();
  // For /usr/bin/tovo this tries /usr/share/tovo, then /usr/bin/share/tovo. A candidate counts
  // only if it holds an audio folder.
  for (const fs::path& candidate : {bin.parent_path() / "share" / "tovo", bin / "share" / "tovo"}) {
    if (fs::is_directory(candidate / "audio", ec)) return candidate.lexically_normal();
  }
  return {};
}

const fs::path& BundledContent::Folder() { return Chosen(); }

void BundledContent::SetFolder(const fs::path& folder) { Chosen() = folder; }

fs::path BundledContent::AudioOf(const SongData& song) {
  const DemoSong* demo = DemoSongs::Find(song.code);
  // The null test on demo comes first because the file name below is built from it.
  if (!demo || song.isLocal || song.updateTime != DemoSongs::kUpdateTime || Folder().empty()) return {};
  const fs::path file = Folder() / "audio" / (std::string(demo->code) + ".ogg");
  std::error_code ec;
  return fs::is_regular_file(file, ec) ? file : fs::path();
}

}  // namespace tovo
