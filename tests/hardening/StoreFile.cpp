/*
 * Reads and writes a folder's stored profile through the game's preference store, which each
 * profile call opens and closes itself, so calls on different folders can follow one another.
 */
#include "StoreFile.h"

#include "platform/store/PlayerPrefs.h"

namespace hardening {

namespace fs = std::filesystem;

std::optional<tovo::UserData> StoreFile::LoadProfile(const fs::path& dir, std::string& text, bool& persistent) {
  persistent = engine::PlayerPrefs::Open(dir);
  text = engine::PlayerPrefs::GetString(tovo::UserData::kPrefsKey);
  const std::string progress = engine::PlayerPrefs::GetString(tovo::UserData::kProgressKey);
  engine::PlayerPrefs::Close();
  std::string error;
  return tovo::UserData::FromStore(text, progress, error);
}

void StoreFile::SaveProfile(const fs::path& dir, const tovo::UserData& profile) {
  engine::PlayerPrefs::Open(dir);
  engine::PlayerPrefs::SetString(tovo::UserData::kPrefsKey, profile.ToJson());
  // A progress entry left from earlier would otherwise be handed to FromStore beside the new
  // document at the next load.
  engine::PlayerPrefs::DeleteKey(tovo::UserData::kProgressKey);
  engine::PlayerPrefs::Save();
  engine::PlayerPrefs::Close();
}

int StoreFile::DamagedCopies(const fs::path& dir) {
  int n = 0;
  std::error_code ec;
  // With the error code passed, a folder that cannot be opened counts as 0 instead of throwing.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) ++n;
  }
  return n;
}

}  // namespace hardening
