/*
 * Finds the beats of songs on a worker thread and keeps them in memory by path. Request marks a
 * song as Analysing and posts it; the worker reads its beats file or analyses the audio, then
 * stores the outcome in Shared, where StatusOf and Beats look it up. Both threads meet only in
 * Shared, under its mutex. Log lines are queued there and written by Flush on the main thread.
 * Stop must run before the object goes, to end the worker and settle the counts of dropped
 * requests.
 */
#include "data/OwnSongBeats.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "data/BeatsFile.h"
#include "data/ContentHash.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/PendingWork.h"
#include "platform/engine/Log.h"
#include "platform/plugin/DesktopPicker.h"
#include "platform/plugin/TaskThread.h"
#include "platform/store/DataFolder.h"

namespace tovo {

OwnSongBeats* OwnSongBeats::instance = nullptr;

struct OwnSongBeats::Shared {
  struct Entry {
    Status status = Status::Unknown;
    BeatTrack track;
  };
  std::mutex mutex;
  std::map<std::string, Entry, std::less<>> songs;
  std::deque<std::string> log;  // written on the main thread, in Update
  // Goes up and down together with engine::PendingWork, one Add for each increment and one Remove
  // for each decrement.
  int queued = 0;               // requests posted and not yet finished
  bool held = false;
  bool stopping = false;  // the game quits: analyses not yet begun are dropped
  std::condition_variable released;

  // Ends one request: the outcome, the log line and the count change under one lock, so a reader
  // never sees Busy false while the song is still Analysing. Analyse calls it once on each path
  // except the early return when stopping, which Stop accounts for.
  void Finish(const std::string& path, Status status, BeatTrack track, std::string line) {
    std::lock_guard lock(mutex);
    Entry& e = songs[path];
    e.status = status;
    e.track = std::move(track);
    if (!line.empty()) log.push_back(std::move(line));
    --queued;
    engine::PendingWork::Remove();
  }
  // Queues a line without ending the request, for when the analysis goes on.
  void Note(std::string line) {
    std::lock_guard lock(mutex);
    log.push_back(std::move(line));
  }
};

namespace {

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// One song, on the worker: its content key, then its beats file, else an analysis.
void OwnSongBeats::Analyse(Shared& shared, const std::string& path, const std::filesystem::path& folder) {
  {
    // The block releases the lock before the slow work, so the main thread can still query. A hold
    // takes effect here, between songs; an analysis past this point runs to its end.
    std::unique_lock lock(shared.mutex);
    shared.released.wait(lock, [&shared] { return !shared.held || shared.stopping; });
    if (shared.stopping) return;
  }
  const std::string name = FileName(path);
  std::string error;
  std::optional<std::string> key = ContentHash::OfFile(path, error);
  if (!key) {
    shared.Finish(path, OwnSongBeats::Status::Failed, {}, fmt::format("Beats of '{}': {}", name, error));
    return;
  }
  const std::filesystem::path beatsPath = BeatsFile::PathFor(folder, *key);
  std::error_code ec;
  // The error_code overload does not throw; if the check fails, the file counts as absent and the
  // song is analysed.
  if (std::filesystem::exists(beatsPath, ec)) {
    if (std::optional<BeatTrack> kept = BeatsFile::Read(beatsPath, error)) {
      shared.Finish(path, OwnSongBeats::Status::Ready, std::move(*kept), {});
      return;
    }
    shared.Note(fmt::format("Beats of '{}' are damaged ({}); analysing the song again", name, error));
  }
  // Read a chunk at a time: only the onset envelopes are kept, never the song.
  std::optional<BeatTrack> found = BeatTracker::TrackFile(path, error);
  if (!found) {
    shared.Finish(path, OwnSongBeats::Status::Failed, {},
                  fmt::format("Beats of '{}': the song cannot be decoded: {}", name, error));
    return;
  }
  BeatTrack track = std::move(*found);
  std::string line = fmt::format("Beats of '{}': {} beats, {:.1f} bpm, confidence {:.2f}", name, track.beats.size(),
                                 track.bpm, track.confidence);
  // A failed write still ends in Ready: the beats serve this run from memory, and the log line
  // says they were not kept.
  if (!BeatsFile::Write(beatsPath, track, error)) line += "; not kept: " + error;
  shared.Finish(path, OwnSongBeats::Status::Ready, std::move(track), std::move(line));
}

OwnSongBeats::OwnSongBeats() : shared_(std::make_shared<Shared>()) {}

OwnSongBeats::~OwnSongBeats() { Stop(); }

void OwnSongBeats::Awake() { instance = this; }

void OwnSongBeats::Update() { Flush(); }

void OwnSongBeats::OnDestroy() {
  // Stop comes first, because the analysis it waits for may queue a last line, which Flush then
  // writes.
  Stop();
  Flush();
  // Another instance may have taken over in Awake since; its pointer must stay.
  if (instance == this) instance = nullptr;
}

void OwnSongBeats::Stop() {
  // Waits for a running analysis; songs still queued are dropped and asked for again
  // at the next launch.
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  // Wakes a worker waiting on a hold; without this the reset below would wait for it forever.
  shared_->released.notify_all();
  // Done without the mutex, since a running analysis needs it in Finish and the two would block
  // each other.
  worker_.reset();
  std::lock_guard lock(shared_->mutex);
  // Dropped requests never reached Finish, so their counts are still open. With three queued and
  // one finishing during the wait, two are removed here.
  for (; shared_->queued > 0; --shared_->queued) engine::PendingWork::Remove();
  for (auto& [path, entry] : shared_->songs) {
    if (entry.status == Status::Analysing) entry.status = Status::Unknown;
  }
}

void OwnSongBeats::Flush() {
  // Asked every frame: a deque allocates as it is made, so none is made for nothing.
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->log.empty()) return;
  }
  std::deque<std::string> lines;
  {
    std::lock_guard lock(shared_->mutex);
    // Swapped out so that the lines are written without holding up the worker.
    lines.swap(shared_->log);
  }
  for (const std::string& line : lines) engine::Log::Write(line);
}

// A song that is Analysing or Ready is not posted again, but a Failed one is tried anew.
void OwnSongBeats::Request(const std::string& path) {
  OwnSongBeats* self = instance;
  if (!self || path.empty()) return;
  {
    std::lock_guard lock(self->shared_->mutex);
    Shared::Entry& e = self->shared_->songs[path];
    if (e.status == Status::Analysing || e.status == Status::Ready) return;
    // Marked before posting, so a second request for the same path cannot queue it twice.
    e.status = Status::Analysing;
    ++self->shared_->queued;
    engine::PendingWork::Add();
  }
  // Resolved here: the data folder belongs to the main thread.
  std::filesystem::path where =
      self->folder.empty() ? engine::DataFolder::Get() / engine::DesktopPicker::kMusicFolder : self->folder;
  if (!self->worker_) self->worker_ = std::make_unique<engine::TaskThread>("song beats");
  // The task owns a reference to Shared and copies of both paths, so it does not touch this
  // object.
  self->worker_->Post([shared = self->shared_, path, where] { Analyse(*shared, path, where); });
}

OwnSongBeats::Status OwnSongBeats::StatusOf(const std::string& path) {
  OwnSongBeats* self = instance;
  if (!self) return Status::Unknown;
  std::lock_guard lock(self->shared_->mutex);
  // Uses find, as operator[] would add an entry for each path merely asked about.
  auto it = self->shared_->songs.find(path);
  return it == self->shared_->songs.end() ? Status::Unknown : it->second.status;
}

std::optional<BeatTrack> OwnSongBeats::Beats(const std::string& path) {
  OwnSongBeats* self = instance;
  if (!self) return std::nullopt;
  std::lock_guard lock(self->shared_->mutex);
  auto it = self->shared_->songs.find(path);
  if (it == self->shared_->songs.end() || it->second.status != Status::Ready) return std::nullopt;
  // Returns a copy made under the lock, so the caller can use it after the entry changes.
  return it->second.track;
}

void OwnSongBeats::Hold(bool hold) {
  OwnSongBeats* self = instance;
  if (!self) return;
  {
    std::lock_guard lock(self->shared_->mutex);
    self->shared_->held = hold;
  }
  self->shared_->released.notify_all();
}

// Requests waiting on a hold count as busy too.
bool OwnSongBeats::Busy() {
  OwnSongBeats* self = instance;
  if (!self) return false;
  std::lock_guard lock(self->shared_->mutex);
  return self->shared_->queued > 0;
}

}  // namespace tovo
