/*
 * Turns changes in the data folder into copies to the browser's storage. Watch records a starting
 * stamp for each path, AfterFrame compares against it, and Flush starts a copy that finishes later
 * in a callback. The page's hide events reach the same copy through the exported function at the
 * end, without adding to the flush count.
 */
#include "platform/web/WebProfileSync.h"

#include <emscripten.h>
#include <sys/stat.h>

#include "platform/store/PlayerPrefs.h"

namespace engine {
namespace {

// One copy at a time; a change during a copy is copied by the next one.
EM_JS(void, tovo_sync_profile, (), {
  if (Module.tovoSyncing) { Module.tovoSyncAgain = true; return; }
  Module.tovoSyncing = true;
  FS.syncfs(false, function(err) {
    // Cleared before the repeat below, which would otherwise find a copy running and only set the
    // again flag.
    Module.tovoSyncing = false;
    if (err) console.warn("tovo: the profile could not be stored in the browser: " + err);
    if (Module.tovoSyncAgain) { Module.tovoSyncAgain = false; _tovo_web_sync_now(); }
    if (Module.onProfileStored) Module.onProfileStored(!err);
  });
});

EM_JS(void, tovo_sync_on_hide, (), {
  var sync = function() { _tovo_web_sync_now(); };
  document.addEventListener("visibilitychange", function() { if (document.visibilityState === "hidden") sync(); });
  window.addEventListener("pagehide", sync);
});

}  // namespace

WebProfileSync::Stamp WebProfileSync::Read(const std::string& path) {
  struct stat st {};
  // A missing path gives size -1, an empty file 0, so creating or deleting a file counts as a
  // change.
  if (::stat(path.c_str(), &st) != 0) return {};
  return Stamp{st.st_mtim, static_cast<long long>(st.st_size)};
}

void WebProfileSync::Watch(const std::filesystem::path& dataFolder) {
  const std::filesystem::path prefs = dataFolder / PlayerPrefs::kFileName;
  paths_ = {prefs.string(), prefs.string() + "-wal", (dataFolder / "music").string()};
  for (size_t i = 0; i < paths_.size(); ++i) seen_[i] = Read(paths_[i]);
  if (!watching_) tovo_sync_on_hide();
  watching_ = true;
}

void WebProfileSync::AfterFrame() {
  if (!watching_) return;
  bool changed = false;
  for (size_t i = 0; i < paths_.size(); ++i) {
    const Stamp now = Read(paths_[i]);
    if (!(now == seen_[i])) {
      // No early exit: taking in every new stamp now lets several changes in one frame cost one
      // copy.
      seen_[i] = now;
      changed = true;
    }
  }
  if (changed) Flush();
}

void WebProfileSync::Flush() {
  ++flushes_;
  tovo_sync_profile();
}

}  // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void tovo_web_sync_now() { engine::tovo_sync_profile(); }
