/*
 * Opens a song file, picks a decoder by its first 4096 bytes and then hands out float frames on
 * demand. Open tries the Vorbis or MP3 class when the bytes look like one and falls back to
 * libsndfile when that yields nothing. Shape, length and a probe read are checked before the
 * decoder is returned, standing at frame 0. Each decoder owns a FileSource that its library reads
 * through callbacks, so the byte position, cancellation and progress live in one place. The public
 * Read and Seek keep the frame position around the subclass's ReadFrames and SeekFrame.
 */
#include "platform/audio/AudioStreamDecoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSniff.h"
#include "platform/audio/Mp3Frames.h"
#include "platform/audio/VorbisChunk.h"

namespace engine {
namespace {

// The song's file, read where each decoder asks: nothing of it is kept in memory.
struct FileSource {
  int fd = -1;
  int64_t size = 0;
  int64_t position = 0;
  DecodeWatch* watch = nullptr;
  // Added to what the watch is told: a second pass over the file goes on from where the
  // first one's count ended, so the progress never goes back.
  int64_t reportedBefore = 0;

  // Not copyable, because the destructor closes fd and a copy would close it a second time.
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() {
    if (fd >= 0) ::close(fd);
  }

  // -1 on a read error or a cancelled watch.
  int64_t Read(void* out, size_t count) {
    // Polled at each read, so a library deep in a pass over the whole file gets an error at its
    // next read instead of running to the end.
    if (watch && watch->cancel.load(std::memory_order_relaxed)) return -1;
    if (position >= size) return 0;
    // Capped at the size taken when the file was opened: with size 10000 and position 9000, a
    // request for 4096 bytes asks for 1000.
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - position));
    for (;;) {
      // pread leaves the descriptor's own offset alone, so position is the only cursor and Seek
      // needs no system call.
      const ssize_t n = ::pread(fd, out, wanted, position);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      position += n;
      // Reports where the read ended, not a sum of bytes: in a second pass over a 1000-byte file,
      // a read ending at 300 reports 1300.
      if (watch) watch->consumed.store(reportedBefore + position, std::memory_order_relaxed);
      return n;
    }
  }
  int64_t Seek(int64_t offset, int whence) {
    int64_t base = 0;
    if (whence == SEEK_CUR) base = position;
    if (whence == SEEK_END) base = size;
    const int64_t target = base + offset;
    // A target before the start is refused and the position stays; one past the end is accepted,
    // and the next Read returns 0.
    if (target < 0) return -1;
    position = target;
    return position;
  }
};

// Whole minutes go without a decimal: 1200 seconds gives "20 minutes", 90 gives "1.5 minutes".
std::string MinutesText(double seconds) {
  const double minutes = seconds / 60.0;
  return minutes == std::floor(minutes) ? fmt::format("{} minutes", static_cast<int64_t>(minutes))
                                        : fmt::format("{:.1f} minutes", minutes);
}

// --- MP3 -------------------------------------------------------------------------------

mpg123_ssize_t Mp3Read(void* user, void* out, size_t count) {
  // Read's -1 is also mpg123's sign of a read error, so a cancelled watch stops a scan as a
  // failure.
  return static_cast<mpg123_ssize_t>(static_cast<FileSource*>(user)->Read(out, count));
}
off_t Mp3Seek(void* user, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<FileSource*>(user)->Seek(offset, whence));
}

bool Mp3Ready() {
  // A function-local static, so the library is set up once even when several threads open songs
  // together. A failure is remembered too, and MP3s then go to libsndfile.
  static const bool ready = mpg123_init() == MPG123_OK;
  return ready;
}

class Mp3Decoder final : public AudioStreamDecoder {
 public:
  // mh_ is null when Open gave up early. The handle is closed here, before file_ is destroyed, as
  // it still points to that source.
  ~Mp3Decoder() override {
    if (mh_) {
      mpg123_close(mh_);
      mpg123_delete(mh_);
    }
  }

  static std::unique_ptr<AudioStreamDecoder> Open(std::unique_ptr<FileSource> file) {
    if (!Mp3Ready()) return nullptr;
    std::unique_ptr<Mp3Decoder> d(new Mp3Decoder(std::move(file)));
    int error = MPG123_OK;
    d->mh_ = mpg123_new(nullptr, &error);
    if (!d->mh_) return nullptr;
    // Gapless decoding trims the encoder's delay and padding where the file states them, so
    // lengths and seeks count the trimmed song.
    mpg123_param(d->mh_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Garbage in the middle of a file, however long, is searched through to the next
    // frame instead of ending the song there.
    mpg123_param(d->mh_, MPG123_RESYNC_LIMIT, -1, 0);
    // Clears the default formats before the loop allows float alone, at each rate the library
    // knows, so samples keep the song's own rate and channel count.
    mpg123_format_none(d->mh_);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
      mpg123_format(d->mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(d->mh_, Mp3Read, Mp3Seek, nullptr) != MPG123_OK) return nullptr;
    if (mpg123_open_handle(d->mh_, d->file_.get()) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    // The first frame's shape becomes the song's: ReadFrames and ForeignSamples both judge later
    // frames against it.
    if (mpg123_getformat(d->mh_, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32) {
      return nullptr;
    }
    d->rate_ = rate;
    d->channels_ = channels;
    d->frequency_ = static_cast<int>(rate);
    // Counting the frames reads the whole file once, without decoding it: the only
    // length of an MP3 that holds whatever its header claims.
    FileSource& source = *d->file_;
    // The total is twice the file because two passes follow, the scan and the walk in
    // ForeignSamples.
    if (source.watch) source.watch->inputBytes.store(2 * source.size, std::memory_order_relaxed);
    if (mpg123_scan(d->mh_) != MPG123_OK) return nullptr;
    // A negative result means the length is unknown; it becomes 0, which AudioStreamDecoder::Open
    // turns down.
    d->frames_ = std::max<int64_t>(0, mpg123_length(d->mh_));
    if (mpg123_seek(d->mh_, 0, SEEK_SET) < 0) return nullptr;
    source.reportedBefore = source.size;
    // With 1,000,000 samples counted and three foreign frames of 1152, the length becomes 996,544.
    d->frames_ = std::max<int64_t>(0, d->frames_ - d->ForeignSamples());
    source.reportedBefore = 0;
    if (mpg123_seek(d->mh_, 0, SEEK_SET) < 0) return nullptr;
    // Puts the progress at its total even when the frame walk gave up partway.
    if (source.watch) source.watch->consumed.store(2 * source.size, std::memory_order_relaxed);
    return d;
  }

 protected:
  int64_t ReadFrames(float* out, int64_t frames) override {
    // The helper needs this flag, but here a short count already tells the end.
    bool more = true;
    return ReadMp3Frames(mh_, rate_, channels_, out, frames, more);
  }
  bool SeekFrame(int64_t frame) override { return mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

 private:
  explicit Mp3Decoder(std::unique_ptr<FileSource> file) : file_(std::move(file)) {}

  // Samples of the frames in another shape than the song's: what only looks like frames
  // inside damage, which the length counts and the reads drop. Read frame by frame,
  // headers only; 0 when the frames cannot all be walked (the length then stands as counted).
  int64_t ForeignSamples() {
    int64_t foreign = 0;
    for (;;) {
      const int r = mpg123_framebyframe_next(mh_);
      if (r == MPG123_DONE) return foreign;
      // A format change is no error in this walk: it is what foreign frames cause, and their
      // headers are still to be read.
      if (r != MPG123_OK && r != MPG123_NEW_FORMAT) return 0;
      mpg123_frameinfo info{};
      if (mpg123_info(mh_, &info) != MPG123_OK) return 0;
      // Stereo, joint stereo and dual channel all decode to two channels, so only the mono mode
      // counts as one.
      const int frameChannels = info.mode == MPG123_M_MONO ? 1 : 2;
      if (info.rate != rate_ || frameChannels != channels_) foreign += std::max(0, mpg123_spf(mh_));
    }
  }

  std::unique_ptr<FileSource> file_;
  mpg123_handle* mh_ = nullptr;
  long rate_ = 0;
};

// --- Ogg Vorbis ------------------------------------------------------------------------

size_t OggRead(void* out, size_t size, size_t count, void* user) {
  // Keeps the division at the end from dividing by zero.
  if (size == 0) return 0;
  const int64_t n = static_cast<FileSource*>(user)->Read(out, size * count);
  if (n < 0) {
    // vorbisfile takes a count of 0 for the end of the file unless errno is set, so this is how a
    // read error or a cancel reaches it.
    errno = EIO;
    return 0;
  }
  return static_cast<size_t>(n) / size;
}
int OggSeek(void* user, ogg_int64_t offset, int whence) {
  return static_cast<FileSource*>(user)->Seek(offset, whence) < 0 ? -1 : 0;
}
long OggTell(void* user) { return static_cast<long>(static_cast<FileSource*>(user)->position); }

class VorbisDecoder final : public AudioStreamDecoder {
 public:
  ~VorbisDecoder() override { Close(); }

  static std::unique_ptr<AudioStreamDecoder> Open(std::unique_ptr<FileSource> file) {
    std::unique_ptr<VorbisDecoder> d(new VorbisDecoder(std::move(file)));
    // A file cut inside a page has no end to seek to: it is read front to back.
    if (!d->OpenStream(true) && !d->OpenStream(false)) return nullptr;
    const vorbis_info* info = ov_info(&d->vf_, -1);
    if (!info) return nullptr;
    // Set before CountFrames and Rewind, since ReadFrames and the scratch sizes depend on the
    // channel count.
    d->channels_ = info->channels;
    d->frequency_ = static_cast<int>(info->rate);
    if (d->seekable_) {
      d->frames_ = std::max<ogg_int64_t>(0, ov_pcm_total(&d->vf_, -1));
    } else {
      // Without seeking the library cannot tell the length, so the whole song is decoded once and
      // then opened again from the start.
      d->frames_ = d->CountFrames();
      if (!d->Rewind()) return nullptr;
    }
    return d;
  }

 protected:
  int64_t ReadFrames(float* out, int64_t frames) override {
    int64_t got = 0;
    while (got < frames) {
      const long n = ReadVorbisChunk(vf_, channels_, frequency_, out + got * channels_, frames - got);
      // The end and an error both stop the loop, and the frames gathered so far are still
      // returned.
      if (n <= 0) break;
      got += n;
    }
    return got;
  }

  bool SeekFrame(int64_t frame) override {
    if (seekable_) return ov_pcm_seek(&vf_, frame) == 0;
    // A stream that cannot seek starts over and decodes up to the target, so the cost grows with
    // the frame. In stereo a step is 4096 / 2 = 2048 frames, and frame 5000 takes reads of 2048,
    // 2048 and 904.
    if (!Rewind()) return false;
    std::array<float, 4096> scratch{};
    const int64_t step = static_cast<int64_t>(scratch.size()) / channels_;
    for (int64_t left = frame; left > 0;) {
      const int64_t n = ReadFrames(scratch.data(), std::min(step, left));
      // The song ended before the target; Seek then marks the decoder broken.
      if (n <= 0) return false;
      left -= n;
    }
    return true;
  }

 private:
  explicit VorbisDecoder(std::unique_ptr<FileSource> file) : file_(std::move(file)) {}

  bool OpenStream(bool seekable) {
    Close();
    // An earlier try or read left the cursor somewhere in the file, and the library must start at
    // its first byte.
    file_->position = 0;
    // Null seek and tell make the library treat the source as a plain stream. The close callback
    // is null in both modes because FileSource closes the descriptor.
    const ov_callbacks callbacks{OggRead, seekable ? OggSeek : nullptr, nullptr, seekable ? OggTell : nullptr};
    open_ = ov_open_callbacks(file_.get(), &vf_, nullptr, 0, callbacks) >= 0;
    seekable_ = seekable;
    return open_;
  }
  bool Rewind() { return OpenStream(false); }
  void Close() {
    // open_ keeps a failed or already closed stream from being cleared again, so Close may be
    // called at any time.
    if (open_) ov_clear(&vf_);
    open_ = false;
  }
  // Leaves the stream at its end, so the caller must rewind before frames are read.
  int64_t CountFrames() {
    std::array<float, 8192> scratch{};
    const int64_t step = static_cast<int64_t>(scratch.size()) / channels_;
    int64_t total = 0;
    for (int64_t n; (n = ReadFrames(scratch.data(), step)) > 0;) total += n;
    return total;
  }

  std::unique_ptr<FileSource> file_;
  OggVorbis_File vf_{};
  bool open_ = false;
  bool seekable_ = false;
};

// --- everything else -------------------------------------------------------------------

sf_count_t SfLength(void* user) { return static_cast<FileSource*>(user)->size; }
sf_count_t SfSeek(sf_count_t offset, int whence, void* user) {
  return static_cast<FileSource*>(user)->Seek(offset, whence);
}
sf_count_t SfRead(void* out, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  // libsndfile expects a byte count here, so a read error or a cancel is passed on as 0, like the
  // end of the file.
  return static_cast<sf_count_t>(std::max<int64_t>(0, static_cast<FileSource*>(user)->Read(out, static_cast<size_t>(count))));
}
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<FileSource*>(user)->position; }

class SndfileDecoder final : public AudioStreamDecoder {
 public:
  ~SndfileDecoder() override {
    if (sf_) sf_close(sf_);
  }

  static std::unique_ptr<AudioStreamDecoder> Open(std::unique_ptr<FileSource> file, std::string& why) {
    std::unique_ptr<SndfileDecoder> d(new SndfileDecoder(std::move(file)));
    SF_VIRTUAL_IO io{SfLength, SfSeek, SfRead, SfWrite, SfTell};
    SF_INFO info{};
    d->file_->position = 0;
    d->sf_ = sf_open_virtual(&io, SFM_READ, &info, d->file_.get());
    if (!d->sf_) {
      // With no handle to ask, a null argument fetches the error of the failed open.
      why = sf_strerror(nullptr);
      return nullptr;
    }
    d->channels_ = info.channels;
    d->frequency_ = info.samplerate;
    // Leaves before an out-of-range channel count can size the scratch buffer below.
    if (info.channels < 1 || info.channels > AudioClip::kMaxChannels) return d;  // refused by the caller
    // A stream that does not say its length reports the largest count there is; a
    // truncated MP3 its full one. Both are counted by reading.
    const bool mp3 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (info.frames > 0 && info.frames < SF_COUNT_MAX / 2 && !mp3) {
      d->frames_ = info.frames;
    } else {
      std::vector<float> scratch(static_cast<size_t>(4096) * info.channels);
      int64_t total = 0;
      for (sf_count_t n; (n = sf_readf_float(d->sf_, scratch.data(), 4096)) > 0;) total += n;
      d->frames_ = total;
      // Counting ran to the end, so the stream must go back. On failure why stays empty and Open
      // supplies its general message.
      if (sf_seek(d->sf_, 0, SEEK_SET) != 0) return nullptr;
    }
    return d;
  }

 protected:
  int64_t ReadFrames(float* out, int64_t frames) override {
    int64_t got = 0;
    while (got < frames) {
      const sf_count_t n = sf_readf_float(sf_, out + got * channels_, frames - got);
      if (n <= 0) break;
      got += n;
    }
    return got;
  }
  // sf_seek returns the frame it reached, or -1; anything but the exact frame counts as a failure.
  bool SeekFrame(int64_t frame) override { return sf_seek(sf_, frame, SEEK_SET) == frame; }

 private:
  explicit SndfileDecoder(std::unique_ptr<FileSource> file) : file_(std::move(file)) {}

  std::unique_ptr<FileSource> file_;
  SNDFILE* sf_ = nullptr;
};

std::unique_ptr<FileSource> OpenSource(const std::filesystem::path& path, DecodeStatus& status, std::string& why,
                                       DecodeWatch* watch) {
  // Non-blocking, so a pipe put where a song was cannot hold the open; only a plain
  // file is read.
  auto file = std::make_unique<FileSource>();
  file->watch = watch;
  file->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Set ahead of the checks so that the early returns carry it; only an empty file changes it. It
  // still stands on success, so the caller must set the final status.
  status = DecodeStatus::Unreadable;
  if (file->fd < 0) {
    why = errno == ENOENT ? "no such file " + path.string()
                          : "cannot open " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  // Asks the open descriptor rather than the path, so the file checked is the one read even if the
  // path is replaced meanwhile. The early returns close it through FileSource's destructor.
  if (::fstat(file->fd, &st) != 0) {
    why = "cannot read " + path.string();
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    why = path.string() + " is a folder";
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    why = path.string() + " is not a plain file";
    return nullptr;
  }
  if (st.st_size == 0) {
    status = DecodeStatus::NoData;
    why = "no data";
    return nullptr;
  }
  file->size = st.st_size;
  return file;
}

}  // namespace

std::unique_ptr<AudioStreamDecoder> AudioStreamDecoder::Open(const std::filesystem::path& path, DecodeStatus& status,
                                                             std::string& why, DecodeWatch* watch) {
  std::unique_ptr<FileSource> file = OpenSource(path, status, why, watch);
  if (!file) return nullptr;
  if (watch) watch->inputBytes.store(file->size, std::memory_order_relaxed);
  std::array<uint8_t, 4096> head{};
  const int64_t headBytes = file->Read(head.data(), head.size());
  if (headBytes < 0) {
    status = DecodeStatus::Unreadable;
    why = "cannot read " + path.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  // Sniffing moved the cursor, and the decoders must start at the first byte.
  file->position = 0;
  const auto headSize = static_cast<size_t>(headBytes);

  std::unique_ptr<AudioStreamDecoder> decoder;
  if (LooksLikeVorbis(head.data(), headSize)) {
    decoder = VorbisDecoder::Open(std::move(file));
  } else if (LooksLikeMp3(head.data(), headSize)) {
    decoder = Mp3Decoder::Open(std::move(file));
  }
  // A cancel makes a decoder fail just like a bad file, so it is checked before the fallback,
  // which would otherwise start on the file again.
  if (watch && watch->cancel.load(std::memory_order_relaxed)) {
    status = DecodeStatus::Cancelled;
    why = "cancelled";
    return nullptr;
  }
  if (!decoder) {
    // libsndfile reads what the others could not open (and MP3s libmpg123 refused).
    std::unique_ptr<FileSource> again = OpenSource(path, status, why, watch);
    if (!again) return nullptr;
    std::string sfWhy;
    decoder = SndfileDecoder::Open(std::move(again), sfWhy);
    if (!decoder) {
      status = DecodeStatus::NotAudio;
      why = sfWhy.empty() ? "the file holds no audio this game reads" : sfWhy;
      return nullptr;
    }
  }
  const int channels = decoder->channels(), rate = decoder->frequency();
  // Checked before the channel count sizes the probe and the rate sets the length limit.
  if (channels < 1 || channels > AudioClip::kMaxChannels || rate < AudioClip::kMinFrequency ||
      rate > AudioClip::kMaxFrequency) {
    status = DecodeStatus::Unsupported;
    why = fmt::format("unsupported shape: {} channels at {} Hz", channels, rate);
    return nullptr;
  }
  const double cap = AudioDecoder::MaxSeconds();
  // Compared in frames: a limit of 600 seconds at 48000 Hz lets 28,800,000 frames through and
  // refuses one more.
  if (static_cast<double>(decoder->frames()) > cap * rate) {
    status = DecodeStatus::TooLong;
    why = "the song is longer than " + MinutesText(cap);
    return nullptr;
  }
  // A file whose header promises audio that none of its bytes hold is no song.
  std::vector<float> probe(static_cast<size_t>(1024) * channels);
  // The order matters: the probe moves the stream by up to 1024 frames, and Seek(0) puts it back
  // so the caller's first Read starts the song.
  if (decoder->frames() == 0 || decoder->Read(probe.data(), 1024) == 0 || !decoder->Seek(0)) {
    status = DecodeStatus::NotAudio;
    why = "no audio frames could be decoded";
    return nullptr;
  }
  status = DecodeStatus::Ok;
  why.clear();
  return decoder;
}

int64_t AudioStreamDecoder::Read(float* out, int64_t frames) {
  if (broken_ || frames <= 0) return 0;
  const int64_t got = ReadFrames(out, frames);
  position_ += got;
  return got;
}

bool AudioStreamDecoder::Seek(int64_t frame) {
  // The length itself is a valid target, after which reads find the end: in a song of 1000 frames,
  // Seek(5000) goes to 1000 and Seek(-3) to 0.
  const int64_t target = std::clamp<int64_t>(frame, 0, frames_);
  // Worked out afresh by each Seek, so a later one that succeeds makes the decoder readable again.
  broken_ = !SeekFrame(target);
  // After a failure the position reads as the end, in line with Read returning nothing.
  position_ = broken_ ? frames_ : target;
  return !broken_;
}

}  // namespace engine
