/*
 * Runs the two commands that add a song to a content folder's catalog and check such a catalog.
 * Run picks the command from the first argument and hands the whole list on, so the handlers start
 * reading at index 1. Adding goes in a fixed order: parse the options, get the beats from a ticks
 * file or from the tracker, then let CatalogAuthor do the writing, so a song without usable beats
 * never reaches it. Results go to one stream, errors and warnings to the other.
 */
#include "CatalogCommand.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "data/BeatTicks.h"
#include "analysis/BeatTracker.h"
#include "data/CatalogAuthor.h"
#include "data/CatalogCheck.h"
#include "platform/audio/AudioDecoder.h"

namespace catalogtool {
namespace {

// What the add command line gives. Options left out keep the defaults of the entry, and an empty
// ticksFile means that the beats come from the audio itself.
struct AddArgs {
  std::string dir, file;
  tovo::CatalogAuthor::Entry entry;
  std::string ticksFile;
};

// Fills `a` from args[1] on, with options and positional arguments in any order. False with
// `error` set means a bad command line; `a` may then be partly filled.
bool ParseAdd(const std::vector<std::string>& args, AddArgs& a, std::string& error) {
  std::vector<std::string> positional;
  bool haveName = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& opt = args[i];
    // Takes the next argument whatever it looks like, so a name may start with a dash: "--name
    // --id" sets the name to "--id". Moving `i` here keeps the loop from reading the value again
    // as an option.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = opt + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (opt == "--code") {
      if (!value(a.entry.code)) return false;
    } else if (opt == "--name") {
      if (!value(a.entry.name)) return false;
      haveName = true;
    } else if (opt == "--detail") {
      if (!value(a.entry.detail)) return false;
    } else if (opt == "--base-url") {
      if (!value(a.entry.baseUrl)) return false;
    } else if (opt == "--update-time") {
      if (!value(a.entry.updateTime)) return false;
    } else if (opt == "--ticks") {
      if (!value(a.ticksFile)) return false;
    } else if (opt == "--id") {
      std::string text;
      if (!value(text)) return false;
      int id = 0;
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
      // from_chars stops at the first character that cannot belong to the number, so the end
      // pointer must be checked too: "12x" parses as 12 but stops before the x. Empty text and a
      // number too large for an int fail through `ec`, and 0 through the range test.
      if (ec != std::errc() || ptr != text.data() + text.size() || id < 1) {
        error = "--id needs a whole number from 1, not \"" + text + "\"";
        return false;
      }
      a.entry.id = id;
    } else if (opt.size() > 1 && opt[0] == '-') {
      error = "unknown option " + opt;
      return false;
    } else {
      positional.push_back(opt);
    }
  }
  if (positional.size() != 2) {
    error = "add needs a content folder and an audio file";
    return false;
  }
  if (a.entry.code.empty()) {
    error = "add needs --code";
    return false;
  }
  // An empty code counts as missing, but a name is tested by whether the option was given, so
  // --name "" passes this point.
  if (!haveName) {
    error = "add needs --name";
    return false;
  }
  a.dir = positional[0];
  a.file = positional[1];
  return true;
}

// The whole file as bytes, with line endings untouched; nullopt when it cannot be opened.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Add(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  AddArgs a;
  std::string error;
  if (!ParseAdd(args, a, error)) {
    err << "tovo-catalog: " << error << "\n" << Usage();
    return 2;
  }
  std::string source;
  if (!a.ticksFile.empty()) {
    std::optional<std::string> text = ReadText(a.ticksFile);
    if (!text) {
      err << "tovo-catalog: cannot read the ticks file " << a.ticksFile << "\n";
      return 1;
    }
    std::optional<std::vector<double>> beats = tovo::BeatTicks::ParseSeconds(*text, error);
    if (!beats) {
      err << "tovo-catalog: " << a.ticksFile << ": " << error << "\n";
      return 1;
    }
    a.entry.beat = tovo::BeatTicks::FromSeconds(*beats);
    source = fmt::format("{} beats from {}", beats->size(), a.ticksFile);
  } else {
    std::string why;
    const std::optional<tovo::BeatTrack> found = tovo::BeatTracker::TrackFile(a.file, why);
    if (!found) {
      err << "tovo-catalog: cannot read the audio of " << a.file << ": " << why << "\n";
      return 1;
    }
    const tovo::BeatTrack& track = *found;
    // Two beats are the least that give an interval. Low confidence below is only a warning: the
    // song is still added with the beats found.
    if (track.beats.size() < 2) {
      err << "tovo-catalog: no beat was found in " << a.file << "; give its beats with --ticks FILE\n";
      return 1;
    }
    if (track.confidence < tovo::BeatTracker::kMinConfidence) {
      err << fmt::format("tovo-catalog: warning: the pulse of {} is unclear (confidence {:.2f}); "
                         "check its level, or give its beats with --ticks FILE\n",
                         a.file, track.confidence);
    }
    a.entry.beat = tovo::BeatTicks::FromSeconds(track.beats);
    source = fmt::format("{} beats found, {:.1f} bpm, confidence {:.2f}", track.beats.size(), track.bpm,
                         track.confidence);
  }
  const tovo::CatalogAuthor::Result r = tovo::CatalogAuthor::Add(a.dir, a.file, a.entry);
  if (!r.ok) {
    err << "tovo-catalog: " << r.error << "\n";
    return 1;
  }
  out << fmt::format("{} {} (id {}): {}; audio {}", r.replaced ? "replaced" : "added", a.entry.code, r.id, source,
                     r.audioPath.string());
  if (!r.removedAudio.empty()) out << fmt::format("; the earlier audio {} is removed", r.removedAudio.string());
  out << "\n";
  return 0;
}

int Check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "tovo-catalog: check needs one content folder\n" << Usage();
    return 2;
  }
  const tovo::CatalogCheck::Report report = tovo::CatalogCheck::Run(args[1]);
  if (!report.ok()) {
    for (const std::string& p : report.problems) err << p << "\n";
    err << fmt::format("tovo-catalog: {} problem{} found\n", report.problems.size(),
                       report.problems.size() == 1 ? "" : "s");
    return 1;
  }
  out << fmt::format("{}: {} song{}, all good\n", (std::filesystem::path(args[1]) / "dravel.json").string(),
                     report.songs, report.songs == 1 ? "" : "s");
  return 0;
}

}  // namespace

const char* Usage() {
  return "usage:\n"
         "  tovo-catalog add DIR FILE --code C --name N [--detail D] [options]\n"
         "      copies the audio to DIR/audio/C.<ext> and adds (or, by code, replaces) its\n"
         "      entry in DIR/dravel.json with the beat ticks the beat tracker finds in it\n"
         "      --ticks FILE       use these beat times instead (seconds, one a line)\n"
         "      --id N             the entry's id (default: kept when replacing, else the next)\n"
         "      --base-url URL     the content root (default: the catalog's, else http://127.0.0.1:8765)\n"
         "      --update-time T    the entry's updateTime (default: now)\n"
         "  tovo-catalog check DIR\n"
         "      validates DIR/dravel.json and the audio files it names\n"
         "exit codes: 0 done, 1 failed, 2 bad command line\n";
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Usage();
    return 2;
  }
  // Help is looked for in the first argument only; "add --help" goes to ParseAdd, which refuses it
  // as an unknown option.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << Usage();
    return 0;
  }
  if (args[0] == "add") return Add(args, out, err);
  if (args[0] == "check") return Check(args, out, err);
  err << "tovo-catalog: unknown command \"" << args[0] << "\"\n" << Usage();
  return 2;
}

}  // namespace catalogtool
