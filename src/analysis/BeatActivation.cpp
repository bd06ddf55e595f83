/*
 * Turns a flat list of floats into a small convolutional network and runs it over log-mel frames
 * to score each frame for a beat. Loading goes through one sequential reader whose failure flag
 * stays set, so the order of the reads is the file format. The finished network is then only read:
 * scoring normalises the bands, passes them through the front layer and the residual blocks, and
 * squashes one weighted sum per frame.
 */
#include "analysis/BeatActivation.h"

#include <cmath>
#include <fmt/format.h>

#include "platform/engine/Log.h"

namespace tovo {

namespace {

constexpr float kShippedWeights[] = {
#include "analysis/BeatActivationWeights.inc"
};

constexpr int kMaxSize = 512;     // no layer wider, no band count larger
constexpr int kMaxBlocks = 16;
constexpr int kMaxDilation = 4096;

// Negative inputs level off towards -1; expm1 keeps precision for those close to zero.
float Elu(float x) { return x > 0.0f ? x : std::expm1(x); }

// Reads the flat list front to back; every read past the end fails the whole list.
struct Reader {
  std::span<const float> w;
  size_t at = 0;
  bool ok = true;

  float One() {
    if (at >= w.size()) {
      ok = false;
      return 0.0f;
    }
    return w[at++];
  }
  // A whole number in [lo, hi], or a failure.
  int Count(int lo, int hi) {
    const float v = One();
    // The negated range test also rejects NaN. After any failure, even an earlier one, the result
    // is lo, so callers still get a usable size.
    if (!(v >= lo && v <= hi) || v != std::floor(v)) ok = false;
    return ok ? static_cast<int>(v) : lo;
  }
  std::vector<float> Many(size_t n) {
    std::vector<float> v;
    // `at` never passes the end, so the subtraction cannot wrap, and a list that is too short
    // fails before anything is allocated.
    if (!ok || w.size() - at < n) {
      ok = false;
      return v;
    }
    v.assign(w.begin() + at, w.begin() + at + n);
    at += n;
    return v;
  }
};

}  // namespace

std::optional<BeatActivation> BeatActivation::FromWeights(std::span<const float> weights, std::string* why) {
  auto fail = [&](const std::string& text) -> std::optional<BeatActivation> {
    if (why) *why = text;
    return std::nullopt;
  };
  Reader r{weights};
  if (r.One() != kMagic) return fail("not a beat activation's weights");
  if (r.One() != kVersion) return fail("weights of another version");
  BeatActivation net;
  net.bands_ = r.Count(1, kMaxSize);
  net.channels_ = r.Count(1, kMaxSize);
  const int blocks = r.Count(0, kMaxBlocks);
  if (!r.ok) return fail("layout out of range");
  const int b = net.bands_, c = net.channels_;
  net.mean_ = r.Many(b);
  net.invDeviation_ = r.Many(b);
  // Stored as [out][in][tap]; kept as [tap][in][out], so the inner loop runs along the
  // outputs, which the compiler turns into vector arithmetic.
  auto conv = [&](int in, int out, int taps, int dilation) {
    Conv k{.dilation = dilation, .in = in, .out = out, .taps = taps};
    const std::vector<float> w = r.Many(static_cast<size_t>(in) * out * taps);
    k.bias = r.Many(out);
    if (!r.ok) return k;
    k.weights.resize(w.size());
    for (int o = 0; o < out; ++o) {
      for (int i = 0; i < in; ++i) {
        for (int tap = 0; tap < taps; ++tap) {
          // With in=2, out=3, taps=3, the weight for o=1, i=1, tap=2 moves from (1*2+1)*3+2 = 11
          // to (2*2+1)*3+1 = 16.
          k.weights[(static_cast<size_t>(tap) * in + i) * out + o] = w[(static_cast<size_t>(o) * in + i) * taps + tap];
        }
      }
    }
    return k;
  };
  net.front_ = conv(b, c, 3, 1);
  for (int k = 0; k < blocks && r.ok; ++k) {
    Block block;
    const int dilation = r.Count(1, kMaxDilation);
    block.wide = conv(c, c, 3, dilation);
    block.mix = conv(c, c, 1, 1);
    net.blocks_.push_back(std::move(block));
  }
  net.outWeights_ = r.Many(c);
  net.outBias_ = r.One();
  if (!r.ok) return fail(fmt::format("{} weights, fewer than the layout needs", weights.size()));
  // Leftover values mean the header and the data disagree, so the list is refused although each
  // read succeeded.
  if (r.at != weights.size()) return fail(fmt::format("{} weights, {} more than the layout needs", weights.size(), weights.size() - r.at));
  for (float v : weights) {
    if (!std::isfinite(v)) return fail("a weight is not a number");
  }
  net.weightCount_ = weights.size();
  return net;
}

const BeatActivation* BeatActivation::Shipped() {
  static const std::optional<BeatActivation> shipped = [] {
    std::string why;
    std::optional<BeatActivation> net = FromWeights(kShippedWeights, &why);
    if (!net) engine::Log::Write("BeatActivation: shipped weights refused: " + why);
    return net;
  }();
  return shipped ? &*shipped : nullptr;
}

// dst needs room for frames * out values and must not overlap src, since neighbouring input frames
// are read after earlier rows are written.
void BeatActivation::Apply(const Conv& conv, const float* src, int frames, float* dst) {
  const int in = conv.in, out = conv.out, half = conv.taps / 2;
  for (int t = 0; t < frames; ++t) {
    float* row = dst + static_cast<size_t>(t) * out;
    for (int o = 0; o < out; ++o) row[o] = conv.bias[o];
    for (int tap = 0; tap < conv.taps; ++tap) {
      // Taps are centred on t: with 3 taps and dilation 4, frame 10 reads frames 6, 10 and 14,
      // while frame 2 skips -2 and reads 2 and 6.
      const int at = t + (tap - half) * conv.dilation;
      if (at < 0 || at >= frames) continue;
      const float* x = src + static_cast<size_t>(at) * in;
      const float* w = conv.weights.data() + static_cast<size_t>(tap) * in * out;
      for (int i = 0; i < in; ++i) {
        const float xi = x[i];
        const float* wi = w + static_cast<size_t>(i) * out;
        for (int o = 0; o < out; ++o) row[o] += wi[o] * xi;
      }
    }
  }
}

std::vector<float> BeatActivation::Compute(const LogMelFrames& frames) const {
  const int n = frames.frames, c = channels_;
  // The band count must match as well as the size, because mean_ and invDeviation_ are indexed by
  // band below.
  if (n <= 0 || frames.values.size() != static_cast<size_t>(n) * LogMelFrames::kBands ||
      bands_ != LogMelFrames::kBands) {
    return {};
  }
  std::vector<float> x(frames.values.size());
  for (size_t k = 0; k < x.size(); ++k) {
    const int band = static_cast<int>(k % bands_);
    x[k] = (frames.values[k] - mean_[band]) * invDeviation_[band];
  }
  std::vector<float> h(static_cast<size_t>(n) * c), u(h.size()), v(h.size());
  Apply(front_, x.data(), n, h.data());
  for (float& value : h) value = Elu(value);
  for (const Block& block : blocks_) {
    // u and v are reused between blocks without clearing, as Apply starts each row from the bias.
    // h must stay intact until v is added to it, which forms the residual path.
    Apply(block.wide, h.data(), n, u.data());
    for (float& value : u) value = Elu(value);
    Apply(block.mix, u.data(), n, v.data());
    for (size_t k = 0; k < h.size(); ++k) h[k] += v[k];
  }
  std::vector<float> activation(n);
  for (int t = 0; t < n; ++t) {
    const float* row = h.data() + static_cast<size_t>(t) * c;
    float z = outBias_;
    for (int o = 0; o < c; ++o) z += outWeights_[o] * row[o];
    // A sum of 0 gives 0.5; a very negative one overflows exp to infinity and gives 0.
    activation[t] = 1.0f / (1.0f + std::exp(-z));
  }
  return activation;
}

}  // namespace tovo
