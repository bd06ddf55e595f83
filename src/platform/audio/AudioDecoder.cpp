#include "platform/audio/AudioDecoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/audio/AudioSniff.h"
#include "platform/audio/AudioStreamDecoder.h"
#include "platform/audio/Mp3Frames.h"
#include "platform/audio/VorbisChunk.h"
#include "platform/engine/Log.h"

namespace engine {
namespace {

std::atomic<double> maxSeconds{AudioDecoder::kDefaultMaxSeconds};
std::atomic<int64_t> maxClipBytes{AudioDecoder::kDefaultMaxClipBytes};
std::atomic<int> threadSetting{0};

// Songs shorter than this decode on one thread: splitting them gains nothing.
constexpr int64_t kSplitMinSeconds = 20;

int DecodeThreads() {
  const int set = threadSetting.load(std::memory_order_relaxed);
  if (set > 0) return set;
  // hardware_concurrency may return 0 when it cannot tell, and the clamp makes that 1; 16 cores
  // give 4. A count set by hand above is not capped.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

// Runs work(i) for every i below n, on n - 1 threads of their own and this one.
void RunSplit(int n, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  for (int i = 1; i < n; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      // No thread to be had: this share runs here and now, so its index is still worked and the
      // result only takes longer to come.
      work(i);
    }
  }
  work(0);
  // The join must come before returning: work refers to the caller's locals, and the caller reads
  // what the shares wrote without a lock.
  for (std::thread& t : threads) t.join();
}

// One share of a split decode: frames [start, end) of the stream, written in place.
struct Share {
  int64_t start = 0;
  int64_t end = 0;
  int64_t got = 0;
  bool ended = false;  // the stream ended inside this share
  bool failed = false;
};

// With total 1000, n 4 and capacity 9192 the shares are 0-250, 250-500, 500-750 and 750-9192. One
// share's end is the next one's start by the same division, so rounding leaves no gap or overlap,
// and the last one takes the spare room in case the stream runs past total.
std::vector<Share> Shares(int n, int64_t total, int64_t capacity) {
  std::vector<Share> shares(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    shares[static_cast<size_t>(i)].start = total * i / n;
    shares[static_cast<size_t>(i)].end = i + 1 == n ? capacity : total * (i + 1) / n;
  }
  return shares;
}

// The encoded bytes, read by every back end through the callbacks below, so a download
// never touches the disk and a watcher sees how far the decode has come.
struct Source {
  const uint8_t* bytes;
  int64_t size;
  int64_t position = 0;
  DecodeWatch* watch = nullptr;
  // Decoded only to prove it whole: the frames are counted, not kept.
  bool checkOnly = false;

  // Gives less than asked at the end of the bytes and 0 from there on, also when Seek has gone
  // past the end. Bytes read twice count twice in consumed, so with several streams it can pass
  // the input size.
  size_t Read(void* out, size_t count) {
    if (position >= size) return 0;
    const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - position));
    std::memcpy(out, bytes + position, n);
    position += static_cast<int64_t>(n);
    // Several readers may share one watch (a decode split over threads): each adds what
    // it read.
    if (watch) watch->consumed.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed);
    return n;
  }
  int64_t Seek(int64_t offset, int whence) {
    int64_t base = 0;
    if (whence == SEEK_CUR) base = position;
    if (whence == SEEK_END) base = size;
    const int64_t target = base + offset;
    if (target < 0) return -1;
    position = target;
    return position;
  }
  bool Cancelled() const { return watch && watch->cancel.load(std::memory_order_relaxed); }
};

DecodeResult Failure(DecodeStatus status, std::string reason) {
  DecodeResult result;
  result.status = status;
  result.reason = std::move(reason);
  return result;
}

std::string MinutesText(double seconds) {
  const double minutes = seconds / 60.0;
  return minutes == std::floor(minutes) ? fmt::format("{} minutes", static_cast<int64_t>(minutes))
                                        : fmt::format("{:.1f} minutes", minutes);
}

// Where decoded frames go: the clip's own memory, sized once from the length the stream
// declares (bounded by the caps) and grown in place only when a stream runs past it.
//
// A sink that only checks (a download proved whole before it is kept) writes every chunk
// over one small scratch block and counts the frames: its memory does not grow with the
// song, and only the duration cap applies.
class Sink {
 public:
  Sink(int channels, int rate, int64_t declaredFrames, bool checkOnly = false)
      : channels_(channels), rate_(rate), declared_(declaredFrames), checkOnly_(checkOnly) {
    const double seconds = maxSeconds.load(std::memory_order_relaxed);
    const int64_t byBytes = maxClipBytes.load(std::memory_order_relaxed) / (int64_t{4} * channels);
    capFrames_ = checkOnly ? static_cast<int64_t>(seconds * rate) : std::min(static_cast<int64_t>(seconds * rate), byBytes);
  }

  // Refuses a declared length past the caps before any memory is taken. A stream whose
  // declared length is exact (WAV, FLAC) takes no slack: shrinking the block afterwards can
  // cost a copy of the whole song.
  std::optional<DecodeResult> Begin(int64_t slackFrames = 8192) {
    if (declared_ > capFrames_) return TooLong();
    if (checkOnly_) {
      if (!buffer_.Reserve(static_cast<size_t>(kScratchFrames) * channels_)) {
        return Failure(DecodeStatus::OutOfMemory, "out of memory");
      }
      return std::nullopt;
    }
    const int64_t first = declared_ > 0 ? declared_ + slackFrames : int64_t{60} * rate_;
    if (!buffer_.Reserve(static_cast<size_t>(std::min(first, capFrames_ + slackFrames)) * channels_)) {
      return Failure(DecodeStatus::OutOfMemory, "out of memory");
    }
    return std::nullopt;
  }

  // Room for at least `wanted` more frames; null when the memory cannot be had.
  float* Room(int64_t wanted, int64_t& frames) {
    if (checkOnly_) {
      frames = kScratchFrames;
      return wanted <= kScratchFrames ? buffer_.data() : nullptr;
    }
    const size_t need = (static_cast<size_t>(used_) + static_cast<size_t>(wanted)) * channels_;
    if (need > buffer_.capacity()) {
      const size_t doubled = std::max(need, buffer_.capacity() * 2);
      const size_t capped = std::min(doubled, static_cast<size_t>(capFrames_ + wanted) * channels_);
      if (!buffer_.Reserve(std::max(capped, need))) return nullptr;
    }
    frames = static_cast<int64_t>(buffer_.capacity() / channels_) - used_;
    return buffer_.data() + static_cast<size_t>(used_) * channels_;
  }
  void Commit(int64_t frames) { used_ += frames; }
  void SetUsed(int64_t frames) { used_ = frames; }
  int64_t capFrames() const { return capFrames_; }
  bool PastCap() const { return used_ > capFrames_; }
  int64_t used() const { return used_; }
  int64_t declared() const { return declared_; }

  DecodeResult TooLong() const {
    const double seconds = maxSeconds.load(std::memory_order_relaxed);
    if (static_cast<int64_t>(seconds * rate_) <= capFrames_) {
      return Failure(DecodeStatus::TooLong, "the song is longer than " + MinutesText(seconds));
    }
    return Failure(DecodeStatus::TooLong,
                   fmt::format("its samples would take more than {} MB", maxClipBytes.load() >> 20));
  }

  DecodeResult Finish(std::string name, bool whole) {
    if (PastCap()) return TooLong();
    if (used_ == 0) return Failure(DecodeStatus::NotAudio, "no audio frames could be decoded");
    if (checkOnly_) {
      DecodeResult checked;
      checked.status = DecodeStatus::Ok;
      checked.whole = whole;
      return checked;
    }
    buffer_.SetSize(static_cast<size_t>(used_) * channels_);
    buffer_.ShrinkToFit();
    DecodeResult result;
    result.clip = AudioClip::FromBuffer(std::move(name), std::move(buffer_), channels_, rate_);
    if (!result.clip) return Failure(DecodeStatus::Unsupported, "unusable clip shape");
    result.status = DecodeStatus::Ok;
    result.whole = whole;
    return result;
  }

 private:
  int channels_;
  int rate_;
  int64_t declared_;
  int64_t capFrames_;
  int64_t used_ = 0;
  bool checkOnly_;
  SampleBuffer buffer_;
  // Room for the largest chunk any decoder asks for at once.
  static constexpr int64_t kScratchFrames = 65536;
};

std::optional<DecodeResult> CheckShape(int channels, long rate) {
  if (channels < 1 || channels > AudioClip::kMaxChannels || rate < AudioClip::kMinFrequency ||
      rate > AudioClip::kMaxFrequency) {
    return Failure(DecodeStatus::Unsupported,
                   fmt::format("unsupported shape: {} channels at {} Hz", channels, rate));
  }
  return std::nullopt;
}

// A decode that ends short of what the header declared lost its tail. A few frames of
// slack cover encoder padding.
bool ReachedDeclared(int64_t decoded, int64_t declared) {
  if (declared <= 0) return true;
  // 10000000 declared frames allow 10000 missing; 1000000 would allow 1000, so the floor of 4096
  // applies. A declared length of 0 proves nothing and passes above.
  const int64_t slack = std::max<int64_t>(4096, declared / 1000);
  return decoded + slack >= declared;
}

// --- format sniffing -------------------------------------------------------------------

// The stream's last page is whole and carries the end-of-stream mark.
bool OggEndsWhole(const uint8_t* b, size_t size) {
  constexpr size_t kMaxPage = 27 + 255 + 255 * 255;
  const size_t from = size > kMaxPage ? size - kMaxPage : 0;
  // Walks back from the last place a 27-byte header fits, no further than the largest page. "OggS"
  // can also turn up inside page data, so a hit counts only if its header, table and body end
  // exactly at size: two segments of 255 and 100 make 27 + 2 + 355 = 384 bytes. The test against
  // from comes before the decrement, so at never wraps below 0. The caller must pass at least 27
  // bytes, which LooksLikeVorbis has made sure of.
  for (size_t at = size >= 27 ? size - 27 : 0;; --at) {
    if (std::memcmp(b + at, "OggS", 4) == 0 && b[at + 4] == 0) {
      const size_t segments = b[at + 26];
      if (at + 27 + segments <= size) {
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
        const size_t end = at + 27 + segments + body;
        if (end == size) return (b[at + 5] & 0x04) != 0;
      }
    }
    if (at == from) return false;
  }
}

// The frame count of a Xing or Info header in the first frame, as encoders write it; 0
// when there is none (the length is then only an estimate and proves nothing).
int64_t Mp3DeclaredFrames(const uint8_t* b, size_t size) {
  size_t at = 0;
  if (size >= 10 && std::memcmp(b, "ID3", 3) == 0) {
    // An ID3v2 size keeps 7 bits per byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the audio starts
    // at 267. Flag 0x10 marks a footer of 10 more bytes.
    at = 10 + ((size_t{b[6]} & 0x7F) << 21 | (size_t{b[7]} & 0x7F) << 14 | (size_t{b[8]} & 0x7F) << 7 |
               (size_t{b[9]} & 0x7F));
    if (b[5] & 0x10) at += 10;
  }
  if (at + 4 > size || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) return 0;
  const bool mpeg1 = ((b[at + 1] >> 3) & 3) == 3;
  const bool layer3 = ((b[at + 1] >> 1) & 3) == 1;
  const bool mono = (b[at + 3] >> 6) == 3;
  if (!layer3) return 0;
  // Side information sits between the 4-byte frame header and the tag, and its size depends on
  // version and channel mode: MPEG-1 stereo puts the tag 36 bytes after at.
  const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const size_t tag = at + 4 + side;
  if (tag + 12 > size) return 0;
  if (std::memcmp(b + tag, "Xing", 4) != 0 && std::memcmp(b + tag, "Info", 4) != 0) return 0;
  if ((b[tag + 7] & 0x01) == 0) return 0;
  // The count is big-endian. 1000 frames give 997 * 1152 = 1148544 samples per channel in MPEG-1;
  // Layer III frames of the lower versions hold 576.
  const int64_t frames = int64_t{b[tag + 8]} << 24 | int64_t{b[tag + 9]} << 16 | int64_t{b[tag + 10]} << 8 | b[tag + 11];
  // Less the header frame itself and the encoder's delay and padding, at most a few frames.
  return std::max<int64_t>(0, frames - 3) * (mpeg1 ? 1152 : 576);
}

// A RIFF file shorter than its own header says was cut.
bool RiffIsWhole(const uint8_t* b, size_t size) {
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0) return true;
  // Little-endian, and it leaves out the 8 bytes of tag and size: a field of 36 needs a file of
  // 44.
  const uint64_t declared = uint64_t{b[4]} | uint64_t{b[5]} << 8 | uint64_t{b[6]} << 16 | uint64_t{b[7]} << 24;
  return size >= declared + 8;
}

// --- MP3 through libmpg123 -------------------------------------------------------------

mpg123_ssize_t Mp3Read(void* user, void* out, size_t count) {
  return static_cast<mpg123_ssize_t>(static_cast<Source*>(user)->Read(out, count));
}
off_t Mp3Seek(void* user, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<Source*>(user)->Seek(offset, whence));
}

bool Mp3Ready() {
  // The static makes the init run once, even when decodes start on several threads together.
  static const bool ready = mpg123_init() == MPG123_OK;
  return ready;
}

// Samples decoded and dropped before a share's start: eight MP3 frames.
constexpr int64_t kMp3LeadFrames = 8 * 1152;

struct Mp3Stream {
  Source source;
  mpg123_handle* mh = nullptr;
  long rate = 0;
  int channels = 0;
  int encoding = 0;

  explicit Mp3Stream(Source from) : source(from) {}
  ~Mp3Stream() {
    if (mh) {
      mpg123_close(mh);
      mpg123_delete(mh);
    }
  }
  Mp3Stream(const Mp3Stream&) = delete;
  Mp3Stream& operator=(const Mp3Stream&) = delete;

  bool Open() {
    if (!Mp3Ready()) return false;
    int error = MPG123_OK;
    mh = mpg123_new(nullptr, &error);
    if (!mh) return false;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Garbage in the middle of a file, however long, is searched through to the next
    // frame instead of ending the song there.
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_replace_reader_handle(mh, Mp3Read, Mp3Seek, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(mh, &source) != MPG123_OK) return false;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32) return false;
    // Walking the frames once (no decoding) tells the real ones from what only looks like
    // one inside damage, which would otherwise end the song with a change of format.
    if (mpg123_scan(mh) != MPG123_OK) return false;
    return mpg123_seek(mh, 0, SEEK_SET) >= 0;
  }

  // Reads up to `frames` frames into `out`; false once the stream has ended (or broke).
  bool ReadInto(float* out, int64_t frames, int64_t& got) {
    got = 0;
    bool more = true;
    // In pieces, so a cancel is seen between them.
    while (got < frames && more) {
      if (source.Cancelled()) return false;
      got += ReadMp3Frames(mh, rate, channels, out + got * channels, std::min<int64_t>(frames - got, 1152 * 16), more);
    }
    return more;
  }
};

// Nothing when libmpg123 cannot open the bytes; libsndfile gets them then.
std::optional<DecodeResult> DecodeMp3(Source& source, const std::string& name) {
  Mp3Stream lead(source);
  if (!lead.Open()) return std::nullopt;
  const int channels = lead.channels;
  if (auto bad = CheckShape(channels, lead.rate)) return bad;

  const int64_t declared = Mp3DeclaredFrames(source.bytes, static_cast<size_t>(source.size));
  // Without a Xing header the library's length is a guess from the file size: good for
  // sizing the buffer and splitting the work, useless as proof of a whole file.
  const int64_t guess = std::max<int64_t>(0, mpg123_length(lead.mh));
  const int64_t total = declared > 0 ? declared : guess;
  Sink sink(channels, static_cast<int>(lead.rate), total, source.checkOnly);
  if (auto refused = sink.Begin()) return refused;

  Mp3Stream* reader = &lead;
  std::unique_ptr<Mp3Stream> again;
  // A check keeps no clip to split the work over.
  const int threads = source.checkOnly ? 1 : DecodeThreads();
  if (threads > 1 && total >= kSplitMinSeconds * lead.rate) {
    int64_t capacity = 0;
    float* base = sink.Room(total + 8192, capacity);
    if (!base) return Failure(DecodeStatus::OutOfMemory, "out of memory");
    std::vector<Share> shares = Shares(threads, total, capacity);
    std::vector<std::unique_ptr<Mp3Stream>> streams(shares.size());
    streams[0] = nullptr;
    RunSplit(threads, [&](int i) {
      Share& share = shares[static_cast<size_t>(i)];
      Mp3Stream* stream = &lead;
      if (i > 0) {
        streams[static_cast<size_t>(i)] = std::make_unique<Mp3Stream>(source);
        stream = streams[static_cast<size_t>(i)].get();
        stream->source.position = 0;
        if (!stream->Open() || stream->channels != channels || stream->rate != lead.rate) {
          share.failed = true;
          return;
        }
        // The first frames after a seek lack the bits and the filter state earlier frames
        // leave: start a few frames early and drop what they give.
        const off_t early = static_cast<off_t>(std::max<int64_t>(0, share.start - kMp3LeadFrames));
        const off_t at = mpg123_seek(stream->mh, early, SEEK_SET);
        if (at < 0 || at > share.start) {
          share.failed = true;
          return;
        }
        std::vector<float> dropped(static_cast<size_t>(share.start - at) * channels);
        int64_t got = 0;
        if (!stream->ReadInto(dropped.data(), share.start - at, got) || got != share.start - at) {
          share.failed = true;
          return;
        }
      }
      share.ended = !stream->ReadInto(base + share.start * channels, share.end - share.start, share.got);
    });
    bool joined = true;
    for (size_t i = 0; i + 1 < shares.size(); ++i) {
      joined = joined && !shares[i].failed && shares[i].got == shares[i].end - shares[i].start;
    }
    const Share& last = shares.back();
    if (joined && !last.failed) {
      if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
      sink.SetUsed(last.start + last.got);
      // The guess fell short: the last share's stream goes on alone.
      Mp3Stream& tail = *streams.back();
      bool more = !last.ended;
      while (more && !sink.PastCap()) {
        int64_t room = 0, got = 0;
        float* out = sink.Room(1152 * 16, room);
        if (!out) return Failure(DecodeStatus::OutOfMemory, "out of memory");
        more = tail.ReadInto(out, room, got);
        sink.Commit(got);
      }
      if (sink.PastCap()) return sink.TooLong();
      return sink.Finish(name, ReachedDeclared(sink.used(), declared));
    }
    // A share that could not find its place (damage mid-stream): decode it all in order,
    // on a stream opened afresh, as the damage may have left the first one anywhere.
    streams.clear();
    sink.SetUsed(0);
    again = std::make_unique<Mp3Stream>(source);
    again->source.position = 0;
    if (!again->Open() || again->channels != channels || again->rate != lead.rate) {
      return Failure(DecodeStatus::NotAudio, "the stream cannot be read again");
    }
    reader = again.get();
  }

  for (;;) {
    if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
    int64_t room = 0, got = 0;
    float* out = sink.Room(1152 * 16, room);
    if (!out) return Failure(DecodeStatus::OutOfMemory, "out of memory");
    const bool more = reader->ReadInto(out, room, got);
    sink.Commit(got);
    if (sink.PastCap()) return sink.TooLong();
    if (!more) break;
  }
  if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
  return sink.Finish(name, ReachedDeclared(sink.used(), declared));
}

// --- Ogg Vorbis through libvorbisfile -------------------------------------------------

size_t OggRead(void* out, size_t size, size_t count, void* user) {
  if (size == 0) return 0;
  return static_cast<Source*>(user)->Read(out, size * count) / size;
}
int OggSeek(void* user, ogg_int64_t offset, int whence) {
  return static_cast<Source*>(user)->Seek(offset, whence) < 0 ? -1 : 0;
}
long OggTell(void* user) { return static_cast<long>(static_cast<Source*>(user)->position); }

struct VorbisStream {
  Source source;
  OggVorbis_File vf{};
  bool open = false;
  int channels = 0;
  long rate = 0;

  explicit VorbisStream(Source from) : source(from) {}
  ~VorbisStream() {
    if (open) ov_clear(&vf);
  }
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;

  bool Open(bool seekable) {
    source.position = 0;
    // Without seek and tell callbacks libvorbisfile treats the data as a plain stream and only
    // reads forward. There is no close callback, since the bytes belong to the caller.
    const ov_callbacks callbacks{OggRead, seekable ? OggSeek : nullptr, nullptr, seekable ? OggTell : nullptr};
    open = ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) >= 0;
    if (!open) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info) return false;
    channels = info->channels;
    rate = info->rate;
    return true;
  }

  // Reads up to `frames` frames, interleaved, into `out`; false once the stream has ended.
  bool ReadInto(float* out, int64_t frames, int64_t& got) {
    got = 0;
    while (got < frames) {
      if (source.Cancelled()) return false;
      const long n = ReadVorbisChunk(vf, channels, rate, out + got * channels, frames - got);
      if (n <= 0) return false;
      got += n;
    }
    return true;
  }
};

std::optional<DecodeResult> DecodeVorbis(Source& source, const std::string& name) {
  auto lead = std::make_unique<VorbisStream>(source);
  bool seekable = true;
  if (!lead->Open(true)) {
    // A stream cut inside a page has no end to seek to: read it front to back instead.
    lead = std::make_unique<VorbisStream>(source);
    seekable = false;
    if (!lead->Open(false)) return std::nullopt;
  }
  const int channels = lead->channels;
  if (auto bad = CheckShape(channels, lead->rate)) return bad;
  const ogg_int64_t pcmTotal = seekable ? ov_pcm_total(&lead->vf, -1) : 0;
  const int64_t total = pcmTotal > 0 ? pcmTotal : 0;
  Sink sink(channels, static_cast<int>(lead->rate), total, source.checkOnly);
  if (auto refused = sink.Begin()) return refused;
  const bool whole = OggEndsWhole(source.bytes, static_cast<size_t>(source.size));

  // A check keeps no clip to split the work over.
  const int threads = source.checkOnly ? 1 : DecodeThreads();
  if (threads > 1 && seekable && ov_streams(&lead->vf) == 1 && total >= kSplitMinSeconds * lead->rate) {
    int64_t capacity = 0;
    float* base = sink.Room(total + 8192, capacity);
    if (!base) return Failure(DecodeStatus::OutOfMemory, "out of memory");
    std::vector<Share> shares = Shares(threads, total, capacity);
    std::vector<std::unique_ptr<VorbisStream>> streams(shares.size());
    RunSplit(threads, [&](int i) {
      Share& share = shares[static_cast<size_t>(i)];
      VorbisStream* stream = lead.get();
      if (i > 0) {
        streams[static_cast<size_t>(i)] = std::make_unique<VorbisStream>(source);
        stream = streams[static_cast<size_t>(i)].get();
        if (!stream->Open(true) || ov_pcm_seek(&stream->vf, share.start) != 0) {
          share.failed = true;
          return;
        }
      }
      share.ended = !stream->ReadInto(base + share.start * channels, share.end - share.start, share.got);
    });
    bool joined = true;
    for (size_t i = 0; i + 1 < shares.size(); ++i) {
      joined = joined && !shares[i].failed && shares[i].got == shares[i].end - shares[i].start;
    }
    if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
    if (joined && !shares.back().failed && shares.back().ended) {
      sink.SetUsed(shares.back().start + shares.back().got);
      if (sink.PastCap()) return sink.TooLong();
      return sink.Finish(name, whole && ReachedDeclared(sink.used(), total));
    }
    // Damage somewhere: decode it all in order.
    streams.clear();
    sink.SetUsed(0);
    if (ov_pcm_seek(&lead->vf, 0) != 0) return Failure(DecodeStatus::NotAudio, "the stream cannot be read again");
  }

  for (;;) {
    if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
    int64_t room = 0, got = 0;
    float* out = sink.Room(4096, room);
    if (!out) return Failure(DecodeStatus::OutOfMemory, "out of memory");
    const bool more = lead->ReadInto(out, std::min<int64_t>(room, 65536), got);
    sink.Commit(got);
    if (sink.PastCap()) return sink.TooLong();
    if (!more) break;
  }
  if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
  return sink.Finish(name, whole && ReachedDeclared(sink.used(), total));
}

// --- everything else through libsndfile -----------------------------------------------

sf_count_t SfLength(void* user) { return static_cast<Source*>(user)->size; }
sf_count_t SfSeek(sf_count_t offset, int whence, void* user) {
  return static_cast<Source*>(user)->Seek(offset, whence);
}
sf_count_t SfRead(void* out, sf_count_t count, void* user) {
  if (count <= 0) return 0;
  return static_cast<sf_count_t>(static_cast<Source*>(user)->Read(out, static_cast<size_t>(count)));
}
sf_count_t SfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t SfTell(void* user) { return static_cast<Source*>(user)->position; }

DecodeResult DecodeSndfile(Source& source, const std::string& name) {
  SF_VIRTUAL_IO io{SfLength, SfSeek, SfRead, SfWrite, SfTell};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &source);
  if (sf == nullptr) return Failure(DecodeStatus::NotAudio, sf_strerror(nullptr));
  struct Closer {
    SNDFILE* sf;
    ~Closer() { sf_close(sf); }
  } closer{sf};
  if (auto bad = CheckShape(info.channels, info.samplerate)) return *bad;
  // A truncated MP3 still reports its full length here, so that length is only a size
  // hint, and the decode reads until nothing comes.
  const bool mp3 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  const bool flac = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
  // A stream that does not say its length reports the largest count there is.
  const sf_count_t declared = info.frames >= SF_COUNT_MAX / 2 ? 0 : std::max<sf_count_t>(0, info.frames);
  Sink sink(info.channels, info.samplerate, declared, source.checkOnly);
  if (auto refused = sink.Begin()) return *refused;
  constexpr int64_t kChunk = 16384;
  for (;;) {
    if (source.Cancelled()) return Failure(DecodeStatus::Cancelled, "cancelled");
    int64_t room = 0;
    float* out = sink.Room(kChunk, room);
    if (!out) return Failure(DecodeStatus::OutOfMemory, "out of memory");
    const sf_count_t got = sf_readf_float(sf, out, std::min<int64_t>(room, kChunk * 4));
    if (got <= 0) break;
    sink.Commit(got);
    if (sink.PastCap()) return sink.TooLong();
  }
  bool whole = RiffIsWhole(source.bytes, static_cast<size_t>(source.size));
  if (flac && !mp3) whole = whole && ReachedDeclared(sink.used(), declared);
  return sink.Finish(name, whole);
}

// WAV and FLAC read from their file a chunk at a time straight into the clip: their
// bytes, as large as the song itself or half of it, are never held besides it.
DecodeResult DecodeFromFile(const std::filesystem::path& path, std::string name, DecodeWatch* watch,
                            const uint8_t* head, size_t headSize, int64_t fileSize) {
  DecodeStatus status = DecodeStatus::Ok;
  std::string why;
  std::unique_ptr<AudioStreamDecoder> decoder = AudioStreamDecoder::Open(path, status, why, watch);
  if (!decoder) return Failure(status, why);
  const int channels = decoder->channels();
  Sink sink(channels, decoder->frequency(), decoder->frames());
  if (auto refused = sink.Begin(0)) return *refused;
  constexpr int64_t kChunk = 65536;
  constexpr int64_t kTail = 4096;
  std::vector<float> tail(static_cast<size_t>(kTail) * channels);
  for (;;) {
    if (watch && watch->cancel.load(std::memory_order_relaxed)) return Failure(DecodeStatus::Cancelled, "cancelled");
    int64_t room = 0;
    const int64_t left = sink.declared() - sink.used();
    if (left <= 0) {
      // Past the declared length the block grows only for frames that came: growing it
      // for nothing could cost a copy of the whole song.
      const int64_t got = decoder->Read(tail.data(), kTail);
      if (got <= 0) break;
      float* out = sink.Room(got, room);
      if (!out) return Failure(DecodeStatus::OutOfMemory, "out of memory");
      std::copy_n(tail.data(), got * channels, out);
      sink.Commit(got);
    } else {
      float* out = sink.Room(std::min(left, kChunk), room);
      if (!out) return Failure(DecodeStatus::OutOfMemory, "out of memory");
      const int64_t got = decoder->Read(out, std::min({room, left, kChunk}));
      if (got <= 0) break;
      sink.Commit(got);
    }
    if (sink.PastCap()) return sink.TooLong();
  }
  bool whole = true;
  if (headSize >= 12 && std::memcmp(head, "RIFF", 4) == 0) {
    const uint64_t declared = uint64_t{head[4]} | uint64_t{head[5]} << 8 | uint64_t{head[6]} << 16 | uint64_t{head[7]} << 24;
    whole = static_cast<uint64_t>(fileSize) >= declared + 8;
  } else {
    whole = ReachedDeclared(sink.used(), sink.declared());
  }
  return sink.Finish(std::move(name), whole);
}

}  // namespace

const char* DecodeStatusName(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::Ok: return "Ok";
    case DecodeStatus::NoData: return "NoData";
    case DecodeStatus::NotAudio: return "NotAudio";
    case DecodeStatus::Unsupported: return "Unsupported";
    case DecodeStatus::TooLong: return "TooLong";
    case DecodeStatus::OutOfMemory: return "OutOfMemory";
    case DecodeStatus::Unreadable: return "Unreadable";
    case DecodeStatus::Cancelled: return "Cancelled";
  }
  return "?";
}

void AudioDecoder::SetMaxSeconds(double seconds) {
  // Zero, a negative number or NaN puts the default back. A decode already under way keeps the cap
  // its Sink worked out at the start.
  maxSeconds.store(seconds > 0 ? seconds : kDefaultMaxSeconds, std::memory_order_relaxed);
}
double AudioDecoder::MaxSeconds() { return maxSeconds.load(std::memory_order_relaxed); }
void AudioDecoder::SetMaxClipBytes(int64_t bytes) {
  maxClipBytes.store(bytes > 0 ? bytes : kDefaultMaxClipBytes, std::memory_order_relaxed);
}
int64_t AudioDecoder::MaxClipBytes() { return maxClipBytes.load(std::memory_order_relaxed); }
// Zero, or anything below it, means that DecodeThreads chooses by the number of cores.
void AudioDecoder::SetThreads(int threads) { threadSetting.store(std::max(0, threads), std::memory_order_relaxed); }

DecodeResult AudioDecoder::Read(const uint8_t* bytes, size_t size, std::string name, DecodeWatch* watch) {
  return ReadBytes(bytes, size, std::move(name), watch, false);
}

DecodeResult AudioDecoder::Check(const uint8_t* bytes, size_t size, std::string name, DecodeWatch* watch) {
  return ReadBytes(bytes, size, std::move(name), watch, true);
}

DecodeResult AudioDecoder::ReadBytes(const uint8_t* bytes, size_t size, std::string name, DecodeWatch* watch,
                                     bool checkOnly) {
  if (bytes == nullptr || size == 0) return Failure(DecodeStatus::NoData, "no data");
  if (watch) watch->inputBytes.store(static_cast<int64_t>(size), std::memory_order_relaxed);
  Source source{bytes, static_cast<int64_t>(size), 0, watch, checkOnly};
  std::optional<DecodeResult> result;
  if (LooksLikeVorbis(bytes, size)) {
    result = DecodeVorbis(source, name);
  } else if (LooksLikeMp3(bytes, size)) {
    result = DecodeMp3(source, name);
  }
  if (result) return std::move(*result);
  source.position = 0;
  return DecodeSndfile(source, name);
}

DecodeResult AudioDecoder::ReadFile(const std::filesystem::path& path, std::string name, DecodeWatch* watch) {
  // Non-blocking, so a pipe put where a song was cannot hold the open; only a plain
  // file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Failure(DecodeStatus::Unreadable, "no such file " + path.string());
    return Failure(DecodeStatus::Unreadable, "cannot open " + path.string() + ": " + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Failure(DecodeStatus::Unreadable, "cannot read " + path.string());
  if (S_ISDIR(st.st_mode)) return Failure(DecodeStatus::Unreadable, path.string() + " is a folder");
  if (!S_ISREG(st.st_mode)) return Failure(DecodeStatus::Unreadable, path.string() + " is not a plain file");
  if (st.st_size > kMaxFileBytes) {
    return Failure(DecodeStatus::TooLong, fmt::format("the file is larger than {} MB", kMaxFileBytes >> 20));
  }
  uint8_t head[16] = {};
  const ssize_t headBytes = ::pread(fd, head, sizeof head, 0);
  if (headBytes >= 12 && ((std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) ||
                          std::memcmp(head, "fLaC", 4) == 0)) {
    return DecodeFromFile(path, std::move(name), watch, head, static_cast<size_t>(headBytes), st.st_size);
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    return Failure(DecodeStatus::OutOfMemory, "out of memory reading " + path.string());
  }
  size_t have = 0;
  while (have < bytes.size()) {
    if (watch && watch->cancel.load(std::memory_order_relaxed)) return Failure(DecodeStatus::Cancelled, "cancelled");
    const ssize_t n = ::read(fd, bytes.data() + have, std::min<size_t>(bytes.size() - have, size_t{1} << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(DecodeStatus::Unreadable, "cannot read " + path.string() + ": " + std::strerror(errno));
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  bytes.resize(have);
  return Read(bytes.data(), bytes.size(), std::move(name), watch);
}

std::shared_ptr<AudioClip> AudioDecoder::Decode(const uint8_t* bytes, size_t size, std::string name,
                                                std::string* why) {
  // Kept for the log line, as name is moved into Read. On success why is left untouched.
  const std::string shown = name;
  DecodeResult result = Read(bytes, size, std::move(name));
  if (result.clip) return result.clip;
  Log::Format("AudioDecoder: cannot decode \"{}\": {}", shown, result.reason);
  if (why) *why = result.reason;
  return nullptr;
}

std::shared_ptr<AudioClip> AudioDecoder::DecodeFile(const std::filesystem::path& path, std::string* why) {
  const std::string name = path.stem().string();
  DecodeResult result = ReadFile(path, name);
  if (result.clip) return result.clip;
  Log::Format("AudioDecoder: cannot decode \"{}\": {}", name, result.reason);
  if (why) *why = result.reason;
  return nullptr;
}

}  // namespace engine
