#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "data/GameSetting.h"
#include "platform/audio/Audio.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIAudioOffset.h"

namespace menutest {
namespace {

using tovo::GameSetting;
using tovo::UIAudioOffset;

class AudioOffsetTest : public MenuFixture {
 protected:
  void SetUp() override {
    panel = UIAudioOffset::Build(root);
    engine.Tick();
    panel->Show();
  }
  // A frame, the null device playing the frame's time.
  void Frame() {
    engine.Tick();
    static_cast<engine::NullAudioDevice*>(engine::Audio::Device())->Advance(engine.time().unscaledDelta);
  }
  // Taps `late` seconds after each of the first `taps` clicks is heard.
  void TapAlong(double late, int taps) {
    panel->ButtonTapAlong_OnClick();
    const double start = engine.time().unscaledTime;
    int tapped = 0;
    while (panel->calibrating() && engine.time().unscaledTime - start < 10) {
      Frame();
      const double due = UIAudioOffset::kLead + tapped * UIAudioOffset::kClickGap + late;
      if (tapped < taps && engine.time().unscaledTime - start >= due) {
        panel->Tap();
        ++tapped;
      }
    }
  }

  UIAudioOffset* panel = nullptr;
};

TEST_F(AudioOffsetTest, TappingAlongSetsTheOffsetFromHowLateTheTapsCome) {
  EXPECT_EQ(GameSetting::AudioOffsetMs(), -1);
  TapAlong(0.12, UIAudioOffset::kClicks);
  EXPECT_FALSE(panel->calibrating());
  // A tap is seen at the start of the frame after it: up to a frame more.
  EXPECT_GE(GameSetting::AudioOffsetMs(), 115);
  EXPECT_LE(GameSetting::AudioOffsetMs(), 140);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("audioOffset", -1), GameSetting::AudioOffsetMs());
  EXPECT_EQ(GameSetting::OutputLatency(0.01), GameSetting::AudioOffsetMs() / 1000.0);
}

TEST_F(AudioOffsetTest, TooFewTapsOrTapsOffTheClicksLeaveItAsItWas) {
  TapAlong(0.12, UIAudioOffset::kMinTaps - 1);
  EXPECT_EQ(GameSetting::AudioOffsetMs(), -1);
  TapAlong(0.25, UIAudioOffset::kClicks);  // halfway between clicks: too far from either
  EXPECT_EQ(GameSetting::AudioOffsetMs(), -1);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("audioOffset"));
}

TEST_F(AudioOffsetTest, StepsByHandAndBackToTheDevicesOwn) {
  EXPECT_EQ(UIAudioOffset::ValueText(), "AUTO 0 ms");  // the null device has no latency
  panel->ButtonPlus_OnClick();
  panel->ButtonPlus_OnClick();
  EXPECT_EQ(GameSetting::AudioOffsetMs(), 10);
  EXPECT_EQ(panel->valueTxt->text(), "10 ms");
  panel->ButtonMinus_OnClick();
  panel->ButtonMinus_OnClick();
  panel->ButtonMinus_OnClick();
  EXPECT_EQ(GameSetting::AudioOffsetMs(), 0) << "never below nothing";
  GameSetting::SetAudioOffsetMs(10000);
  EXPECT_EQ(GameSetting::AudioOffsetMs(), GameSetting::kMaxAudioOffsetMs);
  panel->ButtonAuto_OnClick();
  EXPECT_EQ(GameSetting::AudioOffsetMs(), -1);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("audioOffset"));
  EXPECT_EQ(GameSetting::OutputLatency(0.0107), 0.0107);
}

}  // namespace
}  // namespace menutest
