/*
 * Reads a content folder's catalog and gathers what is wrong with it as lines of text, changing
 * nothing on disk. Faults in the document as a whole, such as bad JSON or no track array, end the
 * run at once, since there is nothing further to walk. After that each track is checked on its own
 * and its faults are collected, so one run can report several songs. Two maps carry the ids and
 * codes already seen from track to track to find duplicates, and CheckAudio and CheckBeat look at
 * the parts that need more than a type test.
 */
#include "data/CatalogCheck.h"

#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/CatalogAuthor.h"
#include "data/CatalogCode.h"
#include "data/DataHelper.h"
#include "data/IsoDateTime.h"
#include "platform/plugin/PickedFile.h"

namespace tovo {
namespace fs = std::filesystem;
namespace {

// The part of an audio address that names a file under the content root: the path of
// an http(s) address, or a relative path. Empty when the address names no such file.
std::string RelativePath(const std::string& url) {
  std::string path = url;
  const size_t scheme = url.find("://");
  if (scheme != std::string::npos) {
    const std::string s = url.substr(0, scheme);
    if (s != "http" && s != "https") return {};
    // Starting 3 past the scheme skips "://", so the slash found is the one that ends the host.
    const size_t slash = url.find('/', scheme + 3);
    if (slash == std::string::npos) return {};
    path = url.substr(slash + 1);
  }
  const size_t query = path.find_first_of("?#");
  if (query != std::string::npos) path.resize(query);
  // A leading slash would make the path absolute, and joining an absolute path to `dir` discards
  // `dir`.
  if (path.empty() || path.front() == '/') return {};
  // Whole path parts are compared, so "a..b.mp3" passes while "audio/../x.mp3" is refused.
  for (const auto& part : fs::path(path)) {
    if (part == "..") return {};
  }
  return path;
}

// Puts the track's label in front of each fault. `problems` refers to the report's own list, so an
// Entry must not outlive the report.
struct Entry {
  std::string where;
  std::vector<std::string>& problems;
  void Add(const std::string& what) { problems.push_back(where + ": " + what); }
};

// Stops at the first fault, because the later tests rely on the earlier ones: the ticks must be
// whole numbers in order before they can be turned into a level.
void CheckBeat(const nlohmann::json& beat, Entry& e) {
  if (!beat.is_object()) {
    e.Add("\"beat\" is not an object");
    return;
  }
  auto start = beat.find("start");
  if (start == beat.end() || !start->is_number_integer()) {
    e.Add("\"beat\" has no whole-number \"start\"");
    return;
  }
  // A missing list is let through here; with a start other than 0 it is reported below as having
  // no ticks.
  auto list = beat.find("list");
  if (list != beat.end() && !list->is_array()) {
    e.Add("\"beat\".\"list\" is not an array");
    return;
  }
  const int64_t origin = start->get<int64_t>();
  // A start of 0 means the song has no beat data; its level comes from its tempo.
  if (origin == 0) return;
  std::vector<int64_t> ticks;
  if (list != beat.end()) {
    for (size_t i = 0; i < list->size(); ++i) {
      const auto& tick = (*list)[i];
      if (!tick.is_number_integer()) {
        e.Add(fmt::format("beat tick {} is not a whole number of milliseconds", i));
        return;
      }
      const int64_t ms = tick.get<int64_t>();
      // A first tick equal to the start is allowed. With start 1000 and ticks 1000, 1500, 1500,
      // the fault is at tick 2 (1500 after 1500); these numbers count from 0, unlike the track
      // numbers.
      if (ms < origin) {
        e.Add(fmt::format("beat tick {} ({}) comes before the start ({})", i, ms, origin));
        return;
      }
      if (!ticks.empty() && ms <= ticks.back()) {
        e.Add(fmt::format("beat ticks do not increase at tick {} ({} after {})", i, ms, ticks.back()));
        return;
      }
      ticks.push_back(ms);
    }
  }
  if (ticks.empty()) {
    e.Add("has a beat start but no beat ticks");
    return;
  }
  // Uses DataHelper's own conversion instead of repeating its spacing rule here, so the check
  // follows the conversion if that changes.
  if (DataHelper::LongsToList(origin, ticks).size() < 2) {
    e.Add("its beat ticks give no hop (the level needs two ticks at least 0.2 s apart, after the start)");
  }
}

void CheckAudio(const fs::path& dir, const std::string& url, Entry& e) {
  const std::string relative = RelativePath(url);
  if (relative.empty()) {
    e.Add("\"urlAudio\" (" + url + ") names no file under the content folder");
    return;
  }
  const fs::path file = dir / relative;
  std::string error;
  auto opened = engine::PickedFile::Open(file.string(), error);
  if (!opened) {
    e.Add("its audio " + file.string() + " is missing (" + error + ")");
    return;
  }
  // The size is tested first so that an empty file is reported as empty and not as the wrong
  // format.
  if (opened->size() == 0) {
    e.Add("its audio " + file.string() + " is empty");
  } else if (opened->AudioExtension().empty()) {
    e.Add("its audio " + file.string() + " is not an audio file");
  }
}

}  // namespace

CatalogCheck::Report CatalogCheck::Run(const fs::path& dir) {
  Report report;
  const fs::path catalogPath = dir / CatalogAuthor::kCatalogName;
  const std::string name = catalogPath.string();
  std::ifstream in(catalogPath, std::ios::binary);
  if (!in) {
    report.problems.push_back(name + ": cannot be read");
    return report;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& ex) {
    report.problems.push_back(name + ": not JSON (" + ex.what() + ")");
    return report;
  }
  if (!doc.is_object()) {
    report.problems.push_back(name + ": not a JSON object");
    return report;
  }
  auto tracks = doc.find("tracks");
  if (tracks == doc.end() || !tracks->is_array()) {
    report.problems.push_back(name + ": has no \"tracks\" array");
    return report;
  }
  // An empty list is a fault but needs no early return, as the loop below then has nothing to do.
  if (tracks->empty()) report.problems.push_back(name + ": lists no songs");
  report.songs = tracks->size();

  // Each value is the label of the first track that used the key. emplace keeps that first one, so
  // a third duplicate is also reported against the first.
  std::map<int64_t, std::string> ids;
  std::map<std::string, std::string> codes;
  for (size_t i = 0; i < tracks->size(); ++i) {
    const auto& t = (*tracks)[i];
    std::string where = fmt::format("{}: track {}", name, i + 1);
    // Returns a pointer into `doc`, without copying, or null when the member is missing or not a
    // string.
    auto text = [&t](const char* key) -> const std::string* {
      auto it = t.find(key);
      return it != t.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
    };
    if (!t.is_object()) {
      report.problems.push_back(where + ": not an object");
      continue;
    }
    const std::string* code = text("code");
    // The code must join the label before the Entry is built, because Entry keeps its own copy of
    // `where`.
    if (code) where += " \"" + *code + "\"";
    Entry e{where, report.problems};

    auto id = t.find("id");
    // The type is tested before the value is read. An id refused here never enters the map, so it
    // is not also reported as a duplicate.
    if (id == t.end() || !id->is_number_integer() || id->get<int64_t>() < 1 ||
        id->get<int64_t>() > std::numeric_limits<int>::max()) {
      e.Add("\"id\" must be a whole number from 1 (the game keeps -1 and 0 for its own entries)");
    } else if (auto [it, fresh] = ids.emplace(id->get<int64_t>(), where); !fresh) {
      e.Add(fmt::format("\"id\" {} is also the id of {}", id->get<int64_t>(), it->second));
    }
    if (!code) {
      e.Add("has no \"code\"");
    } else if (std::string why = CatalogCode::Problem(*code); !why.empty()) {
      e.Add("the code " + why);
    } else if (auto [it, fresh] = codes.emplace(*code, where); !fresh) {
      e.Add("the code is also that of " + it->second);
    }
    const std::string* title = text("name");
    if (!title || title->empty()) e.Add("has no \"name\"");
    // A detail may be left out; it is a fault only when present with another type.
    if (t.contains("detail") && !text("detail")) e.Add("\"detail\" is not text");
    const std::string* updated = text("updateTime");
    if (!updated) {
      e.Add("has no \"updateTime\"");
    } else if (!IsoDateTime::Parse(*updated)) {
      e.Add("\"updateTime\" (" + *updated + ") is not a date and time the game reads");
    }
    const std::string* url = text("urlAudio");
    if (!url || url->empty()) {
      e.Add("has no \"urlAudio\"");
    } else {
      CheckAudio(dir, *url, e);
    }
    if (t.contains("beat")) CheckBeat(t.at("beat"), e);
  }
  return report;
}

}  // namespace tovo
