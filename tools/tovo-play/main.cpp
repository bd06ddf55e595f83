// tovo-play FILE [--headless] [--autoplay] [--seconds N] [--screenshot OUT.png] [--shot-at S[,S...]]
//                [--debug] [-v]
//
// Plays one music file as a level, the way the game does once a song is chosen: the
// file is decoded, its tempo detected and stored, the level built and armed. In a
// window: click, tap or press Space to start, drag or hold the arrow keys (A, D) to
// steer, Escape to quit. Headless with --autoplay it plays itself on a virtual clock,
// prints the landings, score and result, and exits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "PlaySession.h"
#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/SongData.h"
#include "data/BeatTicks.h"
#include "analysis/BeatTracker.h"
#include "data/DataHelper.h"
#include "data/TempoScanner.h"
#include "gameplay/GameCore.h"
#include "gameplay/GameplayScene.h"
#include "gameplay/LandingProbe.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/art/ArtBook.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"

namespace {

struct Args {
  std::string file;
  bool headless = false, autoplay = false, debug = false, verbose = false;
  bool steadyTempo = false;  // the level from one tempo, not from the beats found
  double seconds = 0;  // 0: until the run is over (headless) or the window closes
  std::string screenshot;
  std::vector<double> shotsAt;  // seconds after the first touch
};

int Usage() {
  std::fprintf(stderr,
               "usage: tovo-play FILE [--headless] [--autoplay] [--seconds N] [--screenshot OUT.png]\n"
               "                 [--shot-at S[,S...]] [--steady-tempo] [--debug] [-v]\n");
  return 2;
}

bool Parse(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (s == "--headless") {
      a.headless = true;
    } else if (s == "--autoplay") {
      a.autoplay = true;
    } else if (s == "--debug") {
      a.debug = true;
    } else if (s == "--steady-tempo") {
      a.steadyTempo = true;
    } else if (s == "-v") {
      a.verbose = true;
    } else if (s == "--seconds") {
      const char* v = next();
      if (!v) return false;
      a.seconds = std::atof(v);
    } else if (s == "--screenshot") {
      const char* v = next();
      if (!v) return false;
      a.screenshot = v;
    } else if (s == "--shot-at") {
      const char* v = next();
      if (!v) return false;
      std::stringstream list(v);
      std::string item;
      while (std::getline(list, item, ',')) a.shotsAt.push_back(std::atof(item.c_str()));
    } else if (s == "--windowed") {
      next();  // read by the window
    } else if (!s.empty() && s[0] == '-') {
      return false;
    } else {
      a.file = s;
    }
  }
  if (!a.screenshot.empty() && a.shotsAt.empty()) a.shotsAt.push_back(4.0);
  return !a.file.empty();
}

// A song record for a file of the player's own: no beat data of its own; the beats found
// in it lay out the level, or its tempo does.
std::shared_ptr<tovo::SongData> SongFor(const std::filesystem::path& path) {
  auto song = std::make_shared<tovo::SongData>();
  std::string code;
  for (char c : path.stem().string()) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') code += c;
  }
  song->code = code.empty() ? "local" : code;
  song->name = path.stem().string();
  song->urlAudio = path.string();
  song->isLocal = true;
  return song;
}

std::string ShotPath(const std::string& base, size_t i, size_t count) {
  if (count <= 1) return base;
  std::filesystem::path p(base);
  return (p.parent_path() / fmt::format("{}-{}{}", p.stem().string(), i + 1, p.extension().string())).string();
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!Parse(argc, argv, a)) return Usage();
  engine::Log::SetEcho(a.verbose);

  engine::Window::Options wopts = engine::Window::ParseArguments(argc, argv);
  wopts.headless = a.headless;
  wopts.title = "Tovo — " + std::filesystem::path(a.file).filename().string();
  if (a.headless) {
    wopts.width = 720;
    wopts.height = 1280;
  }
  engine::Window window(wopts);
  if (!window.ok()) {
    std::fprintf(stderr, "tovo-play: no window could be opened\n");
    return 1;
  }
  engine::Renderer& renderer = *window.renderer();

  // Painted before the clock starts, so a window's first frame is not a long one.
  tovo::ArtBook art;
  art.Build(renderer);

  std::unique_ptr<engine::Clock> clock;
  if (a.headless) {
    clock = std::make_unique<engine::VirtualClock>(1.0 / 60.0);
  } else {
    clock = std::make_unique<engine::RealClock>();
  }
  engine::Engine engine(std::move(clock));
  engine::PlayerPrefs::OpenInMemory();

  // Headless runs hear the song on the virtual clock; a window plays it aloud.
  engine::NullAudioDevice* nullDevice = nullptr;
  if (!a.headless) {
    if (!engine::Audio::Open(std::make_unique<engine::SdlAudioDevice>())) {
      std::fprintf(stderr, "tovo-play: no sound card; playing silently\n");
    }
  }
  if (!engine::Audio::Device() || !engine::Audio::Device()->isOpen()) {
    auto device = std::make_unique<engine::NullAudioDevice>();
    nullDevice = device.get();
    engine::Audio::Open(std::move(device));
  }

  std::string why;
  auto clip = engine::AudioDecoder::DecodeFile(a.file, &why);
  if (!clip) {
    std::fprintf(stderr, "tovo-play: %s: cannot read audio: %s\n", a.file.c_str(), why.c_str());
    return 1;
  }

  engine::Scene& scene = engine.scene();
  {
    engine::GameObject* go = scene.Create("SpriteManager");
    go->SetActive(false);
    auto* sm = go->AddComponent<tovo::SpriteManager>();
    std::vector<tovo::SpriteCatalogy> themes;
    for (const auto& t : art.themes()) themes.push_back({t.background, t.blog, t.stroke, t.effect});
    sm->SetContent(std::move(themes), art.sprites());
    go->SetActive(true);
  }
  scene.Create("GameSetting")->AddComponent<tovo::GameSetting>();
  scene.Create("DataHelper")->AddComponent<tovo::DataHelper>();
  auto* ui = scene.Create("UIManager")->AddComponent<tovo::UIManager>();
  // This player runs its own small flow instead of the game's screens.
  tovo::UIManager::UIStateChanged.Unsubscribe(ui, &tovo::UIManager::UIManager_UIStateChanged);
  ui->SetEnabled(false);  // nor its start-up loading
  ui->uiGameMenu = scene.Create("HUD")->AddComponent<tovo::UIGameMenu>();
  scene.Create("EventSystem")->AddComponent<engine::EventSystem>();

  tovo::GameplayScene::Options options;
  options.autoplay = a.autoplay;
  tovo::GameplayScene gameplay = tovo::GameplayScene::Build(engine, art, options);
  tovo::GameCore::IsDebug = a.debug;

  auto* probe = scene.Create("LandingProbe")->AddComponent<tovo::LandingProbe>();
  probe->player = gameplay.player;
  auto* session = scene.Create("PlaySession")->AddComponent<tovo::PlaySession>();
  session->probe = probe;
  session->quitWhenOver = a.headless;
  session->song = SongFor(a.file);

  // What game loading does for a song without beat data: detect its tempo once, store it.
  int bpm = tovo::TempoScanner::AnalyzeBpm(clip);
  if (bpm < 1 || bpm > 200) bpm = 200;
  engine::PlayerPrefs::SetInt("BPM_" + session->song->code, bpm);
  engine::PlayerPrefs::Save();
  std::printf("song: %s, %.1f s, tempo %d\n", a.file.c_str(), clip->length(), bpm);
  // As the game plays an own song: on the beats found in it while they show a steady pulse.
  if (!a.steadyTempo) {
    const tovo::BeatTrack track = tovo::BeatTracker::Track(*clip);
    tovo::BeatData ticks = tovo::BeatTicks::FromSeconds(track.beats);
    if (track.confidence >= tovo::BeatTracker::kMinConfidence &&
        tovo::DataHelper::LongsToList(ticks.start, ticks.list).size() >= 2) {
      tovo::GameCore::instance->foundBeats = std::move(ticks);
      std::printf("beats: %zu found, %.1f bpm, confidence %.2f\n", track.beats.size(), track.bpm, track.confidence);
    } else {
      std::printf("beats: no steady pulse (confidence %.2f); the level follows the tempo\n", track.confidence);
    }
  }
  gameplay.spectrum->SetClip(clip);

  // The world, the score and a hint; headless frames are drawn only for screenshots.
  bool drawThisFrame = !a.headless;
  engine.SetRenderPhase([&] {
    if (!drawThisFrame) return;
    engine::Camera* cam = engine::Camera::main();
    renderer.BeginFrame(cam ? cam->backgroundColor : engine::Color{0.02f, 0.01f, 0.05f, 1});
    engine::WorldRenderer::Render(renderer);
    const engine::Color ink{1, 1, 1, 0.95f};
    renderer.DrawText(std::to_string(tovo::UIManager::GetScore()), 0, 60, 720, 140, 110, ink,
                      engine::TextAlign::Center, true);
    const tovo::GameState state = tovo::GameCore::GameState();
    if (state == tovo::GameState::Prepare) {
      renderer.DrawText("Tap, click or press Space", 0, 1060, 720, 80, 40, ink, engine::TextAlign::Center, true);
    } else if (state == tovo::GameState::GameOver) {
      renderer.DrawText(session->completed ? "Level complete!" : "Game over", 0, 560, 720, 120, 72, ink,
                        engine::TextAlign::Center, true);
    }
    renderer.EndFrame();
  });

  // The first frame runs every Start (the controller subscribes there), then the run begins.
  engine.Tick();
  session->Begin();

  size_t nextShot = 0;
  using Steady = std::chrono::steady_clock;
  auto frameDue = Steady::now();
  while (!engine.quitRequested()) {
    if (!a.headless) {
      if (!window.PumpEvents()) break;
      if (engine::Input::GetKeyDown(engine::Key::Escape)) break;
      if (engine::Input::GetKeyDown(engine::Key::F11)) window.ToggleFullscreen();
    }
    const double played = session->playStartedAt >= 0 ? engine.time().time - session->playStartedAt : -1;
    const bool shotDue = nextShot < a.shotsAt.size() && played >= a.shotsAt[nextShot];
    drawThisFrame = !a.headless || shotDue;
    engine.Tick();
    if (nullDevice) nullDevice->Advance(engine.time().unscaledDelta);
    if (shotDue) {
      const std::string path = ShotPath(a.screenshot, nextShot, a.shotsAt.size());
      if (renderer.SaveScreenshot(path)) std::printf("screenshot: %s at %.2f s\n", path.c_str(), played);
      std::fflush(stdout);
      ++nextShot;
    }
    if (a.seconds > 0 && engine.time().time >= a.seconds) {
      std::printf("stopped after %.1f s\n", a.seconds);
      std::fflush(stdout);
      break;
    }
    if (!a.headless) {
      // Software drawing has no vertical sync to wait for.
      frameDue += std::chrono::microseconds(16667);
      const auto now = Steady::now();
      if (frameDue > now) {
        std::this_thread::sleep_until(frameDue);
      } else {
        frameDue = now;
      }
    }
  }
  if (!session->over && !session->failed) {
    std::printf("landings: %zu\nscore: %d\ncompleted: false\n", probe->landings.size(), tovo::UIManager::GetScore());
  }
  std::fflush(stdout);
  const bool failed = session->failed;
  engine.scene().DestroyAll();
  engine::Audio::Close();
  engine::PlayerPrefs::Close();
  return failed ? 1 : 0;
}
