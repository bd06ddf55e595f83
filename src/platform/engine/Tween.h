#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/engine/Ease.h"
#include "platform/engine/Math.h"
#include "platform/engine/SmallFunction.h"

namespace engine {

class Transform;
class TweenManager;

enum class LoopType { Restart, Yoyo, Incremental };

// Names one running tween. Settings chain: To(...).SetEase(Ease::OutSine).SetDelay(1).
// A handle to a tween that ended or was killed does nothing.
class Tween {
 public:
  Tween() = default;
  Tween(TweenManager* m, uint32_t index, uint32_t generation) : manager_(m), index_(index), generation_(generation) {}

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // -1 loops forever. Incremental loops carry on from where the last loop ended.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: runs on real time, untouched by the time scale.
  Tween& SetUpdate(bool ignoreTimeScale);
  Tween& SetId(std::string_view id);
  Tween& SetTarget(const void* target);
  // An animation that goes on by itself (a glow, a shake repeated while something
  // waits): a still screen may show it at a low frame rate.
  Tween& SetAmbient(bool ambient = true);
  Tween& OnComplete(SmallFunction<void()> fn);
  Tween& OnUpdate(SmallFunction<void()> fn);

  bool IsActive() const;
  // Killing never runs the completion (unless asked to complete first).
  void Kill(bool complete = false);

 private:
  friend class TweenManager;
  TweenManager* manager_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Runs every tween and delayed call of one engine, once per frame.
class TweenManager {
 public:
  TweenManager();

  Tween To(SmallFunction<float()> getter, SmallFunction<void(float)> setter, float end, float duration);
  Tween To(SmallFunction<Vector3()> getter, SmallFunction<void(Vector3)> setter, Vector3 end, float duration);
  Tween Shake(SmallFunction<Vector3()> getter, SmallFunction<void(Vector3)> setter, float duration, float strength,
              int vibrato, float randomness, bool fadeOut);
  Tween DelayedCall(float delay, SmallFunction<void()> fn, bool ignoreTimeScale);

  int Kill(const void* target, bool complete = false);
  int KillById(std::string_view id, bool complete = false);
  int KillAll();
  int ActiveCount() const { return active_; }
  // Whether the last update moved something with a tween that comes to an end (an
  // endless loop such as a slow glow, or an ambient tween, does not count): the screen
  // is changing.
  bool MovedLastUpdate() const { return moved_; }

  void Update(float scaledDelta, float unscaledDelta);

  static uint64_t HashId(std::string_view id);

 private:
  friend class Tween;
  enum class Kind : uint8_t { Float, Vector, Shake, Call };
  struct Data {
    uint32_t generation = 1;
    bool live = false;
    bool started = false;
    bool ignoreTimeScale = false;
    bool fadeOut = true;
    bool ambient = false;
    Kind kind = Kind::Float;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    int loops = 1;
    int loopsDone = 0;
    int64_t bornFrame = 0;
    float duration = 0, delay = 0, elapsed = 0, delayElapsed = 0;
    float strength = 0, randomness = 0;
    int vibrato = 0;
    const void* target = nullptr;
    uint64_t id = 0;
    float fromF = 0, toF = 0;
    Vector3 fromV{}, toV{};
    SmallFunction<float()> getF;
    SmallFunction<void(float)> setF;
    SmallFunction<Vector3()> getV;
    SmallFunction<void(Vector3)> setV;
    SmallFunction<void()> onComplete;
    SmallFunction<void()> onUpdate;
  };

  Tween Make(Kind kind, float duration);
  Data* Get(uint32_t index, uint32_t generation);
  void Apply(Data& d, float t);
  void Complete(uint32_t index);
  // Kills one tween; with `complete` it first lands on its end and runs its completion.
  void End(uint32_t index, bool complete);
  void Release(uint32_t index);

  std::deque<Data> data_;
  std::vector<uint32_t> free_;
  int active_ = 0;
  int64_t updates_ = 0;
  bool moved_ = false;
};

// Shorthands that act on the current engine's tweens.
namespace Tweens {
Tween To(SmallFunction<float()> getter, SmallFunction<void(float)> setter, float end, float duration);
Tween DOMove(Transform* t, Vector3 to, float duration);
Tween DOMoveY(Transform* t, float to, float duration);
Tween DOLocalMove(Transform* t, Vector3 to, float duration);
Tween DOLocalMoveY(Transform* t, float to, float duration);
Tween DOScale(Transform* t, Vector3 to, float duration);
Tween DOScale(Transform* t, float to, float duration);
Tween DOLocalRotate(Transform* t, Vector3 eulerTo, float duration);
Tween DOShakePosition(Transform* t, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
Tween DelayedCall(float delay, SmallFunction<void()> fn, bool ignoreTimeScale = true);
int Kill(const void* target, bool complete = false);
int KillById(std::string_view id, bool complete = false);
}  // namespace Tweens

}  // namespace engine
