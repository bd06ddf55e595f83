#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "data/DataHelper.h"
#include "data/WWWStatus.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetPacing.h"
#include "platform/net/Network.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "support/LoopbackServer.h"

namespace loadertest {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;

// A short mono 16-bit PCM WAV of a sine tone: real audio the decoder knows from its bytes.
inline std::string SineWav(double seconds = 0.25, int rate = 8000) {
  // The fraction is cut off: 0.25 s at 8000 Hz gives 2000 frames, and 0 s gives a valid header
  // with no samples.
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::string out;
  // Writes the low byte first whatever the host's byte order, as RIFF requires.
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&out](uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  out += "RIFF";
  // The RIFF size counts what follows this field: 36 header bytes plus two per frame, so 4036 for
  // 2000 frames.
  u32(36 + frames * 2);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const double s = std::sin(2.0 * std::numbers::pi * 440.0 * i / rate) * 0.5;
    // The signed step in between matters: converting a negative double straight to an unsigned
    // type is undefined.
    u16(static_cast<uint16_t>(static_cast<int16_t>(s * 32767)));
  }
  return out;
}

inline const char* const kHtmlPage = "<!DOCTYPE html><html><body>Please sign in</body></html>\n";

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// caller goes on. The parent folder must exist already; a failed open is not reported.
inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The order of the names is unspecified, so compare sizes or sort first. A missing folder throws.
inline std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

// What one content request reported, in order, with the virtual time of each report.
struct Outcome {
  std::vector<std::pair<int, float>> progress;
  std::vector<tovo::DataHelper::ContentAmount> amounts;
  std::vector<double> progressAt;
  std::vector<int> statuses;
  double doneAt = -1;
  std::shared_ptr<engine::AudioClip> clip;

  // The callbacks hold a pointer to this Outcome, so it must stay in place and alive for as long
  // as the routine may still call them.
  tovo::DataHelper::AudioDone Done() {
    return [this](int status, std::shared_ptr<engine::AudioClip> content) {
      // Each call adds an entry, so a callback that fires twice shows as two statuses instead of
      // hiding the first.
      statuses.push_back(status);
      doneAt = engine::Time::timeAsDouble();
      if (content) clip = std::move(content);
    };
  }
  tovo::DataHelper::ContentProgress Progress() {
    return [this](int phase, float fraction, tovo::DataHelper::ContentAmount amount) {
      progress.emplace_back(phase, fraction);
      amounts.push_back(amount);
      progressAt.push_back(engine::Time::timeAsDouble());
    };
  }
  bool answered() const { return !statuses.empty(); }
};

inline int Code(tovo::WWWStatus s) { return static_cast<int>(s); }
inline int Phase(tovo::ProcessStatus s) { return static_cast<int>(s); }

// One scene with the loader, a loopback content server, a data folder of its own and the
// log captured. Frames run on a 60 Hz virtual clock, paced to real time while a request
// is pending, as headless game runs do.
class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    static std::atomic<int> next{0};
    root_ = fs::temp_directory_path() /
            ("tovo-loader-" + std::to_string(getpid()) + "-" + std::to_string(next.fetch_add(1)));
    fs::create_directories(root_ / "data");
    engine::DataFolder::Set(root_ / "data");
    data = fs::canonical(root_ / "data");
    // What an earlier test stored (where its cache files came from) is not this one's.
    engine::PlayerPrefs::OpenInMemory();
    engine::Log::SetEcho(false);
    engine::Log::SetSink([this](std::string_view line) {
      std::lock_guard lock(logMutex_);
      log_.emplace_back(line);
    });
    helper = engine.scene().Create("DataHelper")->AddComponent<tovo::DataHelper>();
  }

  ~LoaderTest() override {
    engine::Network::SetForcedOffline(false);
    engine::HttpRequest::SetMaxBodyBytes(int64_t{256} * 1024 * 1024);
    // The sink points into this object, and log_ is destroyed before the engine and the server.
    // Without this line, anything they log while closing would reach a dead vector.
    engine::Log::SetSink({});
    engine::Log::SetEcho(true);
    std::error_code ec;
    // The error code overload keeps a failed clean-up from throwing out of the destructor.
    fs::remove_all(root_, ec);
  }

  // The folder that holds the data folder; nothing but "data" may appear in it.
  const fs::path& root() const { return root_; }
  std::string CachePath(const std::string& name) const { return (data / name).string(); }

  void Frame(bool paced = true) {
    engine.Tick();
    if (paced) engine::NetPacing::PaceFrame(kFrame);
  }
  // Runs frames until `done` holds or `seconds` of virtual time have passed.
  bool RunUntil(const std::function<bool()>& done, double seconds, bool paced = true) {
    // The condition is tested before the deadline, so one that already holds runs no frame, and
    // one met on the last frame still counts.
    const double end = engine.time().time + seconds;
    while (!done()) {
      if (engine.time().time > end) return false;
      Frame(paced);
    }
    return true;
  }
  void RunFor(double seconds, bool paced = true) {
    RunUntil([] { return false; }, seconds, paced);
  }
  double Now() { return engine.time().time; }

  engine::CoroutineHandle Start(engine::Coroutine routine) { return helper->StartCoroutine(std::move(routine)); }

  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }
  bool Logged(const std::string& line) {
    for (const std::string& l : Log()) {
      if (l == line) return true;
    }
    return false;
  }
  int CountLogged(const std::string& line) {
    int n = 0;
    for (const std::string& l : Log()) n += l == line;
    return n;
  }
  bool LoggedStarting(const std::string& prefix) {
    for (const std::string& l : Log()) {
      // Searching backwards from position 0 can match only at the start of the line.
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  // Declared before the engine, so the server is up first and outlives the scene that sends it
  // requests.
  testsupport::LoopbackServer server;
  engine::Engine engine{std::make_unique<engine::VirtualClock>(kFrame)};
  tovo::DataHelper* helper = nullptr;
  fs::path data;

 private:
  fs::path root_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

}  // namespace loadertest
