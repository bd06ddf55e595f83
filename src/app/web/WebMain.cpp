// The game in a browser tab. The same scene as the desktop's, built once; the page then
// calls one frame per display refresh (emscripten_set_main_loop) instead of a loop of our
// own, since a page that never returns to the browser draws nothing. The profile lives in
// /data, which the page mounts on the browser's persistent storage before main runs.
#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppOptions.h"
#include "app/GameScene.h"
#include "app/RunDirector.h"
#include "app/WindowKeys.h"
#include "platform/web/WebProfileSync.h"
#include "analysis/BeatTracker.h"
#include "data/TempoScanner.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpriteManager.h"
#include "gameplay/art/ArtBook.h"
#include "native/PluginHelper.h"
#include "platform/ads/AdService.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/SdlAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/net/Network.h"
#include "platform/plugin/PluginHost.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"
#include "platform/sound/SoundBank.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/UICanvas.h"
#include "platform/web/WebHelpers.h"
#include "platform/web/WebPicker.h"
#include "ui/UIManager.h"

namespace tovo {
namespace {

// Everything the frame callback needs; it outlives main(), which returns to the browser.
struct WebGame {
  AppOptions options;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::Window> window;
  ArtBook art;
  std::unique_ptr<GameScene> scene;
  RunDirector* director = nullptr;
  engine::WebProfileSync profile;
  bool stopped = false;
  // Figures for the page: how long the last frames took to simulate and draw.
  double frameMsSum = 0;
  int frames = 0;
};

WebGame* game = nullptr;

EM_JS(void, tovo_page_ready, (), { if (Module.onGameReady) Module.onGameReady(); });
EM_JS(void, tovo_page_stopped, (int code), { if (Module.onGameStopped) Module.onGameStopped(code); });
EM_JS(void, tovo_page_frame_times, (double ms), { if (Module.onFrameTimes) Module.onFrameTimes(ms); });

void Stop(WebGame& g) {
  g.stopped = true;
  emscripten_cancel_main_loop();
  UIManager::SaveProgress();
  engine::PluginHost::Reset();
  engine::AdService::Reset();
  g.engine->scene().DestroyAll();
  engine::PlayerPrefs::Close();
  engine::Audio::Close();
  g.profile.Flush();
  engine::Log::Write("tovo stopped");
  engine::Log::CloseFile();
  std::fflush(stdout);
  tovo_page_stopped(g.director ? g.director->exitCode() : 0);
}

void Frame(void*) {
  WebGame& g = *game;
  if (g.stopped) return;
  const auto start = std::chrono::steady_clock::now();
  if (!g.window->PumpEvents()) {
    Stop(g);
    return;
  }
  g.engine->Tick();
  g.profile.AfterFrame();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  g.frameMsSum += took.count();
  if (++g.frames == 300) {
    tovo_page_frame_times(g.frameMsSum / g.frames);
    g.frames = 0;
    g.frameMsSum = 0;
  }
  if (g.director && g.director->finished()) Stop(g);
}

int Start(AppOptions options) {
  game = new WebGame();
  WebGame& g = *game;
  g.options = std::move(options);
  const AppOptions& o = g.options;
  // The page has a few workers for threads, not a core each; beyond them a thread cannot
  // start, so the work that splits itself over threads keeps to two.
  engine::AudioDecoder::SetThreads(2);
  BeatTracker::threadCount.store(2);
  TempoScanner::threadCount = 2;

  engine::DataFolder::Set(engine::DataFolder::Resolve(o.dataDir));
  const std::string logFile = (engine::DataFolder::Get() / "tovo.log").string();
  engine::Log::Rotate(logFile, 3);
  engine::Log::SetFileLimit(size_t{2} << 20);
  engine::Log::OpenFile(logFile);
  engine::Log::Write("tovo starting in the browser; data folder " + engine::DataFolder::PersistentDataPath());
  engine::DataFolder::RemoveLeftovers(
      {engine::DataFolder::DownloadFolder(), engine::DataFolder::Get() / engine::WebPicker::kMusicFolder});
  engine::PlayerPrefs::Open(engine::DataFolder::Get());
  g.profile.Watch(engine::DataFolder::Get());
  engine::Network::SetForcedOffline(o.offline);
  engine::Random::InitState(o.seed ? *o.seed
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  (void)engine::SoundBank::Shared();

  g.engine = std::make_unique<engine::Engine>(std::make_unique<engine::RealClock>());
  // --headless in the page only ends the game after its autoplay runs (the run director's
  // reading of it); the page still draws and plays in real time.
  engine::Window::Options wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.headless = false;
  g.window = std::make_unique<engine::Window>(wo);
  if (!g.window->ok()) {
    std::fprintf(stderr, "error: the page could not open a drawing surface\n");
    return 1;
  }
  engine::Renderer& renderer = *g.window->renderer();
  engine::Renderer::SetCurrent(&renderer);
  engine::Audio::Open(std::make_unique<engine::SdlAudioDevice>());

  engine::WebHelpers::Install();
  PluginHelper::SetNativeDisabled(o.noNative);
  engine::AdSettings ads;
  ads.disabled = o.noAds;
  engine::AdService::Configure(ads);
  engine::AdService::UseHouseAdverts();
  g.window->SetFileDropHandler([](std::string path) { engine::PluginHost::FileDropped(std::move(path)); });

  // No art cache: painting is as quick as reading it back from the page's storage.
  g.art.Build(renderer, std::filesystem::path());
  g.scene = std::make_unique<GameScene>(GameScene::Build(*g.engine, renderer, o, &g.art));
  g.director = RunDirector::Install(*g.engine, *g.scene, o);
  g.engine->scene().Create("WindowKeys")->AddComponent<WindowKeys>()->window = g.window.get();

  g.engine->SetRenderPhase([&renderer] {
    renderer.BeginFrame({0.02f, 0.01f, 0.07f, 1});
    engine::WorldRenderer::Render(renderer);
    engine::UICanvas::DrawAllCurrent();
    renderer.EndFrame();
  });
  tovo_page_ready();
  emscripten_set_main_loop_arg(Frame, nullptr, 0, 0);
  return 0;
}

}  // namespace
}  // namespace tovo

int main(int argc, char** argv) {
  std::string error;
  auto options = tovo::AppOptions::Parse(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "tovo: %s\n", error.c_str());
    return 2;
  }
  return tovo::Start(std::move(*options));
}
