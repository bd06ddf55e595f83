#pragma once

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// Pausing a run. The back key (Escape), P, or the window losing focus or being minimised during play
// freeze the run (the screen state becomes PAUSE, game time stops, the song pauses)
// and bring up a panel with Resume, Restart and Menu. Resuming (the button, Escape or
// P again) counts the player in: three clicks a hop apart, placed so the beat they
// set carries on into the next landing, and the run goes on from where it stood.
// Escape on a level that waits for its first touch goes back to the menu.
class UIPause : public engine::Behaviour {
 public:
  UIBase* uiBase = nullptr;
  engine::GameObject* countIn = nullptr;  // the big count of the count-in
  engine::Text* countTxt = nullptr;
  // Longest and shortest gap between two clicks of the count-in, seconds.
  float maxBeat = 1.0f, minBeat = 0.3f;

  static UIPause* instance;

  void Pause();
  void Resume();
  // The back key's part in a run (one layer of the screen flow's back key, under every
  // panel): it pauses a run, resumes a paused one (or stops its count-in), and leaves a
  // level that waits for its first touch for the menu.
  bool TakesBackKey() const;
  void BackKey();
  void ButtonResume_OnClick();
  void ButtonRestart_OnClick();
  void ButtonMenu_OnClick();
  bool countingIn() const { return countRoutine_.IsRunning(); }

  static UIPause* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  engine::Coroutine CountIn();
  void Leave();  // out of the pause, to anything but the run

  engine::CoroutineHandle countRoutine_;
};

}  // namespace tovo
