/*
 * Adds one song to a content folder in three stages: check, build, write. The entry and the
 * audio's format are checked first, then the catalog on disk is parsed into a CatalogDocument,
 * which supplies whatever id and base address the caller left out. Writing starts only after that,
 * with the audio first, the catalog second and the removal of an outdated copy last, so a catalog
 * put in place here refers to audio already there. Both writes go to a ".part" neighbour that is
 * then renamed over the target.
 */
#include "data/CatalogAuthor.h"

#include <ctime>
#include <limits>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/CatalogCode.h"
#include "data/CatalogDocument.h"
#include "data/DemoSongs.h"
#include "data/SongData.h"
#include "platform/plugin/PickedFile.h"

namespace tovo {
namespace fs = std::filesystem;
namespace {

// The temporary file sits beside the target, so the rename stays within one folder. The inner
// block closes the stream before the rename.
bool WriteThroughRename(const fs::path& path, const std::string& bytes, std::string& error) {
  fs::path temp = path;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // A failed open, write or flush all leave the stream in a failed state, so this one test after
    // the flush covers the three of them.
    if (!out) {
      error = "cannot write " + temp.string();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    // The message is built before the clean-up, because fs::remove reuses `ec` and would overwrite
    // the reason.
    error = "cannot rename " + temp.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool CopyThroughRename(const fs::path& from, const fs::path& to, std::string& error) {
  fs::path temp = to;
  temp += ".part";
  std::error_code ec;
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  // The rename is skipped when the copy failed, so `to` keeps its earlier content and `ec` still
  // holds the first error.
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

// With its default settings dump() throws on bytes that are not UTF-8. Trying it here turns what
// would be an exception from CatalogDocument::Text() into an ordinary error, before anything is
// written.
bool ValidUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace

std::string CatalogAuthor::NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as 2026-12. The trailing Z is
  // right because gmtime_r gives UTC.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// `ok` is set only on the last step. A late failure can leave `audioPath`, `id` or `replaced`
// filled in, so callers must test `ok` before using them.
CatalogAuthor::Result CatalogAuthor::Add(const fs::path& dir, const fs::path& audio, const Entry& entry) {
  Result r;
  if (std::string why = CatalogCode::Problem(entry.code); !why.empty()) {
    r.error = "the code \"" + entry.code + "\" " + why;
    return r;
  }
  if (entry.name.empty()) {
    r.error = "the song needs a name";
    return r;
  }
  if (!ValidUtf8(entry.name) || !ValidUtf8(entry.detail)) {
    r.error = "the name and the detail must be UTF-8 text";
    return r;
  }
  if (entry.beat.start == 0 || entry.beat.list.empty()) {
    r.error = "the song has no beat ticks";
    return r;
  }
  std::string openError;
  std::unique_ptr<engine::PickedFile> source = engine::PickedFile::Open(audio.string(), openError);
  if (!source) {
    r.error = "cannot read " + audio.string() + ": " + openError;
    return r;
  }
  const std::string ext = source->AudioExtension();
  if (ext.empty()) {
    r.error = audio.string() + " is not an audio file (mp3, ogg, flac, wav or aiff)";
    return r;
  }

  const fs::path catalogPath = dir / kCatalogName;
  CatalogDocument doc;
  std::error_code ec;
  if (fs::exists(catalogPath, ec)) {
    std::ifstream in(catalogPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // An empty file passes this test, but Parse then refuses the empty text as not JSON.
    if (!in) {
      r.error = "cannot read " + catalogPath.string();
      return r;
    }
    std::string why;
    std::optional<CatalogDocument> read = CatalogDocument::Parse(text.str(), why);
    if (!read) {
      r.error = catalogPath.string() + " is damaged (" + why + "); it is left as it is";
      return r;
    }
    doc = std::move(*read);
  }

  std::string baseUrl = entry.baseUrl.empty() ? doc.BaseUrl() : entry.baseUrl;
  if (baseUrl.empty()) baseUrl = DemoSongs::kDefaultBaseUrl;
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();

  SongData song;
  const nlohmann::ordered_json* existing = doc.Find(entry.code);
  // An explicit id wins, then the replaced entry's own, then the next unused number. The range is
  // tested before the cast to int, so an old id of 3000000000 is passed over instead of being cut
  // short.
  if (entry.id) {
    song.id = *entry.id;
  } else if (existing && existing->contains("id") && existing->at("id").is_number_integer() &&
             existing->at("id").get<int64_t>() >= std::numeric_limits<int>::min() &&
             existing->at("id").get<int64_t>() <= std::numeric_limits<int>::max()) {
    song.id = static_cast<int>(existing->at("id").get<int64_t>());
  } else {
    song.id = doc.NextId();
  }
  // The same entry found by code and by id is a plain replacement. `holder` and `existing` point
  // into `doc`, so they must not be used after Put, which may move the entries.
  if (const nlohmann::ordered_json* holder = doc.FindId(song.id); holder && holder != existing) {
    auto code = holder->find("code");
    r.error = fmt::format("the id {} belongs to another song ({})", song.id,
                          code != holder->end() && code->is_string() ? code->get<std::string>() : std::string("?"));
    return r;
  }
  const std::string fileName = entry.code + "." + ext;
  // The copy a replaced entry named, when it is this song's own (named by its code).
  std::string earlierFile;
  if (existing) {
    const auto url = existing->find("urlAudio");
    if (url != existing->end() && url->is_string()) {
      const std::string text = url->get<std::string>();
      // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
      // text. For code "neon" now arriving as mp3, ".../audio/neon.ogg" leaves "neon.ogg" to
      // remove, while "neon-2.ogg" fails the "neon." prefix. IsSafe keeps separators out of a name
      // that is later joined to a path and deleted.
      earlierFile = text.substr(text.find_last_of('/') + 1);
      if (earlierFile.rfind(entry.code + ".", 0) != 0 || earlierFile == fileName || !CatalogCode::IsSafe(earlierFile)) {
        earlierFile.clear();
      }
    }
  }
  song.code = entry.code;
  song.name = entry.name;
  song.detail = entry.detail;
  song.urlAudio = fmt::format("{}/{}/{}", baseUrl, kAudioFolder, fileName);
  song.updateTime = entry.updateTime.empty() ? NowText() : entry.updateTime;
  song.beat = entry.beat;
  fs::create_directories(dir / kAudioFolder, ec);
  if (ec) {
    r.error = "cannot make " + (dir / kAudioFolder).string() + ": " + ec.message();
    return r;
  }
  r.audioPath = dir / kAudioFolder / fileName;
  // The generator renders straight into the content folder; that file is already in place.
  const bool inPlace = fs::exists(r.audioPath, ec) && fs::equivalent(audio, r.audioPath, ec);
  if (!inPlace && !CopyThroughRename(audio, r.audioPath, r.error)) return r;

  r.replaced = doc.Put(song);
  r.id = song.id;
  r.urlAudio = song.urlAudio;
  if (!WriteThroughRename(catalogPath, doc.Text(), r.error)) return r;
  // Until the catalog was renamed into place, the one on disk still named this file. A failed
  // removal does not fail the call; `removedAudio` just stays empty.
  if (!earlierFile.empty()) {
    const fs::path earlier = dir / kAudioFolder / earlierFile;
    if (fs::is_regular_file(earlier, ec) && fs::remove(earlier, ec)) r.removedAudio = earlier;
  }
  r.ok = true;
  return r;
}

}  // namespace tovo
