#include "app/GameApp.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/AllocationProbe.h"
#include "app/GameScene.h"
#include "app/InputTape.h"
#include "app/RunDirector.h"
#include "app/WindowKeys.h"
#include "data/BundledContent.h"
#include "data/DataHelper.h"
#include "gameplay/art/AppIconPainter.h"
#include "platform/engine/GameObject.h"
#include "native/PluginHelper.h"
#include "platform/ads/AdService.h"
#include "platform/audio/Audio.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/PacedAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FramePacer.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/QuitSignal.h"
#include "platform/engine/Random.h"
#include "platform/net/NetPacing.h"
#include "platform/net/Network.h"
#include "platform/plugin/DesktopHelpers.h"
#include "platform/plugin/PluginHost.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"
#include "platform/net/HttpRequest.h"
#include "platform/plugin/DesktopPicker.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/UICanvas.h"
#include "app/IdleRedraw.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/art/ArtCache.h"
#include "platform/sound/SoundBank.h"
#include "ui/UIGameOver.h"
#include "ui/UIManager.h"

namespace tovo {

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Desktops scale the window icon themselves; 64 pixels stays sharp in a title bar and a task switcher.
constexpr int kWindowIconSize = 64;

// The first thing on screen: the game's name over the first theme, while the scene is built.
void DrawSplash(engine::Renderer& r, const ArtBook& art) {
  r.BeginFrame({0.03f, 0.01f, 0.10f, 1});
  if (!art.themes().empty() && art.themes()[0].background) {
    r.DrawScreenSprite(art.themes()[0].background.get(), 0, 0, 720, 1280, engine::Color::White());
  }
  r.DrawText("TOVO", 0, 480, 720, 200, 150, {1, 1, 1, 1}, engine::TextAlign::Center, true);
  r.DrawText("hop to the beat", 0, 660, 720, 60, 40, {0.8f, 0.85f, 1, 1}, engine::TextAlign::Center, false);
  r.EndFrame();
}

}  // namespace

int GameApp::Run() {
  const AppOptions& o = options_;
  // With --timing, where the start goes: each stage's end, from the start of main.
  auto reached = [&o](const char* stage) {
    if (!o.timing) return;
    std::printf("timing: %s_ms=%.1f\n", stage,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - o.startedAt).count());
  };
  // Before SDL starts, which would otherwise take these signals for itself.
  engine::QuitSignal::Install();
  // The generated sounds take about as long as the art: they are made beside it.
  std::jthread sounds;
  try {
    sounds = std::jthread([] { (void)engine::SoundBank::Shared(); });
  } catch (const std::system_error&) {
    // No thread to be had: the scene makes them when it needs them.
  }
  // The art is painted (or read from its cache) while the window opens; only making it
  // into textures waits for the renderer.
  ArtBook art;
  const std::filesystem::path artFolder = ArtCache::DefaultFolder();
  const std::filesystem::path artFile = artFolder.empty() ? artFolder : artFolder / "painted-art.bin";
  std::jthread painter;
  try {
    painter = std::jthread([&art, artFile] { art.Paint(artFile); });
  } catch (const std::system_error&) {
    art.Paint(artFile);
  }
  engine::DataFolder::Set(engine::DataFolder::ResolveAll(o.dataDir));
  // The log of this launch and of the three before it, each of bounded size.
  const std::string logFile = (engine::DataFolder::State() / "tovo.log").string();
  engine::Log::Rotate(logFile, 3);
  engine::Log::SetFileLimit(size_t{8} << 20);
  engine::Log::OpenFile(logFile);
  engine::Log::Write("tovo starting; data folder " + engine::DataFolder::PersistentDataPath());
  if (engine::DataFolder::Cache() != engine::DataFolder::Get()) {
    engine::Log::Write("Cache folder " + engine::DataFolder::Cache().string() + "; log folder " +
                       engine::DataFolder::State().string());
  }
  engine::DataFolder::RemoveLeftovers(
      {engine::DataFolder::DownloadFolder(), engine::DataFolder::Get() / engine::DesktopPicker::kMusicFolder});
  engine::DataFolder::MoveCachedSongs();
  BundledContent::SetFolder(BundledContent::BesideBinary());
  engine::Log::Write(BundledContent::Folder().empty() ? std::string("No bundled songs beside the game")
                                                      : "Bundled songs in " + BundledContent::Folder().string());
  engine::HttpRequest::SetSpoolFolder(engine::DataFolder::DownloadFolder().string());
  engine::Network::SetForcedOffline(o.offline);
  // The catalog is asked for now, once the sweep of the download folder is over, so that
  // its answer comes while the store opens, the window opens and the profile is read; the
  // scene's loader takes the request over.
  DataHelper::RequestCatalogAhead(o.catalogUrl.empty() ? std::string(DataHelper::kDefaultDataUrl) : o.catalogUrl);
  struct CatalogAheadDropped {
    ~CatalogAheadDropped() { DataHelper::DropCatalogAhead(); }
  } catalogAheadDropped;
  engine::PlayerPrefs::Open(engine::DataFolder::Get());
  engine::Random::InitState(o.seed ? *o.seed
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

  const bool virtualTime = o.headless && !o.realtime;
  std::unique_ptr<engine::Clock> clock;
  if (virtualTime) {
    clock = std::make_unique<engine::VirtualClock>(kFrame);
  } else {
    clock = std::make_unique<engine::RealClock>();
  }
  engine::Engine engine(std::move(clock));

  reached("data_ready");
  engine::Window::Options wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.fullscreen = o.fullscreen;
  wo.headless = o.headless;
  engine::Window window(wo);
  if (!window.ok()) {
    std::fprintf(stderr, "error: no window could be opened (try --headless)\n");
    return 1;
  }
  if (!o.headless) window.SetIcon(tovo::AppIconPainter::Paint(kWindowIconSize));
  engine::Renderer& renderer = *window.renderer();
  engine::Renderer::SetCurrent(&renderer);
  reached("window_open");

  // A headless run on the virtual clock mixes exactly its frames' worth on the null
  // device; anything in real time plays on a device with a clock of its own.
  engine::NullAudioDevice* nullDevice = nullptr;
  if (o.audioClock > 0) {
    engine::Audio::Open(std::make_unique<engine::PacedAudioDevice>(o.audioClock));
  } else if (virtualTime) {
    auto device = std::make_unique<engine::NullAudioDevice>();
    nullDevice = device.get();
    engine::Audio::Open(std::move(device));
  } else {
    // A sound server can take a tenth of a second to answer (or to fail, before the
    // silent fallback): the first frames do not wait for it.
    engine::Audio::OpenInBackground(std::make_unique<engine::SdlAudioDevice>());
  }

  engine::DesktopHelpers::Install();
  PluginHelper::SetNativeDisabled(o.noNative);
  engine::AdSettings ads;
  ads.disabled = o.noAds;
  engine::AdService::Configure(ads);
  engine::AdService::UseHouseAdverts();
  window.SetFileDropHandler([](std::string path) { engine::PluginHost::FileDropped(std::move(path)); });
  engine::PluginHost::SetParentWindow(window.X11Id());

  if (painter.joinable()) painter.join();
  art.Upload(renderer);
  reached("art_ready");
  DrawSplash(renderer, art);
  reached("splash_shown");
  GameScene scene = GameScene::Build(engine, renderer, o, &art);
  if (sounds.joinable()) sounds.join();
  reached("scene_built");
  RunDirector* director = RunDirector::Install(engine, scene, o);
  engine.scene().Create("WindowKeys")->AddComponent<WindowKeys>()->window = &window;
  InputTape* tape = nullptr;
  if (!o.inputTape.empty()) {
    std::string error;
    if (auto steps = InputTape::Parse(o.inputTape, error)) {
      tape = engine.scene().Create("InputTape")->AddComponent<InputTape>();
      tape->steps = std::move(*steps);
      tape->screenshotDir = o.screenshotDir;
    } else {
      engine::Log::Write(error);
    }
  }

  // Headless runs draw only the frames someone looks at (screenshots), so a run costs
  // the game's own time; nothing the game decides depends on drawing. Counting the
  // allocations of drawn frames draws them all.
  const AllocationProbe probe;
  const bool drawAll = !o.headless || probe.active();
  bool drawn = false;
  // In a window a still screen is drawn a few times a second; a run, an animation or
  // the player's input is drawn every frame. Counting allocations draws every frame.
  IdleRedraw idle;
  uint64_t seenEvents = 0;
  UIGameOver* gameOver = scene.gameOver;
  auto moving = [&engine, &window, &seenEvents, gameOver] {
    const UIState state = UIManager::State();
    const bool input = window.eventCount() != seenEvents;
    seenEvents = window.eventCount();
    return state == UIState::PREPLAY || state == UIState::PLAY || input || engine.tweens().MovedLastUpdate() ||
           engine::RecyclingListView::AnyScrolledThisFrame() ||
           (gameOver && gameOver->IsOfferOpen() && !gameOver->IsCountdownPaused());
  };
  const bool everyFrame = probe.active();
  engine.SetRenderPhase([&renderer, director, tape, drawAll, everyFrame, &drawn, &idle, &engine, moving]() mutable {
    const bool wanted = (director && director->wantsFrame()) || (tape && tape->wantsFrame());
    if (!drawAll && !wanted) return;
    if (drawAll && !wanted && !everyFrame && !idle.ShouldDraw(engine.time().unscaledTime, moving())) return;
    if (director) director->FrameDrawn();
    if (tape) tape->FrameDrawn();
    renderer.BeginFrame({0.02f, 0.01f, 0.07f, 1});
    engine::WorldRenderer::Render(renderer);
    engine::UICanvas::DrawAllCurrent();
    renderer.EndFrame();
    drawn = true;
  });

  auto frameStart = std::chrono::steady_clock::now();
  // In a window, presenting normally waits for the display; where it does not, the pacer
  // keeps the loop to the target frame rate instead of spinning.
  engine::FramePacer pacer(window.RefreshRate());
  while (!engine.quitRequested()) {
    const auto loopStart = std::chrono::steady_clock::now();
    if (engine::QuitSignal::Raised()) {
      engine::Log::Format("Quitting on signal {}", engine::QuitSignal::Number());
      break;
    }
    if (!window.PumpEvents()) break;
    const bool playing = probe.active() && GameCore::GameState() == GameState::Playing;
    drawn = false;
    probe.FrameBegins(playing);
    engine.Tick();
    // A frame in which the run ends belongs to the game-over screen, not to play.
    probe.FrameEnds(playing && GameCore::GameState() == GameState::Playing, drawn);
    if (nullDevice) nullDevice->Advance(engine.time().unscaledDelta);
    if (virtualTime) {
      engine::NetPacing::PaceFrame(kFrame);
    } else if (o.headless) {
      frameStart += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
      std::this_thread::sleep_until(frameStart);
    } else if (!drawn) {
      // Nothing was presented, so nothing waited for the display: the frame keeps its period.
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - loopStart;
      const double wait = 1.0 / std::max(1, engine.targetFrameRate) - took.count();
      if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    } else {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - loopStart;
      const bool wasUnpaced = pacer.unpaced();
      const double wait = pacer.AfterFrame(took.count(), engine.targetFrameRate);
      if (pacer.unpaced() != wasUnpaced) {
        if (pacer.unpaced()) {
          engine::Log::Format("Frames come quicker than the display shows them; holding them to {} a second",
                              engine.targetFrameRate);
        } else {
          engine::Log::Write("Frames keep the display's pace again");
        }
      }
      if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (director && director->finished()) break;
  }

  int code = director ? director->exitCode() : 0;
  // Every way out comes through here: a closed window, a signal, a quit answer, the end
  // of a headless run.
  UIManager::SaveProgress();
  engine::PluginHost::Reset();
  engine::AdService::Reset();
  engine.scene().DestroyAll();
  engine::PlayerPrefs::Close();
  engine::Audio::Close();
  engine::Renderer::SetCurrent(nullptr);
  engine::Log::Write("tovo stopped");
  engine::Log::CloseFile();
  return code;
}

}  // namespace tovo
