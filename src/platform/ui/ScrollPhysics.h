#pragma once

namespace engine {

// The motion rules of a scrolling list, kept apart so they can be checked on their own.
namespace ScrollPhysics {

// How far content dragged `overshoot` pixels past its end shows: less and less the
// further it goes, never more than `viewSize`.
float RubberBand(float overshoot, float viewSize);

// Moves `current` toward `target` like a critically damped spring that takes about
// `smoothTime` seconds; `velocity` carries over between calls. Never overshoots.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

// Velocity after `dt` seconds of coasting, where `rate` is what is left after one second.
float Decelerate(float velocity, float rate, float dt);

}  // namespace ScrollPhysics

}  // namespace engine
