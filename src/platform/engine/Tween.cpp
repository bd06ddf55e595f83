/*
 * Animates values over time: a tween reads its start through a getter, then feeds a setter
 * interpolated values until it ends. TweenManager keeps tweens in slots reused through a free
 * list; a Tween handle is an index plus a generation, so a handle to an ended tween finds nothing.
 * Make claims a slot, the chained setters adjust it, Update advances it each frame, and Release
 * gives it back. The Tweens functions wrap transforms for the current engine's manager, with the
 * transform as the target Kill looks for.
 */
#include "platform/engine/Tween.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"

namespace engine {

namespace {

// Repeatable noise in [-1, 1] for shakes, so a shake needs no stored points.
float Noise(uint32_t seed, uint32_t k) {
  uint32_t h = seed * 0x9E3779B1u ^ (k + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x7FFFFF) - 1.0f;
}

// `t` is the share of the duration gone, 0 to 1. The path runs in straight lines between points
// worked out from the seed. Vibrato 10 over 0.5 s makes 5 segments; t = 0.5 gives pos 2.5, halfway
// from point 2 to point 3.
Vector3 ShakeOffset(uint32_t seed, float t, float duration, float strength, int vibrato, float randomness,
                    bool fadeOut) {
  int segments = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
  float pos = t * static_cast<float>(segments);
  auto k = static_cast<uint32_t>(std::floor(pos));
  float frac = pos - static_cast<float>(k);
  auto point = [&](uint32_t i) -> Vector3 {
    // The first and last points are zero, so the shake starts and ends without a jump.
    if (i == 0 || i >= static_cast<uint32_t>(segments)) return {};
    // Each point turns away from the last by up to `randomness` degrees.
    float angle = static_cast<float>(i) * 180.0f + Noise(seed, i) * randomness;
    float amp = strength * (fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(segments) : 1.0f);
    float rad = angle * kDeg2Rad;
    return {std::cos(rad) * amp, std::sin(rad) * amp, 0};
  };
  Vector3 a = point(k), b = point(k + 1);
  return a + (b - a) * frac;
}

}  // namespace

TweenManager::TweenManager() { free_.reserve(256); }

// FNV-1a over the bytes. Tweens keep only this hash, so ids are compared by it alone; a result of
// 0 becomes 1.
uint64_t TweenManager::HashId(std::string_view id) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h == 0 ? 1 : h;
}

Tween TweenManager::Make(Kind kind, float duration) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(data_.size());
    data_.emplace_back();
  }
  Data& d = data_[index];
  // The generation outlives the reset; otherwise an old handle to this slot could match the new
  // tween.
  uint32_t gen = d.generation;
  d = Data{};
  d.generation = gen;
  d.live = true;
  d.kind = kind;
  d.duration = std::max(0.0f, duration);
  // Update skips a tween whose bornFrame is the running update's number: made during update 7, it
  // first moves in update 8.
  d.bornFrame = updates_;
  ++active_;
  return Tween(this, index, gen);
}

// The getter is not called here but when the tween starts, after its delay, so the start value is
// the one at that time.
Tween TweenManager::To(SmallFunction<float()> getter, SmallFunction<void(float)> setter, float end, float duration) {
  Tween t = Make(Kind::Float, duration);
  Data* p = Get(t.index_, t.generation_);
  p->getF = std::move(getter);
  p->setF = std::move(setter);
  p->toF = end;
  return t;
}

Tween TweenManager::To(SmallFunction<Vector3()> getter, SmallFunction<void(Vector3)> setter, Vector3 end,
                       float duration) {
  Tween t = Make(Kind::Vector, duration);
  Data* p = Get(t.index_, t.generation_);
  p->getV = std::move(getter);
  p->setV = std::move(setter);
  p->toV = end;
  return t;
}

Tween TweenManager::Shake(SmallFunction<Vector3()> getter, SmallFunction<void(Vector3)> setter, float duration,
                          float strength, int vibrato, float randomness, bool fadeOut) {
  Tween t = Make(Kind::Shake, duration);
  Data* p = Get(t.index_, t.generation_);
  p->getV = std::move(getter);
  p->setV = std::move(setter);
  p->strength = strength;
  p->vibrato = vibrato;
  p->randomness = randomness;
  p->fadeOut = fadeOut;
  p->ease = Ease::Linear;
  return t;
}

// A tween of no duration that only waits: Complete runs the callback in the first update that uses
// up the delay, so even a delay of 0 waits for an update.
Tween TweenManager::DelayedCall(float delay, SmallFunction<void()> fn, bool ignoreTimeScale) {
  Tween t = Make(Kind::Call, 0);
  Data* p = Get(t.index_, t.generation_);
  p->delay = std::max(0.0f, delay);
  p->onComplete = std::move(fn);
  p->ignoreTimeScale = ignoreTimeScale;
  return t;
}

TweenManager::Data* TweenManager::Get(uint32_t index, uint32_t generation) {
  if (index >= data_.size()) return nullptr;
  Data& d = data_[index];
  return (d.live && d.generation == generation) ? &d : nullptr;
}

void TweenManager::Release(uint32_t index) {
  Data& d = data_[index];
  if (!d.live) return;
  d.live = false;
  // A new generation makes every handle to the ended tween stale; on wrapping round it skips 0.
  if (++d.generation == 0) d.generation = 1;
  d.getF = nullptr;
  d.setF = nullptr;
  d.getV = nullptr;
  d.setV = nullptr;
  d.onUpdate = nullptr;
  d.onComplete = nullptr;
  free_.push_back(index);
  --active_;
}

void TweenManager::Apply(Data& d, float t) {
  float e = Evaluate(d.ease, t);
  switch (d.kind) {
    case Kind::Float:
      if (d.setF) d.setF(d.fromF + (d.toF - d.fromF) * e);
      break;
    case Kind::Vector:
      if (d.setV) d.setV(d.fromV + (d.toV - d.fromV) * e);
      break;
    case Kind::Shake:
      if (d.setV) {
        // Raw `t`, not the eased value, drives the shake, and the generation gives a reused slot
        // another seed.
        Vector3 off = t >= 1 ? Vector3{} : ShakeOffset(static_cast<uint32_t>(d.generation * 131u + 7u), t, d.duration,
                                                        d.strength, d.vibrato, d.randomness, d.fadeOut);
        d.setV(d.fromV + off);
      }
      break;
    case Kind::Call:
      break;
  }
}

void TweenManager::Complete(uint32_t index) {
  // Taken out first because Release clears it, and called last so the callback sees the tween as
  // ended and may start another in the same slot.
  SmallFunction<void()> done = std::move(data_[index].onComplete);
  Release(index);
  if (done) done();
}

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
  ++updates_;
  moved_ = false;
  // Slots added by callbacks during the loop lie past `count`; tweens put in reused slots are held
  // back by bornFrame.
  const size_t count = data_.size();
  for (size_t i = 0; i < count; ++i) {
    Data& d = data_[i];
    // A tween made during this update waits for the next one.
    if (!d.live || d.bornFrame >= updates_) continue;
    float dt = d.ignoreTimeScale ? unscaledDelta : scaledDelta;
    if (d.delayElapsed < d.delay) {
      d.delayElapsed += dt;
      if (d.delayElapsed < d.delay) continue;
      // Only the time past the delay counts: delay 0.5, 0.49 waited and a frame of 0.02 leave 0.01
      // for the tween.
      dt = d.delayElapsed - d.delay;
    }
    if (!d.started) {
      d.started = true;
      if (d.getF) d.fromF = d.getF();
      if (d.getV) d.fromV = d.getV();
    }
    d.elapsed += dt;
    // Endless loops, ambient tweens and delayed calls do not count as movement, nor does a tween
    // still in its delay.
    if (d.kind != Kind::Call && d.loops >= 0 && !d.ambient) moved_ = true;
    // A long frame can finish several passes: duration 1 and elapsed 2.5 go round twice and leave
    // 0.5. With 3 loops, loopsDone stops at 2 and the last pass ends below. A zero duration must
    // stay out, or an endless tween would never leave this loop.
    while (d.duration > 0 && d.elapsed >= d.duration && (d.loops < 0 || d.loopsDone + 1 < d.loops)) {
      ++d.loopsDone;
      d.elapsed -= d.duration;
      if (d.loopType == LoopType::Incremental) {
        float df = d.toF - d.fromF;
        Vector3 dv = d.toV - d.fromV;
        d.fromF = d.toF;
        d.toF += df;
        d.fromV = d.toV;
        d.toV = d.toV + dv;
      } else if (d.loopType == LoopType::Yoyo) {
        std::swap(d.fromF, d.toF);
        std::swap(d.fromV, d.toV);
      }
    }
    // Kept from before the callbacks: should one kill this tween and start another in its slot,
    // the number differs and the new tween is not completed.
    const uint32_t gen = d.generation;
    // Zero durations end here, so the division below never has a zero divisor.
    if (d.duration <= 0 || d.elapsed >= d.duration) {
      Apply(d, 1);
      if (d.onUpdate) d.onUpdate();
      // The update callback may have killed it.
      if (data_[i].live && data_[i].generation == gen) Complete(static_cast<uint32_t>(i));
    } else {
      Apply(d, d.elapsed / d.duration);
      if (d.onUpdate) d.onUpdate();
    }
  }
}

// Without `complete` the tween stops where it is and onComplete is dropped. With it, the value
// jumps to the end of the current pass, remaining loops are skipped, and onComplete runs but
// onUpdate does not.
void TweenManager::End(uint32_t index, bool complete) {
  Data& d = data_[index];
  if (!complete) {
    Release(index);
    return;
  }
  // A tween ended before its first update still lands on its end from where it stands.
  if (!d.started) {
    if (d.getF) d.fromF = d.getF();
    if (d.getV) d.fromV = d.getV();
  }
  Apply(d, 1);
  Complete(index);
}

int TweenManager::Kill(const void* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  for (size_t i = 0; i < data_.size(); ++i) {
    if (!data_[i].live || data_[i].target != target) continue;
    ++n;
    End(static_cast<uint32_t>(i), complete);
  }
  return n;
}

int TweenManager::KillById(std::string_view id, bool complete) {
  uint64_t h = HashId(id);
  int n = 0;
  for (size_t i = 0; i < data_.size(); ++i) {
    if (!data_[i].live || data_[i].id != h) continue;
    ++n;
    End(static_cast<uint32_t>(i), complete);
  }
  return n;
}

// Values stay where they are and no completion callback runs.
int TweenManager::KillAll() {
  int n = 0;
  for (size_t i = 0; i < data_.size(); ++i) {
    if (data_[i].live) {
      Release(static_cast<uint32_t>(i));
      ++n;
    }
  }
  return n;
}

// Like the setters below, does nothing through a stale or empty handle and returns the handle for
// chaining.
Tween& Tween::SetEase(Ease ease) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->delay = std::max(0.0f, seconds);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) {
    // 0 means one pass; a negative count repeats until killed, provided the duration is above 0.
    d->loops = loops == 0 ? 1 : loops;
    d->loopType = type;
  }
  return *this;
}
Tween& Tween::SetAmbient(bool ambient) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->ambient = ambient;
  return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->ignoreTimeScale = ignoreTimeScale;
  return *this;
}
Tween& Tween::SetId(std::string_view id) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->id = TweenManager::HashId(id);
  return *this;
}
Tween& Tween::SetTarget(const void* target) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->target = target;
  return *this;
}
// Replaces any earlier callback, including the one given to DelayedCall.
Tween& Tween::OnComplete(SmallFunction<void()> fn) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(SmallFunction<void()> fn) {
  if (auto* d = manager_ ? manager_->Get(index_, generation_) : nullptr) d->onUpdate = std::move(fn);
  return *this;
}
bool Tween::IsActive() const { return manager_ && manager_->Get(index_, generation_) != nullptr; }
void Tween::Kill(bool complete) {
  if (manager_ && manager_->Get(index_, generation_)) manager_->End(index_, complete);
}

namespace Tweens {

namespace {
TweenManager& M() { return Engine::Current().tweens(); }
}  // namespace

Tween To(SmallFunction<float()> getter, SmallFunction<void(float)> setter, float end, float duration) {
  return M().To(std::move(getter), std::move(setter), end, duration);
}
// The lambdas here and below hold a bare pointer, so the tween must end, for instance by Kill(t),
// before the transform goes.
Tween DOMove(Transform* t, Vector3 to, float duration) {
  return M().To([t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, to, duration).SetTarget(t);
}
// Rereads the position at each step and changes only y, so something else can move x and z
// meanwhile.
Tween DOMoveY(Transform* t, float to, float duration) {
  return M()
      .To([t] { return t->position().y; },
          [t](float y) {
            Vector3 p = t->position();
            p.y = y;
            t->SetPosition(p);
          },
          to, duration)
      .SetTarget(t);
}
Tween DOLocalMove(Transform* t, Vector3 to, float duration) {
  return M()
      .To([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, to, duration)
      .SetTarget(t);
}
Tween DOLocalMoveY(Transform* t, float to, float duration) {
  return M()
      .To([t] { return t->localPosition().y; },
          [t](float y) {
            Vector3 p = t->localPosition();
            p.y = y;
            t->SetLocalPosition(p);
          },
          to, duration)
      .SetTarget(t);
}
Tween DOScale(Transform* t, Vector3 to, float duration) {
  return M().To([t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, to, duration).SetTarget(t);
}
Tween DOScale(Transform* t, float to, float duration) { return DOScale(t, Vector3{to, to, to}, duration); }
// Each angle is interpolated as a plain number, not by the shorter way: 350 to 10 turns back
// through 180.
Tween DOLocalRotate(Transform* t, Vector3 eulerTo, float duration) {
  return M()
      .To([t] { return t->localEulerAngles(); }, [t](Vector3 v) { t->SetLocalEulerAngles(v); }, eulerTo, duration)
      .SetTarget(t);
}
// Each step sets the start position plus an offset, so other changes to the local position during
// the shake are overwritten.
Tween DOShakePosition(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return M()
      .Shake([t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, duration, strength,
             vibrato, randomness, fadeOut)
      .SetTarget(t);
}
Tween DelayedCall(float delay, SmallFunction<void()> fn, bool ignoreTimeScale) {
  return M().DelayedCall(delay, std::move(fn), ignoreTimeScale);
}
int Kill(const void* target, bool complete) { return M().Kill(target, complete); }
int KillById(std::string_view id, bool complete) { return M().KillById(id, complete); }

}  // namespace Tweens

}  // namespace engine
