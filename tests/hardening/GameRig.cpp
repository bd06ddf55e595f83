#include "GameRig.h"

#include <chrono>
#include <string>

#include "ClickTrack.h"
#include "app/RunDirector.h"
#include "data/DataHelper.h"
#include "gameplay/art/ArtBook.h"
#include "native/PluginHelper.h"
#include "platform/ads/AdService.h"
#include "platform/audio/Audio.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/net/NetPacing.h"
#include "platform/net/Network.h"
#include "platform/plugin/PluginHost.h"
#include "platform/render/NullRenderer.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"

namespace hardening {

namespace {

constexpr int kShortBpm = 120;
constexpr int kShortBeats = 8;

engine::NullRenderer& SharedRenderer() {
  static engine::NullRenderer renderer;
  return renderer;
}

// Painting takes seconds in a sanitised build; every launch in the process shares one set.
const tovo::ArtBook& SharedArt() {
  static const tovo::ArtBook art = [] {
    tovo::ArtBook book;
    book.Build(SharedRenderer());
    return book;
  }();
  return art;
}

}  // namespace

GameRig::GameRig() {
  engine::Log::SetEcho(false);
  // The sink holds this rig's address, so it must be replaced before the rig goes. Lines gather in
  // log_ across launches; Shutdown does not clear them.
  engine::Log::SetSink([this](std::string_view line) { log_.emplace_back(line); });
  (void)SharedArt();
}

GameRig::~GameRig() {
  // Runs while the sink is still set, so lines logged during the teardown also reach log_.
  Shutdown();
  engine::Network::SetForcedOffline(false);
  engine::Log::SetSink({});
  engine::Log::SetEcho(true);
}

void GameRig::Launch(const std::filesystem::path& dataDir, tovo::AppOptions options) {
  // A second launch without a Shutdown between is ignored, its folder and options included.
  if (engine_) return;
  options.headless = true;
  options.noNative = true;
  options.dataDir = dataDir.string();
  engine::DataFolder::Set(dataDir);
  engine::PlayerPrefs::Open(dataDir);
  engine::Network::SetForcedOffline(options.offline);
  // As the game does: the catalog is asked for before the scene, which takes the request over.
  tovo::DataHelper::RequestCatalogAhead(options.catalogUrl.empty() ? std::string(tovo::DataHelper::kDefaultDataUrl)
                                                                   : options.catalogUrl);
  // Without a seed the generator starts from 1, so runs repeat.
  engine::Random::InitState(options.seed.value_or(1));

  engine_ = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>(kFrame));
  engine::Renderer::SetCurrent(&SharedRenderer());
  auto device = std::make_unique<engine::NullAudioDevice>();
  // The raw pointer is taken before ownership moves to Audio; Tick needs it to advance the device.
  device_ = device.get();
  engine::Audio::Open(std::move(device));

  engine::PluginHost::Reset();
  tovo::PluginHelper::SetNativeDisabled(true);
  engine::AdService::Reset();
  engine::AdSettings ads;
  ads.disabled = options.noAds;
  engine::AdService::Configure(ads);
  engine::AdService::UseHouseAdverts();

  // Build takes a non-const pointer, so it gets a local copy rather than the set shared by later
  // launches.
  tovo::ArtBook art = SharedArt();
  scene_ = std::make_unique<tovo::GameScene>(tovo::GameScene::Build(*engine_, SharedRenderer(), options, &art));
  director_ = tovo::RunDirector::Install(*engine_, *scene_, options);
}

void GameRig::Shutdown() {
  if (!engine_) return;
  tovo::DataHelper::DropCatalogAhead();
  engine::PluginHost::Reset();
  engine::AdService::Reset();
  // Objects are destroyed while the engine, scene and renderer still exist. After that the
  // borrowed pointers are cleared, and scene_ goes before the engine it was built on.
  engine_->scene().DestroyAll();
  engine::PlayerPrefs::Close();
  engine::Audio::Close();
  device_ = nullptr;
  director_ = nullptr;
  engine::Renderer::SetCurrent(nullptr);
  scene_.reset();
  engine_.reset();
  tovo::PluginHelper::SetNativeDisabled(false);
  engine::PluginHost::Reset();
}

void GameRig::Tick() {
  const auto start = std::chrono::steady_clock::now();
  engine_->Tick();
  // Driven by the unscaled delta, so the audio device moves on even if game time is slowed or
  // stopped.
  if (device_) device_->Advance(engine_->time().unscaledDelta);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  longestFrameMs_ = std::max(longestFrameMs_, ms);
  // Outside the measured frame: holds virtual time to real time while a request is out.
  engine::NetPacing::PaceFrame(kFrame);
}

bool GameRig::RunUntil(const std::function<bool()>& done, double maxGameSeconds) {
  const double end = Now() + maxGameSeconds;
  while (!done()) {
    // The condition is asked again at the limit or on a quit request, so it may run twice without
    // a Tick between and should have no side effects. The limit is in virtual time: 2 seconds is
    // about 120 ticks.
    if (Now() >= end || engine_->quitRequested()) return done();
    Tick();
  }
  return true;
}

bool GameRig::RunUntilState(tovo::UIState s, double maxGameSeconds) {
  return RunUntil([s] { return tovo::UIManager::State() == s; }, maxGameSeconds);
}

// Reads 0 before a launch and after Shutdown.
double GameRig::Now() const { return engine_ ? engine_->time().unscaledTime : 0.0; }

bool GameRig::Play(std::string_view code) {
  for (const auto& song : tovo::UIManager::GetUserData().songList) {
    // Needs a launched rig, as a matching song dereferences scene_. Null entries are skipped, and
    // the click carries the song's id, not its position in the list.
    if (song && song->code == code && scene_->mainMenu) {
      scene_->mainMenu->CellButtonPlayClicked(song->id);
      return true;
    }
  }
  return false;
}

bool GameRig::Logged(std::string_view line) const {
  for (const auto& l : log_) {
    if (l == line) return true;
  }
  return false;
}

bool GameRig::LoggedStart(std::string_view prefix) const {
  for (const auto& l : log_) {
    if (l.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string GameRig::LastLines(size_t n) const {
  std::string out;
  // Starts at zero when the log is shorter than n; with 10 lines and n = 3 it starts at index 7.
  // Each line is cut to 200 characters to keep failure messages readable.
  for (size_t i = log_.size() > n ? log_.size() - n : 0; i < log_.size(); ++i) out += "  " + log_[i].substr(0, 200) + "\n";
  return out;
}

const std::string& GameRig::ShortSong() {
  static const std::string wav = ClickTrack::Wav(kShortBpm, kShortBeats);
  return wav;
}

tovo::GameData GameRig::ShortCatalog(const std::string& baseUrl, const std::vector<std::string>& codes) {
  tovo::GameData catalog;
  int id = 1;
  for (const auto& code : codes) {
    auto song = std::make_shared<tovo::SongData>();
    song->id = id++;
    song->code = code;
    song->name = code;
    song->urlAudio = baseUrl + "/audio/" + code;
    song->updateTime = "2026-01-01T00:00:00Z";
    tovo::BeatData beat;
    beat.start = 1000;
    // Times are in milliseconds and use the same constants as ShortSong, so beats and audio share
    // a tempo. At 120 BPM the step is 60000 / 120 = 500; the inclusive bound gives nine entries,
    // 1000, 1500 and so on up to 5000.
    for (int k = 0; k <= kShortBeats; ++k) beat.list.push_back(1000 + k * 60000 / kShortBpm);
    song->beat = beat;
    catalog.tracks.push_back(song);
  }
  return catalog;
}

}  // namespace hardening
