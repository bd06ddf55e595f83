#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/WorldDrawable.h"

namespace engine {

// Bursts of small glowing sparks in world space, from the object's position. Sparks
// live in a fixed array made at construction: emitting past it drops the extras, and
// nothing is allocated while the game runs. Simulated in Update with the scaled frame
// time; it draws from its own random stream, so it never shifts the game's.
class ParticleSystem : public WorldDrawable {
 public:
  explicit ParticleSystem(int capacity = 256);

  SpritePtr sprite;
  Color colorMin{1.0f, 0.8f, 0.3f, 1}, colorMax{1.0f, 1.0f, 0.9f, 1};  // each spark picks a colour between
  float speedMin = 2, speedMax = 6;        // world units per second
  float lifetimeMin = 0.4f, lifetimeMax = 0.9f;
  Vector3 direction{0, 1, 0};              // main direction of a burst
  float spread = 1.0f;                     // 0: all along `direction`; 1: a wide fan; large: every way
  float emitRadius = 0.1f;                 // sparks start within this distance
  Vector3 gravity{0, -9.8f, 0};
  float drag = 0.5f;                       // share of speed lost per second
  float startSize = 0.35f, endSize = 0.05f;  // world units, over a spark's life
  bool fadeOut = true;
  BlendMode blendMode = BlendMode::Additive;

  void Emit(int count);
  void Clear() { alive_ = 0; }
  // Advances every spark by dt seconds; Update calls it with the frame time.
  void Simulate(float dt);
  int aliveCount() const { return alive_; }
  int capacity() const { return static_cast<int>(particles_.size()); }

  void Draw(Renderer& renderer, const CameraBasis& camera) override;

 protected:
  void Update() override;

 private:
  struct Particle {
    Vector3 position, velocity;
    Color color;
    float age = 0, lifetime = 1;
  };
  float Next01();

  std::vector<Particle> particles_;
  int alive_ = 0;
  uint64_t rng_ = 0x2545F4914F6CDD1Dull;
};

}  // namespace engine
