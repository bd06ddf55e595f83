#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"

namespace engine {
class AudioClip;
class AudioSource;
class RectTransform;
class Text;
}  // namespace engine

namespace tovo {

class UIBase;

// The "Audio offset" setting: how long the sound takes from the device to the player's
// ears (Bluetooth and HDMI add a good deal), which the run's clock takes off so that
// what the player sees lands on what they hear. Set by hand in 5 ms steps, back to the
// device's own figure, or by tapping along: eight clicks half a second apart, a tap
// (the button or Space) on each as it is heard; the median of how far the device had
// played past each click when its tap came is the offset.
class UIAudioOffset : public engine::Behaviour {
 public:
  static constexpr int kClicks = 8;
  static constexpr double kClickGap = 0.5;    // seconds between clicks
  static constexpr double kLead = 0.5;        // silence before the first
  static constexpr double kTapWindow = 0.2;  // a tap further than this from any click is ignored
  static constexpr int kMinTaps = 4;
  static constexpr int kStepMs = 5;

  static UIAudioOffset* instance;

  UIBase* uiBase = nullptr;
  engine::Text* valueTxt = nullptr;
  engine::Text* statusTxt = nullptr;
  // Called when the panel closes (the settings row shows the new value).
  std::function<void()> onClosed;

  void Show();
  void Hide();
  void ButtonMinus_OnClick() { Nudge(-kStepMs); }
  void ButtonPlus_OnClick() { Nudge(kStepMs); }
  void ButtonAuto_OnClick();
  void ButtonTapAlong_OnClick();
  void ButtonTap_OnClick() { Tap(); }
  void CloseBtn_OnClick();

  // A tap of the calibration: where the device has got in the click track now.
  void Tap();
  bool calibrating() const { return calibration_.IsRunning(); }
  // The offset the taps so far give, in ms (-1 with too few).
  int TapsResult() const;
  // The text the value shows: the setting as the settings row shows it.
  static std::string ValueText();

  static UIAudioOffset* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void Nudge(int ms);
  void Refresh();
  engine::Coroutine Calibrate();
  void StopTrack();

  std::shared_ptr<engine::AudioClip> track_;
  std::unique_ptr<engine::AudioSource> source_;
  engine::CoroutineHandle calibration_;
  std::array<double, 4 * kClicks> taps_{};  // device play position past the nearest click, seconds
  int tapCount_ = 0;
};

}  // namespace tovo
