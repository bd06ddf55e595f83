// The gameplay part of the game scene with the in-game HUD, armed with a level and
// played by the autoplay finger: frames on the virtual clock, the song on the null
// device. Shared by the gameplay and render benchmarks, which draw it through the
// renderer they are given.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "data/BeatData.h"
#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/SongData.h"
#include "gameplay/GameCore.h"
#include "gameplay/GameplayScene.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/art/ArtBook.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldRenderer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UICanvas.h"
#include "ui/UIBase.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

namespace benchplay {

// A song of `seconds` whose beats come in runs of eight: 0.5 s, 0.35 s, 0.25 s apart.
inline std::shared_ptr<tovo::SongData> Song(double seconds) {
  auto song = std::make_shared<tovo::SongData>();
  song->code = "bench";
  tovo::BeatData beat;
  beat.start = 1000;
  int64_t t = beat.start;
  for (int i = 0; t < beat.start + std::llround(seconds * 1000); ++i) {
    t += (i / 8) % 3 == 0 ? 500 : (i / 8) % 3 == 1 ? 350 : 250;
    beat.list.push_back(t);
  }
  song->beat = beat;
  return song;
}

class Runner : public engine::Behaviour {};

// One whole frame of the game as the app draws it: the world, then the canvases.
inline void DrawFrame(engine::Renderer& r) {
  r.BeginFrame({0.02f, 0.01f, 0.07f, 1});
  engine::WorldRenderer::Render(r);
  engine::UICanvas::DrawAll(&r);
  r.EndFrame();
}

struct PlayScene {
  // What each engine frame draws: nothing (the caller draws), the world pass alone, or
  // the whole picture as the windowed game does.
  enum class Draw { Nothing, World, Whole };

  // `art` must have been built on `renderer`.
  PlayScene(engine::Renderer& renderer, const tovo::ArtBook& art, double songSeconds, Draw draw,
            bool keepBeatPhase = true)
      : renderer(renderer) {
    engine::Log::SetEcho(false);
    engine::Random::InitState(3);
    engine::Renderer::SetCurrent(&renderer);
    engine::PlayerPrefs::OpenInMemory();
    device.Open(mixer);
    engine::Scene& scene = engine.scene();
    engine::GameObject* sm = scene.Create("SpriteManager");
    sm->SetActive(false);
    auto* sprites = sm->AddComponent<tovo::SpriteManager>();
    std::vector<tovo::SpriteCatalogy> themes;
    for (const auto& t : art.themes()) themes.push_back({t.background, t.blog, t.stroke, t.effect});
    sprites->SetContent(std::move(themes), art.sprites());
    sm->SetActive(true);
    scene.Create("GameSetting")->AddComponent<tovo::GameSetting>();
    scene.Create("DataHelper")->AddComponent<tovo::DataHelper>();
    auto* ui = scene.Create("UIManager")->AddComponent<tovo::UIManager>();
    tovo::UIManager::UIStateChanged.Unsubscribe(ui, &tovo::UIManager::UIManager_UIStateChanged);
    ui->SetEnabled(false);
    engine::GameObject* canvasObject = scene.Create("Canvas");
    auto* rt = canvasObject->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({engine::UICanvas::kReferenceWidth, engine::UICanvas::kReferenceHeight});
    canvasObject->AddComponent<engine::UICanvas>();
    hud = tovo::UIGameMenu::Build(rt);
    ui->uiGameMenu = hud;
    scene.Create("EventSystem")->AddComponent<engine::EventSystem>();
    tovo::GameplayScene::Options options;
    options.mixer = &mixer;
    options.autoplay = true;
    g = tovo::GameplayScene::Build(engine, art, options);
    g.player->keepBeatPhase = keepBeatPhase;
    probe = scene.Create("Probe")->AddComponent<tovo::LandingProbe>();
    probe->player = g.player;
    auto* runner = scene.Create("Runner")->AddComponent<Runner>();
    if (draw == Draw::Whole) engine.SetRenderPhase([this] { DrawFrame(this->renderer); });
    if (draw == Draw::World) engine.SetRenderPhase([this] { engine::WorldRenderer::Render(this->renderer); });
    Frame();

    auto song = Song(songSeconds);
    tovo::UIManager::SetCurrentSong(song);
    g.spectrum->SetClip(engine::AudioClip::Create("song", std::llround((songSeconds + 1) * 1000), 1, 1000));
    tovo::UIManager::SetState(tovo::UIState::LOADINGGAME);
    bool ready = false;
    runner->StartCoroutine(tovo::GameCore::InitGame(true, song, [&ready](bool ok) { ready = ok; }));
    for (int i = 0; i < 600 && !ready; ++i) Frame();
    tovo::UIManager::SetState(tovo::UIState::PREPLAY);
    hud->Show();
    hud->SetScore(true);
  }
  ~PlayScene() {
    engine.scene().DestroyAll();
    engine::Renderer::SetCurrent(nullptr);
  }
  PlayScene(const PlayScene&) = delete;
  PlayScene& operator=(const PlayScene&) = delete;

  void Frame() {
    engine.Tick();
    device.Advance(engine.time().unscaledDelta);
  }
  // Back to the start of the level, for runs longer than it.
  void Restart() {
    tovo::UIManager::SetState(tovo::UIState::RESTART);
    tovo::UIManager::SetState(tovo::UIState::PREPLAY);
    hud->SetScore(true);
  }
  bool Playing() const { return tovo::GameCore::GameState() == tovo::GameState::Playing; }

  engine::Renderer& renderer;
  engine::AudioMixer mixer{engine::NullAudioDevice::kRate};
  engine::NullAudioDevice device;
  engine::Engine engine;
  tovo::GameplayScene g;
  tovo::UIGameMenu* hud = nullptr;
  tovo::LandingProbe* probe = nullptr;
};

}  // namespace benchplay
