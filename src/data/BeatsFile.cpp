/*
 * Stores a tracked song's beats as a small JSON document and reads them back. Read checks each
 * value it takes before returning a track, so its callers get finite, strictly increasing times or
 * an error text. Write builds the whole text first and puts it in place only once it is completely
 * on file.
 */
#include "data/BeatsFile.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/store/DataFolder.h"

namespace tovo {

std::filesystem::path BeatsFile::PathFor(const std::filesystem::path& folder, const std::string& contentKey) {
  return folder / (contentKey + ".beats.json");
}

std::optional<BeatTrack> BeatsFile::Read(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "no beats file";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    error = std::string("not JSON: ") + e.what();
    return std::nullopt;
  }
  // The object test must come first, because value() throws on other JSON types. A missing version
  // counts as 0, which is refused.
  if (!doc.is_object() || doc.value("version", 0) != kVersion) {
    error = "not a beats file of this game";
    return std::nullopt;
  }
  // Gives nothing for a missing key, a value that is not a number, or one that is not finite, so
  // the range test below handles them all alike.
  auto number = [&doc](const char* key) -> std::optional<double> {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  };
  BeatTrack track;
  const std::optional<double> confidence = number("confidence"), bpm = number("bpm");
  if (!confidence || *confidence < 0.0 || *confidence > 1.0 || !bpm || *bpm < 0.0) {
    error = "its confidence or tempo is missing or out of range";
    return std::nullopt;
  }
  track.confidence = *confidence;
  track.bpm = *bpm;
  auto beats = doc.find("beats");
  if (beats == doc.end() || !beats->is_array()) {
    error = "it has no beat list";
    return std::nullopt;
  }
  track.beats.reserve(beats->size());
  for (const auto& b : *beats) {
    const double t = b.is_number() ? b.get<double>() : NAN;
    // Equal neighbours are refused too: 0.5 followed by 0.5 fails. An empty list passes and gives
    // a track without beats.
    if (!std::isfinite(t) || t < 0.0 || (!track.beats.empty() && t <= track.beats.back())) {
      error = "its beat times are damaged";
      return std::nullopt;
    }
    track.beats.push_back(t);
  }
  return track;
}

bool BeatsFile::Write(const std::filesystem::path& path, const BeatTrack& track, std::string& error) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["version"] = kVersion;
  doc["bpm"] = track.bpm;
  doc["confidence"] = track.confidence;
  doc["beats"] = track.beats;
  const std::string text = doc.dump();
  std::error_code ec;
  // The result is not checked here; if the folder is missing, opening the temporary file fails and
  // is reported below.
  std::filesystem::create_directories(path.parent_path(), ec);
  const std::filesystem::path temp = engine::DataFolder::TempNameFor(path, 0);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing before the test brings out errors still held in the buffer, and the enclosing block
    // closes the stream before the rename.
    out.flush();
    if (!out) {
      error = "cannot write " + temp.string();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // The message is built before the cleanup, since remove() reuses ec and would overwrite the
    // reason.
    error = "cannot rename " + temp.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace tovo
