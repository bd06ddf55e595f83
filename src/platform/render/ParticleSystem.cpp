/*
 * Keeps the live sparks packed at the front of a fixed array, with alive_ as the boundary. Emit
 * appends there, Simulate ages and moves them and closes gaps, and Draw turns each into a quad
 * facing the camera.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/render/CameraView.h"

namespace engine {

// At least one slot is made, even for a zero or negative capacity.
ParticleSystem::ParticleSystem(int capacity) : particles_(static_cast<size_t>(std::max(capacity, 1))) {}

float ParticleSystem::Next01() {
  // xorshift64*: plenty for sparks, and independent of the game's random stream.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The shift keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and
  // below 1.
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1 << 24);
}

void ParticleSystem::Emit(int count) {
  Vector3 origin = transform() ? transform()->position() : Vector3{};
  Vector3 dir = Normalize(direction);
  for (int i = 0; i < count && alive_ < capacity(); ++i) {
    // A random direction on the unit sphere, bent towards `direction` by `spread`.
    float z = Next01() * 2 - 1, a = Next01() * 2 * kPi, r = std::sqrt(std::max(0.0f, 1 - z * z));
    Vector3 random{r * std::cos(a), r * std::sin(a), z};
    Vector3 d = Normalize(dir + random * spread);
    // `dir` and the random part can cancel out; the spark then takes the random direction instead
    // of standing still.
    if (Length(d) == 0) d = random;
    Particle& p = particles_[static_cast<size_t>(alive_++)];
    p.position = origin + random * (emitRadius * Next01());
    p.velocity = d * Lerp(speedMin, speedMax, Next01());
    // One t for all channels keeps the colour on the straight blend between the two ends.
    float t = Next01();
    p.color = {Lerp(colorMin.r, colorMax.r, t), Lerp(colorMin.g, colorMax.g, t), Lerp(colorMin.b, colorMax.b, t),
               Lerp(colorMin.a, colorMax.a, t)};
    p.age = 0;
    // The floor keeps Draw's age / lifetime from dividing by zero.
    p.lifetime = std::max(0.01f, Lerp(lifetimeMin, lifetimeMax, Next01()));
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  // Clamped because a long frame with strong drag would otherwise turn the velocity round.
  float keep = std::max(0.0f, 1.0f - drag * dt);
  for (int i = 0; i < alive_;) {
    Particle& p = particles_[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last live spark fills the gap, and i stays put so that the moved spark is still
      // advanced in this step. The order of sparks therefore changes.
      p = particles_[static_cast<size_t>(--alive_)];
      continue;
    }
    // The average of the old and new velocity: exact for a steady pull, whatever the frame rate.
    Vector3 before = p.velocity;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += (before + p.velocity) * (0.5f * dt);
    ++i;
  }
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Draw(Renderer& renderer, const CameraBasis& camera) {
  if (!sprite || alive_ == 0) return;
  TextureRegion region = Renderer::FullRegion(*sprite);
  for (int i = 0; i < alive_; ++i) {
    const Particle& p = particles_[static_cast<size_t>(i)];
    float t = p.age / p.lifetime;
    float h = Lerp(startSize, endSize, t) * 0.5f;
    Color c = p.color;
    // Fades slowly at first: at half its life a spark keeps 0.75 of its alpha.
    if (fadeOut) c.a *= 1 - t * t;
    Vector3 rx = camera.right * h, uy = camera.up * h;
    Vector3 corners[4] = {p.position - rx - uy, p.position + rx - uy, p.position + rx + uy, p.position - rx + uy};
    renderer.DrawWorldQuadRegion(*sprite, corners, c, region, blendMode);
  }
}

}  // namespace engine
