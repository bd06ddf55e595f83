/*
 * Lets the player set how late the sound is heard, by hand, from the device's own figure, or by
 * tapping along to clicks. The chosen value goes to GameSetting in milliseconds, with -1 standing
 * for the automatic one. A tap-along run is the Calibrate coroutine: it plays a click track while
 * Tap collects in taps_ how late each accepted tap was, then stores the median from TapsResult.
 * Hide stops a run that is still going.
 */
#include "ui/UIAudioOffset.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "data/GameSetting.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIToast.h"

namespace tovo {

UIAudioOffset* UIAudioOffset::instance = nullptr;

namespace {

constexpr int kTrackRate = 48000;

// Eight short ticks on a silent track, so each sits at an exact place in the audio.
std::shared_ptr<engine::AudioClip> ClickTrack() {
  // One gap more than the last click's start, so that click sounds in full before the track ends.
  const double seconds = UIAudioOffset::kLead + UIAudioOffset::kClicks * UIAudioOffset::kClickGap;
  auto clip = engine::AudioClip::Create("offset-clicks", std::llround(seconds * kTrackRate), 1, kTrackRate);
  if (!clip) return clip;
  std::span<float> s = clip->data();
  const int tick = kTrackRate / 50;  // 20 ms
  for (int k = 0; k < UIAudioOffset::kClicks; ++k) {
    // Worked out afresh from k rather than by adding up gaps, so rounding errors do not build up
    // from click to click.
    const auto at = static_cast<size_t>(std::llround((UIAudioOffset::kLead + k * UIAudioOffset::kClickGap) * kTrackRate));
    for (int i = 0; i < tick && at + static_cast<size_t>(i) < s.size(); ++i) {
      // Falls from 1 to about 0.0025 over the 960 samples, so the tick fades out instead of being
      // cut off with a jump.
      const double decay = std::exp(-6.0 * i / tick);
      s[at + static_cast<size_t>(i)] = static_cast<float>(0.6 * decay * std::sin(2 * 3.14159265358979 * 1500.0 * i / kTrackRate));
    }
  }
  return clip;
}

double DeviceLatency() {
  // The mixer that plays the song is asked first; the general one stands in while there is no
  // SpectrumHelper. The result is in seconds.
  if (SpectrumHelper::instance) return SpectrumHelper::instance->Current().mixer().outputLatencySeconds();
  return engine::Audio::Mixer().outputLatencySeconds();
}

}  // namespace

void UIAudioOffset::Awake() { instance = this; }

void UIAudioOffset::OnDestroy() {
  StopTrack();
  // A newer screen may have taken the pointer in its own Awake, and must not lose it to an older
  // one going away.
  if (instance == this) instance = nullptr;
}

std::string UIAudioOffset::ValueText() { return GameSetting::GetAudioOffsetString(DeviceLatency()); }

void UIAudioOffset::Show() {
  if (uiBase) uiBase->Show(false);
  if (statusTxt) statusTxt->SetText("Tap along to the clicks, or set it by hand");
  Refresh();
}

void UIAudioOffset::Hide() {
  // Left running, the coroutine would wake after the screen closed and store an offset from the
  // taps so far.
  if (calibration_) StopCoroutine(calibration_);
  StopTrack();
  if (uiBase) uiBase->Hide(false, true);
  if (onClosed) onClosed();
}

void UIAudioOffset::CloseBtn_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  Hide();
}

void UIAudioOffset::Refresh() {
  if (valueTxt) valueTxt->SetText(ValueText());
}

void UIAudioOffset::Nudge(int ms) {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  // Starts from the latency GameSetting gives for this device, so a step continues from there:
  // 0.043 s and +5 stores 48. The lower clamp also keeps a step below zero from landing on -1,
  // which would mean automatic.
  const int now = static_cast<int>(std::lround(GameSetting::OutputLatency(DeviceLatency()) * 1000.0));
  GameSetting::SetAudioOffsetMs(std::clamp(now + ms, 0, GameSetting::kMaxAudioOffsetMs));
  Refresh();
}

void UIAudioOffset::ButtonAuto_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  GameSetting::SetAudioOffsetMs(-1);
  Refresh();
}

void UIAudioOffset::ButtonTapAlong_OnClick() {
  // A second press during a run is ignored; it would restart the track and wipe the taps already
  // taken.
  if (calibrating()) return;
  calibration_ = StartCoroutine(Calibrate());
}

void UIAudioOffset::Update() {
  if (calibrating() && engine::Input::GetKeyDown(engine::Key::Space)) Tap();
}

void UIAudioOffset::StopTrack() {
  if (source_) source_->Stop();
}

void UIAudioOffset::Tap() {
  // Taps beyond the room in taps_ are dropped. Several taps on one click each take a place.
  if (!calibrating() || !source_ || tapCount_ >= static_cast<int>(taps_.size())) return;
  const engine::AudioMixer& mixer = source_->mixer();
  double at = 0;
  // Where the device has got in the track: the click reached the ear that long ago.
  if (!source_->TimeAtMixerFrame(mixer.PlayedFrames(), at)) return;
  // Picks the nearest click, counted from 0. A tap 0.08 s after click 3 gives k = 3 and late =
  // 0.08, as long as 0.08 is under half a gap; an early tap gives a negative value.
  const double k = std::round((at - kLead) / kClickGap);
  if (k < 0 || k >= kClicks) return;
  const double late = at - (kLead + k * kClickGap);
  // A tap this far from its click was probably not meant for it and would only blur the result.
  if (std::fabs(late) > kTapWindow) return;
  taps_[static_cast<size_t>(tapCount_++)] = late;
}

int UIAudioOffset::TapsResult() const {
  if (tapCount_ < kMinTaps) return -1;
  std::array<double, 4 * kClicks> sorted = taps_;
  // Sorts just the filled part; entries past tapCount_ may be left from an earlier run.
  std::sort(sorted.begin(), sorted.begin() + tapCount_);
  // The median keeps one stray tap from pulling the result. Taps of 0.07, 0.08, 0.10 and 0.12 give
  // 0.09, so 90 ms before the clamp. A negative median becomes 0, which leaves -1 free to mean too
  // few taps.
  const double median = tapCount_ % 2 == 1 ? sorted[static_cast<size_t>(tapCount_ / 2)]
                                           : 0.5 * (sorted[static_cast<size_t>(tapCount_ / 2 - 1)] +
                                                    sorted[static_cast<size_t>(tapCount_ / 2)]);
  return std::clamp(static_cast<int>(std::lround(median * 1000.0)), 0, GameSetting::kMaxAudioOffsetMs);
}

engine::Coroutine UIAudioOffset::Calibrate() {
  if (!track_) track_ = ClickTrack();
  if (!source_) source_ = std::make_unique<engine::AudioSource>();
  // Track and source are kept between runs, but the count starts over so that old taps do not mix
  // in.
  tapCount_ = 0;
  if (statusTxt) statusTxt->SetText("Tap on every click you hear");
  // The song of a run (or the menu music) would drown the clicks.
  engine::SoundPlayer::ChangeMusic(false);
  source_->SetClip(track_);
  source_->SetVolume(1.0f);
  // Normal pitch makes the track run in real time, which the wait below and the click positions in
  // Tap rely on.
  source_->SetPitch(1.0f);
  source_->Play();
  // Runs past the track's end by the tap window, so a late tap on the last click still counts.
  co_await engine::WaitForSecondsRealtime(kLead + kClicks * kClickGap + kTapWindow);
  source_->Stop();
  engine::SoundPlayer::ChangeMusic(GameSetting::IsMusicOn());
  const int ms = TapsResult();
  if (ms < 0) {
    if (statusTxt) statusTxt->SetText("Too few taps on the clicks: try again");
    engine::Log::Format("Audio offset: {} taps, too few to set it", tapCount_);
  } else {
    GameSetting::SetAudioOffsetMs(ms);
    if (statusTxt) statusTxt->SetText(fmt::format("Set from {} taps", tapCount_));
    engine::Log::Format("Audio offset: {} ms from {} taps", ms, tapCount_);
  }
  Refresh();
  // Cleared last, so a new run cannot begin until this one has stored its result.
  calibration_.Reset();
}

UIAudioOffset* UIAudioOffset::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UIAudioOffset", canvas);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->startHidden = true;
  auto* screen = root->gameObject()->AddComponent<UIAudioOffset>();
  screen->uiBase = base;
  UIFactory::SolidFill("Dim", root, P::Dim);
  engine::UIImage* card = UIFactory::Image("Card", root, "Panel", {0.5f, 0.5f}, {0, 0}, {640, 760});
  card->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* cardRt = card->rectTransform();
  UIFactory::Label("Title", cardRt, "AUDIO OFFSET", 52, {0.5f, 1}, {0, -84}, {520, 70}, P::Accent, TextAlign::Center,
                   true);
  engine::Button* close = UIFactory::Button("CloseButton", cardRt, "Button_Round", {1, 1}, {-70, -70}, {88, 88},
                                            [screen] { screen->CloseBtn_OnClick(); });
  engine::UIImage* cross = UIFactory::Image("Close", close->rectTransform(), "Close", {0.5f, 0.5f}, {0, 0}, {48, 48});
  cross->raycastTarget = false;
  screen->valueTxt = UIFactory::Label("Value", cardRt, "", 64, {0.5f, 0.5f}, {0, 200}, {520, 80}, P::Text,
                                      TextAlign::Center, true);
  screen->statusTxt = UIFactory::Label("Status", cardRt, "", 28, {0.5f, 0.5f}, {0, 130}, {580, 44}, P::SoftText);
  auto pill = [cardRt](const char* name, const char* sprite, engine::Vector2 at, engine::Vector2 size,
                       std::function<void()> click, const char* caption) {
    engine::Button* b = UIFactory::Button(name, cardRt, sprite, {0.5f, 0.5f}, at, size, std::move(click), caption, 38);
    // Sliced drawing stretches the middle of the sprite and keeps the pill's round ends in shape
    // at these different widths.
    if (auto* image = b->gameObject()->GetComponent<engine::UIImage>()) image->type = engine::UIImage::Type::Sliced;
    return b;
  };
  // The three buttons of this row are 150, 160 and 150 wide, which leaves 15 between neighbours.
  pill("MinusButton", "Button_Pill", {-170, 30}, {150, 96}, [screen] { screen->ButtonMinus_OnClick(); }, "-5");
  pill("AutoButton", "Button_Pill", {0, 30}, {160, 96}, [screen] { screen->ButtonAuto_OnClick(); }, "AUTO");
  pill("PlusButton", "Button_Pill", {170, 30}, {150, 96}, [screen] { screen->ButtonPlus_OnClick(); }, "+5");
  pill("TapAlongButton", "Button_Pill_Green", {0, -110}, {420, 104}, [screen] { screen->ButtonTapAlong_OnClick(); },
       "TAP ALONG");
  pill("TapButton", "Button_Pill", {0, -250}, {420, 130}, [screen] { screen->ButtonTap_OnClick(); }, "TAP");
  return screen;
}

}  // namespace tovo
