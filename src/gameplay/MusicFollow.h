#pragma once

namespace tovo {

// Keeps a run's hop clock on the music as the player hears it. The ball moves its
// clock on by the frame time itself, which is smooth but knows nothing of the sound
// device's own clock (which drifts, and jumps when the device stalls); each frame this
// says how far to nudge it toward where the song is heard:
//
// - within `deadBand` of the music, nothing (a null device on the virtual clock reads
//   within a hundredth of a millisecond, so headless runs are left exactly as they are);
// - beyond it, a share of the error that grows with the frame time, so the error
//   halves in about `followTime` whatever the frame rate;
// - with the music more than `snapAhead` ahead, the whole error at once;
// - never back: at most the clock stands still for a frame (the ball hangs in the air
//   while the music catches up);
// - when the music's position stops moving for `staleAfter` seconds while the run goes
//   on (a device that died or stopped pulling), it is not followed until it moves again.
class MusicFollow {
 public:
  double deadBand = 0.0005;
  double followTime = 0.06;
  double snapAhead = 0.15;
  double staleAfter = 0.25;

  void Reset();
  // `known`: the song's heard position is `heard`; `clock` is where the hop clock is
  // after this frame's `step` (song seconds), `dt` the frame time. Returns the song
  // seconds to add to the clock.
  double Follow(bool known, double heard, double clock, double step, double dt);

  // The last error seen (music minus clock, seconds), and whether the music was followed.
  double lastError = 0;
  bool following = false;
  bool nudged = false;  // the last Follow moved the clock

 private:
  double lastHeard_ = -1;
  double still_ = 0;
};

}  // namespace tovo
