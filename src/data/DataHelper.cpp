#include "data/DataHelper.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "data/CachedAudioOrigin.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioLoadJob.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Network.h"
#include "platform/store/DataFolder.h"

namespace tovo {

DataHelper* DataHelper::instance = nullptr;

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::Log;

constexpr int64_t kMinGapMs = 200;
constexpr int kLastStage = 6;

constexpr double kDownloadStep = 0.02;
constexpr double kOpenStep = 0.01;
constexpr double kDownloadPollSeconds = 0.1;
constexpr float kDownloadPollStall = 0.1f;
constexpr float kAttemptTimeOut = 3.0f;
constexpr double kRetryPauseSeconds = 1.0;
constexpr float kOpenTimeOut = 3.0f;
constexpr int kTempNameTries = 100;
// NAME_MAX of the file systems the game runs on, less room for the temporary file's
// ".name.tovo-partN" while it is written (a serial of up to five digits).
constexpr size_t kMaxFileNameBytes = 255 - 16;

void Done(const DataHelper::AudioDone& done, WWWStatus status, std::shared_ptr<AudioClip> clip = nullptr) {
  if (done) done(static_cast<int>(status), std::move(clip));
}

void Progress(const DataHelper::ContentProgress& progress, ProcessStatus phase, float fraction,
              DataHelper::ContentAmount amount) {
  if (progress) progress(static_cast<int>(phase), fraction, amount);
}

// Longest name or address quoted in a log line.
constexpr size_t kShownChars = 200;

std::string ShownName(const std::string& text) {
  if (text.size() <= kShownChars) return text;
  return text.substr(0, kShownChars) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Progress steps are measured in double precision, the precision the thresholds were tuned at.
bool MovedOn(float progress, float last, double step) {
  return static_cast<double>(progress) - static_cast<double>(last) >= step;
}

// Why `name` cannot be a cache file directly inside the cache folder; empty when it can.
std::string RefusalOf(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name == "." || name == "..") return "it names a folder";
  if (name.find_first_of("/\\") != std::string::npos) return "it contains a path separator";
  if (name.find('\0') != std::string::npos) return "it contains a NUL character";
  if (name.size() > kMaxFileNameBytes) {
    return "is too long for a file name (" + std::to_string(name.size()) + " bytes, at most " +
           std::to_string(kMaxFileNameBytes) + ")";
  }
  return {};
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Only plain files are opened: a pipe or a device would hold the HTTP worker forever.
bool IsPlainFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// A cache file is one whose directory entry lies directly in the download folder; a song
// the player picked lives elsewhere (or in a folder of its own) and is never deleted.
bool IsCacheFile(const fs::path& path) {
  std::error_code ec;
  const fs::path folder = fs::canonical(engine::DataFolder::DownloadFolder(), ec);
  if (ec) return false;
  const fs::path parent = fs::canonical(path.parent_path(), ec);
  return !ec && parent == folder;
}

bool FlushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#if defined(__unix__) || defined(__APPLE__)
  return fsync(fileno(file)) == 0;
#else
  return true;
#endif
}

// Opens a fresh temporary file next to `path`; exclusive creation keeps two loaders (or
// two games) from sharing one.
std::FILE* CreateTempNextTo(const fs::path& path, fs::path& tempPath) {
  static std::atomic<unsigned> counter{0};
  for (int i = 0; i < kTempNameTries; ++i) {
    const unsigned n = counter.fetch_add(1, std::memory_order_relaxed);
    tempPath = engine::DataFolder::TempNameFor(path, n);
    if (std::FILE* file = std::fopen(tempPath.string().c_str(), "wbx")) return file;
    if (errno != EEXIST) break;
  }
  return nullptr;
}

// The file appears whole or not at all: the bytes go to a temporary file in the same
// folder, which is renamed into place once it is on disk.
bool WriteCacheFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
  fs::path tempPath;
  std::FILE* file = CreateTempNextTo(path, tempPath);
  if (!file) {
    error = std::string("cannot create a file in the cache folder: ") + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = FlushToDisk(file) && ok;
  const int savedErrno = errno;
  ok = std::fclose(file) == 0 && ok;
  std::error_code ec;
  if (!ok) {
    error = std::string("cannot write the file: ") + std::strerror(savedErrno);
  } else {
    fs::rename(tempPath, path, ec);
    if (ec) error = "cannot move the file into place: " + ec.message();
  }
  if (!ok || ec) {
    std::error_code ignored;
    fs::remove(tempPath, ignored);
    return false;
  }
  return true;
}

// The catalog request sent ahead of the scene, with what it was asked for. Used on the
// main thread only.
struct CatalogAhead {
  std::string url;
  int64_t maxBytes = 0;
  std::shared_ptr<engine::HttpRequest> request;
};
CatalogAhead catalogAhead;

// The request sent ahead when it is the one wanted; none otherwise. Either way none is
// kept ahead afterwards.
std::shared_ptr<engine::HttpRequest> TakeCatalogAhead(const std::string& url, int64_t maxBytes) {
  CatalogAhead ahead = std::move(catalogAhead);
  catalogAhead = CatalogAhead{};
  if (!ahead.request || ahead.url != url || ahead.maxBytes != maxBytes) return nullptr;
  return std::move(ahead.request);
}

float CurrentClipLength() {
  const SpectrumHelper* spectrum = SpectrumHelper::instance;
  if (!spectrum || !spectrum->audioClip) return 0.0f;
  return static_cast<float>(spectrum->audioClip->length());
}

}  // namespace

void DataHelper::Awake() { instance = this; }

void DataHelper::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool DataHelper::ForgetCachedFile(const std::string& fileName) {
  if (const std::string why = RefusalOf(fileName); !why.empty()) {
    engine::Log::Write("Cache file '" + ShownName(fileName) + "' refused: " + why);
    return false;
  }
  const fs::path path = engine::DataFolder::DownloadFolder() / fileName;
  std::error_code ec;
  if (!fs::remove(path, ec) && ec) {
    engine::Log::Write("Cache file '" + ShownName(fileName) + "' could not be removed: " + ec.message());
    return false;
  }
  CachedAudioOrigin::Forget(fileName);
  return true;
}

bool DataHelper::IsConnected() {
  try {
    return engine::Network::IsConnected();
  } catch (const std::exception& e) {
    // C++ exceptions carry no stack text; the line keeps its trailing space with none.
    Log::Write(std::string("Data Helper -> IsConnected: ") + e.what() + " ");
  } catch (...) {
    Log::Write("Data Helper -> IsConnected: unknown error ");
  }
  return false;
}

void DataHelper::RequestCatalogAhead(const std::string& url, int64_t maxBytes) {
  DropCatalogAhead();
  if (!IsConnected()) return;
  catalogAhead.request = engine::HttpRequest::Get(url, maxBytes);
  catalogAhead.url = url;
  catalogAhead.maxBytes = maxBytes;
}

void DataHelper::DropCatalogAhead() { catalogAhead = CatalogAhead{}; }

engine::Coroutine DataHelper::LoadingDataFromServer(CatalogDone actionOnDone) {
  auto answer = [&actionOnDone](std::optional<GameData> data) {
    if (actionOnDone) actionOnDone(std::move(data));
  };
  if (!IsConnected()) {
    DropCatalogAhead();
    Log::Write("LoadingDataFromServer: no internet");
    answer(std::nullopt);
    co_return;
  }
  if (!instance) {
    DropCatalogAhead();
    Log::Write("LoadingDataFromServer: no DataHelper in the scene");
    answer(std::nullopt);
    co_return;
  }
  std::shared_ptr<engine::HttpRequest> request = TakeCatalogAhead(instance->data_url, instance->maxCatalogBytes);
  if (!request) request = engine::HttpRequest::Get(instance->data_url, instance->maxCatalogBytes);
  while (!request->isDone()) co_await engine::NextFrame();

  if (!request->error().empty()) {
    Log::Write("LoadingDataFromServer: " + request->error());
    answer(std::nullopt);
    co_return;
  }
  // Read where it arrived: a catalog of tens of megabytes is not copied first, and its
  // text is given back as soon as its songs are read.
  std::optional<GameData> data;
  std::string error;
  bool empty = false;
  {
    const std::vector<uint8_t> body = request->TakeBytes();
    empty = body.empty();
    if (!empty) {
      data = GameData::FromJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), error);
    }
  }
  if (empty) {
    Log::Write("LoadingDataFromServer: dataAsJson is null!");
    answer(std::nullopt);
    co_return;
  }
  if (!data) {
    // C++ exceptions carry no stack text; the line keeps its trailing space with none.
    Log::Write("LoadingDataFromServer: " + error + " ");
    answer(std::nullopt);
    co_return;
  }
  answer(std::move(data));
  co_await engine::NextFrame();
}

engine::Coroutine DataHelper::LoadingDataFromLocal(CatalogDone actionOnDone) {
  if (!instance || !instance->dataDefault) {
    Log::Error("Cannot load game data!");
    co_return;
  }
  std::string error;
  std::optional<GameData> data = GameData::FromJson(*instance->dataDefault, error);
  if (!data) {
    Log::Write("LoadingDataFromLocal: " + error + " ");
    if (actionOnDone) actionOnDone(std::nullopt);
    co_return;
  }
  if (actionOnDone) actionOnDone(std::move(data));
  co_await engine::NextFrame();
}

engine::Coroutine DataHelper::GetContentRetrying(ContentType type, std::string url, std::string fileName,
                                                 AudioDone actionOnDone, ContentProgress actionOnProcess) {
  int status = static_cast<int>(WWWStatus::None);
  // The first attempt's usual outcome is PasserError (downloaded, not opened): only a
  // real success gets through to the caller.
  AudioDone firstDone = [&status, &actionOnDone](int reported, std::shared_ptr<AudioClip> clip) {
    status = reported;
    if (reported == static_cast<int>(WWWStatus::Success) && clip && actionOnDone) actionOnDone(reported, std::move(clip));
  };
  co_await GetContentOnce(type, url, fileName, kAttemptTimeOut, std::move(firstDone), actionOnProcess);
  if (status == static_cast<int>(WWWStatus::Success)) co_return;

  Log::Write("Try again!!!");
  co_await engine::WaitForSeconds(kRetryPauseSeconds);
  co_await GetContentOnce(type, std::move(url), std::move(fileName), kAttemptTimeOut, std::move(actionOnDone),
                          std::move(actionOnProcess));
}

engine::Coroutine DataHelper::GetContentOnce(ContentType type, std::string url, std::string fileName, float timeOut,
                                             AudioDone actionOnDone, ContentProgress actionOnProcess) {
  Log::Write("check file '" + fileName + "' has been downloaded???");
  float stall = 0.0f;
  float last = 0.0f;
  int64_t lastBytes = 0;
  if (const std::string refusal = RefusalOf(fileName); !refusal.empty()) {
    Log::Error("Load '" + ShownName(fileName) + "' is refused: the cache file name " + refusal);
    Done(actionOnDone, WWWStatus::BadFileName);
    co_return;
  }
  const fs::path path = engine::DataFolder::DownloadFolder() / fileName;

  bool cached = Exists(path);
  if (cached && !url.empty()) {
    // A file downloaded from another address is another song's audio, or an old one's.
    if (const auto origin = CachedAudioOrigin::Find(fileName); origin && origin->url != url) {
      Log::Write("Cache file '" + fileName + "' came from '" + ShownName(origin->url) + "', not '" + ShownName(url) +
                 "': it is downloaded again");
      std::error_code ec;
      fs::remove(path, ec);
      if (ec) {
        Log::Error("Load '" + fileName + "': the old cache file could not be removed: " + ec.message());
        Done(actionOnDone, WWWStatus::UnknowError);
        co_return;
      }
      CachedAudioOrigin::Forget(fileName);
      cached = false;
    }
  }
  if (cached || url.empty()) {
    Progress(actionOnProcess, ProcessStatus::Download, 1.0f, {});
    co_await LoadFile(type, path.string(), std::move(actionOnDone), std::move(actionOnProcess));
    co_return;
  }
  if (!engine::HttpRequest::IsWebAddress(url)) {
    // A file:// address would read whatever it names on this machine.
    Log::Error("Load '" + fileName + "' is refused: only http and https addresses are downloaded, not '" +
               ShownName(url) + "'");
    Done(actionOnDone, WWWStatus::UrlNotExit);
    co_return;
  }
  if (!IsConnected()) {
    Done(actionOnDone, WWWStatus::NoInternet);
    co_return;
  }

  const std::shared_ptr<engine::HttpRequest> request = engine::HttpRequest::Get(url);
  while (!request->isDone() || request->progress() < 1.0f) {
    // A stall is time in which no byte came, whether or not the server gave a length.
    const float p = request->progress();
    const int64_t bytes = request->downloadedBytes();
    const bool arrived = bytes > lastBytes;
    if (arrived || MovedOn(p, last, kDownloadStep)) {
      stall = 0.0f;
      last = std::max(last, p);
      lastBytes = bytes;
      Progress(actionOnProcess, ProcessStatus::Download, p, {bytes, request->expectedBytes()});
    } else {
      stall += kDownloadPollStall;
    }
    if (stall >= timeOut) {
      Log::Error("Load '" + fileName + "' is time out");
      Done(actionOnDone, WWWStatus::TimeOut);
      co_return;
    }
    co_await engine::WaitForSeconds(kDownloadPollSeconds);
  }

  if (request->tooLarge()) {
    Log::Error("Load '" + fileName + "' is too large: more than " + std::to_string(engine::HttpRequest::MaxBodyBytes()) +
               " bytes");
    Done(actionOnDone, WWWStatus::UnknowError);
    co_return;
  }
  if (const std::string& error = request->error(); !error.empty()) {
    Log::Error("Load '" + fileName + "': " + error);
    const bool noHost = error.find("Couldn't resolve host name") != std::string::npos;
    Done(actionOnDone, noHost ? WWWStatus::NoInternet : WWWStatus::UrlNotExit);
    co_return;
  }
  if (request->bytes().empty()) {
    Log::Error("Load '" + fileName + "' is empty: the server sent no bytes");
    Done(actionOnDone, WWWStatus::UnknowError);
    co_return;
  }
  auto body = std::make_shared<const std::vector<uint8_t>>(request->TakeBytes());
  if (request->closeDelimited() && type == ContentType::AudioClip) {
    // Only the connection's end marked the body's end, and a cut connection looks just
    // the same: the song must decode to its whole length before it is kept. It is decoded
    // through and counted, never kept, so a long song's check stays small.
    const std::shared_ptr<engine::AudioLoadJob> check = engine::AudioLoadJob::CheckBytes(body, fileName);
    stall = 0.0f;
    lastBytes = 0;
    while (!check->isDone()) {
      const int64_t consumed = check->consumedBytes();
      stall = consumed > lastBytes ? 0.0f : stall + kDownloadPollStall;
      lastBytes = std::max(lastBytes, consumed);
      if (stall >= timeOut) {
        Log::Error("Load '" + fileName + "' is time out");
        Done(actionOnDone, WWWStatus::TimeOut);
        co_return;
      }
      co_await engine::WaitForSeconds(kDownloadPollSeconds);
    }
    const engine::DecodeResult& checked = check->result();
    if (checked.status != engine::DecodeStatus::Ok) {
      Log::Error("Load '" + fileName + "' is not kept: it does not decode (" + checked.reason + ")");
      Done(actionOnDone, WWWStatus::UnknowError);
      co_return;
    }
    if (!checked.whole) {
      Log::Error("Load '" + fileName + "' is not kept: the connection closed before the whole song came");
      Done(actionOnDone, WWWStatus::UrlNotExit);
      co_return;
    }
  }
  std::string writeError;
  if (!WriteCacheFile(path, *body, writeError)) {
    // No callback: the caller's own watch reports the failure.
    Log::Error("Load '" + fileName + "' cannot be cached: " + writeError);
    co_return;
  }
  CachedAudioOrigin origin;
  origin.url = url;
  origin.etag = request->etag();
  origin.lastModified = request->lastModified();
  origin.length = request->expectedBytes();
  origin.Store(fileName);
  Done(actionOnDone, WWWStatus::PasserError);
}

engine::Coroutine DataHelper::LoadFile(ContentType type, std::string path, AudioDone actionOnDone,
                                       ContentProgress actionOnProcess) {
  Log::Write("Load file '" + path + "'");
  float stall = 0.0f;
  float last = 0.0f;
  int64_t lastBytes = 0;
  if (!IsPlainFile(path)) {
    Log::Error("Load file '" + path + "' is not found!");
    Done(actionOnDone, WWWStatus::FileNotFound);
    co_return;
  }
  if (type != ContentType::AudioClip) {
    Log::Error("File is not Audio Clip!");
    Done(actionOnDone, WWWStatus::UnknowError);
    co_return;
  }

  // Opened on a thread of its own: the frames go on, and a file that blocks holds up
  // nothing else. The song plays from its file, so its memory does not grow with its
  // length.
  const std::shared_ptr<engine::AudioLoadJob> job =
      engine::AudioLoadJob::StreamFile(path, fs::path(path).filename().string());
  while (!job->isDone()) {
    const float p = job->progress();
    const int64_t consumed = job->consumedBytes();
    if (consumed > lastBytes) {
      lastBytes = consumed;
      stall = 0.0f;
      if (MovedOn(p, last, kOpenStep)) {
        last = p;
        Progress(actionOnProcess, ProcessStatus::Open, p, {consumed, -1});
      }
    } else {
      stall += engine::Time::deltaTime();
    }
    if (stall >= kOpenTimeOut) {
      Log::Error("Load file '" + path + "' is time out");
      Done(actionOnDone, WWWStatus::TimeOut);
      co_return;
    }
    co_await engine::NextFrame();
  }

  const engine::DecodeResult& result = job->result();
  if (result.status == engine::DecodeStatus::Unreadable) {
    Log::Error("Load File '" + path + "' throw: " + result.reason);
    Done(actionOnDone, WWWStatus::UnknowError);
    co_return;
  }
  std::shared_ptr<AudioClip> clip = result.clip;
  if (clip && clip->length() > 0.0) {
    Progress(actionOnProcess, ProcessStatus::Open, 1.0f, {lastBytes, lastBytes});
    Done(actionOnDone, WWWStatus::Success, std::move(clip));
    co_return;
  }
  Log::Write("Load file '" + path + "' does not decode: " + result.reason);
  // Deleted before the callback, so a caller that retries at once downloads afresh.
  Log::Error("Load file Error -> Delete '" + path + "'");
  if (IsCacheFile(path)) {
    CachedAudioOrigin::Forget(fs::path(path).filename().string());
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) Log::Write("Load file '" + path + "' could not be deleted: " + ec.message());
  } else {
    Log::Write("Load file '" + path + "' is kept: it is not a cache file");
  }
  Done(actionOnDone, WWWStatus::UnknowError);
}

std::vector<float> DataHelper::BpmToList(int bpm, float& minNote) {
  float clipLength = CurrentClipLength();
  if (GameCore::IsDebug) clipLength *= 0.1f;

  const float period = bpm == 0 ? std::numeric_limits<float>::infinity() : 60.0f / static_cast<float>(bpm);
  minNote = std::max(period, 0.22f);

  float reduce = GameCore::SpeedReduceDelta();
  if (bpm >= 170) {
    reduce += 1.0f;
  } else if (bpm >= 140) {
    reduce += 0.3f;
  }
  const float b = (reduce - 1.5f) / 6.0f;
  const float note = minNote;
  auto step = [note, reduce, b](int stage) { return note * (reduce - b * static_cast<float>(stage)); };

  std::vector<float> times;
  if (clipLength <= 0.0f) return times;
  float s = 0.0f;
  int stage = 1;
  do {
    times.push_back(s);
    // The threshold is taken in double precision, as the tempo tables were tuned with it.
    if (s >= static_cast<double>(clipLength) * 0.1 * stage - static_cast<double>(step(stage))) {
      stage = std::min(stage + 1, kLastStage);
    }
    const float next = s + step(stage);
    // Tuning that stops the beats moving forward would never end the song.
    if (!(next > s)) break;
    s = next;
  } while (s < clipLength);
  return times;
}

std::vector<float> DataHelper::LongsToList(int64_t start, const std::vector<int64_t>& list) {
  const size_t n = list.size();
  size_t count = n;
  if (GameCore::IsDebug) {
    count = 0;
    while (count < n && static_cast<double>(count) < static_cast<double>(n) * 0.1) ++count;
  }

  std::vector<float> times;
  times.reserve(count);
  // Gaps are compared in whole milliseconds, so a tick exactly 0.2 s on is always kept.
  int64_t lastMs = 0;
  for (size_t i = 0; i < count; ++i) {
    int64_t ms = 0;
    if (__builtin_sub_overflow(list[i], start, &ms)) ms = list[i] > start ? INT64_MAX : 0;
    ms = std::max<int64_t>(ms, 0);
    if (ms - lastMs < kMinGapMs) continue;
    times.push_back(static_cast<float>(static_cast<double>(ms) * 0.001));
    lastMs = ms;
  }
  return times;
}

}  // namespace tovo
