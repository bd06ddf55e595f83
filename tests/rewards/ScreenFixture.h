#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/DateTime.h"
#include "data/SongData.h"
#include "gameplay/SpriteManager.h"
#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/render/Sprite.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UICanvas.h"
#include "ui/UIManager.h"
#include "ui/UIToast.h"

namespace screentest {

// A local wall-clock time.
inline tovo::DateTime At(int year, int month, int day, int hour = 10, int minute = 0, int second = 0) {
  return tovo::DateTime::FromDate(year, month, day, hour, minute, second, 0, tovo::DateTimeKind::Local);
}
// The tests' "now": a Monday morning.
inline const tovo::DateTime kMonday = At(2024, 3, 4);

// Lines written to the game's log while a test runs.
class LogCapture {
 public:
  LogCapture() {
    engine::Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { engine::Log::SetSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  int Count(std::string_view line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line ? 1 : 0;
    return n;
  }
  bool Contains(std::string_view line) const { return Count(line) > 0; }
  std::vector<std::string> lines;
};

// A headless game for one screen: a 60-frames-per-second virtual clock, an in-memory
// store, scripted adverts, the screen flow holding only its state (no loading, no
// screen switching), a toast that can be read back, a sound player that counts its
// button sounds, named (empty) sprites, a canvas, and a clock pinned to a Monday morning.
class ScreenFixture : public ::testing::Test {
 protected:
  ScreenFixture() {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    tovo::DateTime::SetNowOverride(kMonday);
    engine::AdService::Reset();
    ads = std::make_shared<engine::ScriptedAdProvider>();
    engine::AdService::SetProvider(ads);

    manager = engine.scene().Create("UIManager")->AddComponent<tovo::UIManager>();
    // Only the state and the profile are wanted here, not the start-up loading or the
    // state machine's own reactions.
    manager->SetEnabled(false);
    tovo::UIManager::UIStateChanged.Unsubscribe(manager, &tovo::UIManager::UIManager_UIStateChanged);
    manager->state = tovo::UIState::IDLE;

    engine::GameObject* spritesGo = engine.scene().Create("SpriteManager");
    sprites = spritesGo->AddComponent<tovo::SpriteManager>();
    std::vector<engine::SpritePtr> named;
    for (const char* n : {"Star-yellow", "Star-black", "Blue", "Purple", "Coin", "video"}) {
      auto s = std::make_shared<engine::Sprite>();
      s->name = n;
      named.push_back(s);
    }
    sprites->SetContent({}, named);

    canvas = engine.scene().Create("Canvas")->AddComponent<engine::UICanvas>();
    root = canvas->rectTransform();

    engine::RectTransform* toastRt = engine::RectTransform::Create("Toast", root);
    auto* toastText = toastRt->gameObject()->AddComponent<engine::Text>();
    auto* toastGroup = toastRt->gameObject()->AddComponent<engine::CanvasGroup>();
    toast = toastRt->gameObject()->AddComponent<tovo::UIToast>();
    toast->rect = toastRt;
    toast->contentTxt = toastText;
    toast->canvas = toastGroup;

    engine::SoundPlayer::isSoundOn = nullptr;
    sound = engine.scene().Create("SoundPlayer")->AddComponent<engine::SoundPlayer>();
    sound->button.clip = engine::AudioClip::Create("button", 8000, 1, 8000);
  }

  ~ScreenFixture() override {
    engine.scene().DestroyAll();
    engine::AdService::Reset();
    tovo::DateTime::SetNowOverride(std::nullopt);
  }

  // Runs frames, handing the advert service its real time as the scene's driver does.
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
      engine.Tick();
      engine::AdService::Update(1.0 / 60.0);
    }
  }
  // Long enough for an advert's outcome to be handed out.
  void DeliverAdverts() { Run(2.1); }

  // Button sounds started and still playing.
  int ButtonSounds() const { return sound->button.simultaneousPlayCount; }

  std::shared_ptr<tovo::SongData> AddSong(const std::string& code, const std::string& name, tovo::UnlockType unlock,
                                          int star = 0) {
    auto song = std::make_shared<tovo::SongData>();
    song->code = code;
    song->name = name;
    song->unlockType = unlock;
    song->star = star;
    manager->userData.songList.push_back(song);
    return song;
  }

  tovo::UserData& User() { return manager->userData; }

  engine::Engine engine{std::make_unique<engine::VirtualClock>(1.0 / 60.0)};
  std::shared_ptr<engine::ScriptedAdProvider> ads;
  tovo::UIManager* manager = nullptr;
  tovo::SpriteManager* sprites = nullptr;
  engine::UICanvas* canvas = nullptr;
  engine::RectTransform* root = nullptr;
  tovo::UIToast* toast = nullptr;
  engine::SoundPlayer* sound = nullptr;
  LogCapture log;
};

}  // namespace screentest
