#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "data/BeatData.h"
#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/SongData.h"
#include "gameplay/GameCore.h"
#include "gameplay/GameplayScene.h"
#include "gameplay/PlaneManager.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

namespace gameplaytest {

using tovo::GameCore;
using tovo::GameState;
using tovo::MapState;
using tovo::UIManager;
using tovo::UIState;

// Starts step sequences for a test.
class Runner : public engine::Behaviour {};

// Collects log lines while it lives.
class LogLines {
 public:
  LogLines() {
    engine::Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() { engine::Log::SetSink({}); }
  bool Contains(std::string_view part) const {
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

// The gameplay part of the game scene as the game builds it, with the screen state's
// owner (whose own reactions are left out: only the game controller reacts here), a
// HUD that counts the score, the UI's pointer routing, three themes of picture-less
// sprites, and the song player on a mixer of its own driven by a null device on the
// virtual clock (60 frames a second).
class GameplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    GameCore::IsDebug = false;
    GameCore::rebornIndex = 0;
    engine::Random::InitState(7);
    device.Open(mixer);

    engine::Scene& scene = engine.scene();
    engine::GameObject* sm = scene.Create("SpriteManager");
    sm->SetActive(false);
    sprites = sm->AddComponent<tovo::SpriteManager>();
    std::vector<tovo::SpriteCatalogy> themes;
    for (int i = 0; i < 3; ++i) {
      themes.push_back({Named("background", i), Named("blog", i), Named("stroke", i), Named("effect", i)});
    }
    sprites->SetContent(std::move(themes), {});
    sm->SetActive(true);
    scene.Create("GameSetting")->AddComponent<tovo::GameSetting>();
    scene.Create("DataHelper")->AddComponent<tovo::DataHelper>();
    ui = scene.Create("UIManager")->AddComponent<UIManager>();
    UIManager::UIStateChanged.Unsubscribe(ui, &UIManager::UIManager_UIStateChanged);
    ui->SetEnabled(false);  // no start-up loading either: the tests move the screen state themselves
    hud = scene.Create("HUD")->AddComponent<tovo::UIGameMenu>();
    ui->uiGameMenu = hud;
    events = scene.Create("EventSystem")->AddComponent<engine::EventSystem>();

    tovo::GameplayScene::Options options;
    options.mixer = &mixer;
    options.autoplay = WithAutoplay();
    g = tovo::GameplayScene::Build(scene, tovo::GameplayScene::Art{}, options);
    core = g.gameCore;
    player = g.player;
    plane = g.plane;
    spectrum = g.spectrum;
    runner = scene.Create("Runner")->AddComponent<Runner>();
    Step();  // every Start: the controller subscribes on its first frame
  }

  void TearDown() override {
    GameCore::IsDebug = false;
    GameCore::rebornIndex = 0;
    engine::Log::SetSink({});
  }

  virtual bool WithAutoplay() const { return false; }

  static engine::SpritePtr Named(const std::string& kind, int theme) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = kind + std::to_string(theme);
    return s;
  }

  // One frame; the song plays on for the frame's time.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine.Tick();
      device.Advance(engine.time().unscaledDelta);
    }
  }
  void RunFor(double seconds) {
    const double end = engine.time().time + seconds;
    while (engine.time().time + 1e-9 < end) Step();
  }
  // Frames until `done` holds (or `limit` seconds pass); true when it held.
  bool RunUntil(const std::function<bool()>& done, double limit = 600) {
    const double end = engine.time().time + limit;
    while (!done()) {
      if (engine.time().time > end) return false;
      Step();
    }
    return true;
  }

  // A silent song of that length.
  void SetClip(double seconds) {
    spectrum->SetClip(engine::AudioClip::Create("song", std::llround(seconds * 1000), 1, 1000));
  }

  // A catalog song whose beats come every `gap` seconds for `count` beats.
  static std::shared_ptr<tovo::SongData> TickSong(const std::string& code, int count, double gap) {
    auto song = std::make_shared<tovo::SongData>();
    song->code = code;
    tovo::BeatData beat;
    beat.start = 1000;
    for (int i = 1; i <= count; ++i) beat.list.push_back(beat.start + std::llround(i * gap * 1000));
    song->beat = beat;
    return song;
  }

  // Runs InitGame to its end; returns what it reported (false also when it never did).
  bool Init(bool isFirstPlay, std::shared_ptr<tovo::SongData> song) {
    int result = -1;
    auto done = [&result](bool ok) { result = ok ? 1 : 0; };
    runner->StartCoroutine(GameCore::InitGame(isFirstPlay, std::move(song), done));
    RunUntil([&] { return result >= 0; }, 10);
    return result == 1;
  }

  // From the menu to a run waiting for its first touch, as game loading does.
  bool Arm(std::shared_ptr<tovo::SongData> song, double clipSeconds) {
    UIManager::SetCurrentSong(song);
    SetClip(clipSeconds);
    UIManager::SetState(UIState::LOADINGGAME);
    hud->SetScore(true);
    if (!Init(true, song)) return false;
    UIManager::SetState(UIState::PREPLAY);
    return true;
  }
  // A restart (or, with `reborn`, a continue) from the game-over screen.
  bool Replay(bool reborn) {
    UIManager::SetState(reborn ? UIState::REBORN : UIState::RESTART);
    if (!reborn) hud->SetScore(true);
    UIManager::SetState(UIState::LOADINGGAME);
    if (!Init(false, UIManager::CurrentSong())) return false;
    UIManager::SetState(UIState::PREPLAY);
    return true;
  }

  // A press on the touch panel, routed next frame as a finger's is.
  void Press(float x = 360, float y = 900) { Pointer(engine::PointerPhase::Down, x, y); }
  void Pointer(engine::PointerPhase phase, float x, float y) {
    engine::PointerEvent e;
    e.phase = phase;
    e.position = {x, y};
    engine::Input::PushPointer(e);
  }

  // A level laid by hand: tiles `gap` seconds and 9 units apart in the given lanes
  // (the first is the start tile, lane 2).
  void HandLevel(const std::vector<int>& lanes, float gap = 0.5f) {
    core->ResetToStartTile();
    auto& beats = core->allBeats;
    for (size_t i = 1; i < lanes.size(); ++i) {
      auto t = std::make_unique<MapState>();
      t->index = static_cast<int>(i);
      t->lane = lanes[i];
      t->pointX = static_cast<float>(lanes[i] - 2) * 2.75f;
      t->atTime = gap * static_cast<float>(i);
      t->pointZ = 9.0f * static_cast<float>(i);
      beats.push_back(std::move(t));
    }
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
      beats[i]->duration = beats[i + 1]->atTime - beats[i]->atTime;
      beats[i]->length = beats[i + 1]->pointZ - beats[i]->pointZ;
      beats[i]->height = 6.0f;
    }
    beats.back()->isEnd = true;
    core->lastState = beats.back().get();
  }
  // Arms a hand-laid level directly (no song to build from).
  void ArmHandLevel() {
    UIManager::SetCurrentSong(std::make_shared<tovo::SongData>());
    core->ResetGame(false);
    UIManager::SetState(UIState::PREPLAY);
  }

  engine::AudioMixer mixer{engine::NullAudioDevice::kRate};
  engine::NullAudioDevice device;
  engine::Engine engine;
  tovo::SpriteManager* sprites = nullptr;
  UIManager* ui = nullptr;
  tovo::UIGameMenu* hud = nullptr;
  engine::EventSystem* events = nullptr;
  tovo::GameplayScene g;
  GameCore* core = nullptr;
  tovo::PlayerManager* player = nullptr;
  tovo::PlaneManager* plane = nullptr;
  tovo::SpectrumHelper* spectrum = nullptr;
  Runner* runner = nullptr;
};

}  // namespace gameplaytest
