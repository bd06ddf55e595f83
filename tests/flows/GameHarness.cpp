/*
 * Runs the game inside a test process and lets a test drive and observe it. The constructor
 * prepares what outlives a launch: the data folder, the content server and the log sink. Launch
 * then sets up the process-wide engine services before it builds the scene on them, and Shutdown
 * takes them down again. Game time moves only through Tick, so every wait, tap and key press ends
 * up there, and each frame is recorded after the engine has finished it. Most calls that tick or
 * touch the scene need a launch first, while the log and the toasts carry over from one launch to
 * the next.
 */
#include "GameHarness.h"

#include <sqlite3.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "FlowContent.h"
#include "app/RunDirector.h"
#include "gameplay/AutoplayDriver.h"
#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/art/ArtBook.h"
#include "native/PluginHelper.h"
#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/audio/Audio.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/net/NetPacing.h"
#include "platform/net/Network.h"
#include "platform/plugin/PluginHost.h"
#include "platform/render/NullRenderer.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/UIBase.h"
#include "ui/UIGameOver.h"
#include "ui/UILoading.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIRateUs.h"
#include "ui/UISongView.h"
#include "ui/UIToast.h"

namespace flows {

namespace fs = std::filesystem;
using tovo::UIManager;
using tovo::UIState;

namespace {

// One renderer for the whole process: the shared art is built against it and every scene gets the
// same one, so it has to outlive each harness.
engine::NullRenderer& SharedRenderer() {
  static engine::NullRenderer renderer;
  return renderer;
}

// Painting takes seconds in a sanitised build; every launch of the process shares one set.
const tovo::ArtBook& SharedArt() {
  // Built on first use. The harness constructor forces that, so the painting is done before a
  // launch starts counting game time.
  static const tovo::ArtBook art = [] {
    tovo::ArtBook book;
    book.Build(SharedRenderer());
    return book;
  }();
  return art;
}

// The process id, a counter and the test's name keep folders apart: the first harness of process
// 4120 in test Suite.Case gets tovo-flow-4120-0-Suite.Case. Two harnesses in one test differ by
// the counter.
fs::path FreshFolder() {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "flow";
  // Names of parameterised tests contain slashes, which would otherwise split the folder name into
  // nested directories.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  fs::path dir = fs::temp_directory_path() /
                 ("tovo-flow-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
  std::error_code ec;
  // A folder left by an earlier process with the same id would bring its old profile along, so it
  // is emptied first.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir;
}

// Depth-first search in child order, where the first match wins. An inactive object hides its
// whole subtree, so a button that is not showing is not found. An object with the right name but
// no Button does not end the search; its children are still visited.
void CollectButtons(engine::Transform* t, std::string_view name, engine::Button*& found) {
  if (found || !t) return;
  engine::GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  if (go->name() == name) {
    if (auto* b = go->GetComponent<engine::Button>()) {
      found = b;
      return;
    }
  }
  for (int i = 0; i < t->childCount(); ++i) CollectButtons(t->GetChild(i), name, found);
}

}  // namespace

GameHarness::GameHarness() : GameHarness(Options{}) {}

GameHarness::GameHarness(Options options)
    : options_(options), folder_(FreshFolder()), server_(std::make_unique<testsupport::LoopbackServer>()) {
  engine::Log::SetEcho(false);
  // The sink captures this harness, so the destructor has to remove it before the vectors go away.
  // Lines written while no engine exists are stamped 0.
  engine::Log::SetSink([this](std::string_view line) {
    log_.emplace_back(line);
    // Pushed together with the line, so that an index into log_ is valid in logTimes_ too;
    // LoggedAt depends on that.
    logTimes_.push_back(Now());
    // The prefix is seven characters long, so "Toast: Hello" is kept as "Hello".
    if (line.rfind("Toast: ", 0) == 0) toasts_.emplace_back(line.substr(7));
  });
  catalogUrl_ = server_->url("/dravel.json");
  ServeCatalog(FlowContent::Catalog(BaseUrl()));
  (void)SharedArt();
}

// The game quits while its server still answers. After that the process-wide switches go back to
// their defaults, so the next test does not inherit the offline state or a sink pointing at a dead
// harness.
GameHarness::~GameHarness() {
  Shutdown();
  server_->stop();
  engine::Network::SetForcedOffline(false);
  engine::Log::SetSink({});
  engine::Log::SetEcho(true);
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

std::string GameHarness::BaseUrl() const { return server_->url(""); }

void GameHarness::ServeCatalog(const tovo::GameData& catalog) {
  server_->SetFile("/dravel.json", catalog.ToJson(), "application/json");
  const std::string base = BaseUrl();
  for (const auto& song : catalog.tracks) {
    // Only the audio folder: other paths may be the server's own routes (/stall, /status/...).
    if (song && song->urlAudio.rfind(base + "/audio/", 0) == 0) {
      // Cutting off the base leaves the server path, for example "/audio/alpha-beat.wav". Every
      // song is given the same click track.
      server_->SetFile(song->urlAudio.substr(base.size()), FlowContent::Audio(), "audio/wav");
    }
  }
}

std::string GameHarness::RefusedUrl(const std::string& path) {
  // A port just given up by a server of our own: loopback refuses it at once.
  testsupport::LoopbackServer gone;
  gone.stop();
  return gone.url(path);
}

// Takes effect at once on a running game, and is remembered because Launch applies it again to the
// network and to the app options.
void GameHarness::SetOffline(bool offline) {
  offline_ = offline;
  engine::Network::SetForcedOffline(offline);
}

// Does nothing when the game already runs. The store, random stream, clock, audio and adverts are
// all in place before the scene is built, since building it may already use them.
void GameHarness::Launch() {
  if (engine_) return;
  // State changes and loading texts belong to one launch and start empty; log lines and toasts are
  // kept across a relaunch.
  changes_.clear();
  loadingTexts_.clear();
  engine::DataFolder::Set(folder_);
  engine::PlayerPrefs::Open(folder_);
  engine::Network::SetForcedOffline(offline_);
  // Seeded again at each launch, so a relaunch starts from the same point of the random stream.
  engine::Random::InitState(options_.seed);

  engine_ = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>(kFrame));
  engine::Renderer::SetCurrent(&SharedRenderer());
  auto device = std::make_unique<engine::NullAudioDevice>();
  // Audio takes ownership of the device; this plain pointer is kept only so that Tick can advance
  // it, and Shutdown clears it once Audio is closed.
  device_ = device.get();
  engine::Audio::Open(std::move(device));

  engine::PluginHost::Reset();
  tovo::PluginHelper::SetNativeDisabled(true);
  engine::AdService::Reset();
  engine::AdService::Configure(engine::AdSettings{});
  // A new provider for each launch: a pointer taken from ads() before a relaunch still refers to
  // the old one.
  ads_ = std::make_shared<engine::ScriptedAdProvider>();
  engine::AdService::SetProvider(ads_);

  tovo::AppOptions app;
  app.headless = true;
  app.autoplay = options_.autoplay;
  app.catalogUrl = catalogUrl_;
  app.offline = offline_;
  app.noNative = true;
  app.width = 720;
  app.height = 1280;
  // Build receives a pointer it may write through, so it gets a copy and the shared set stays as
  // painted.
  tovo::ArtBook art = SharedArt();
  scene_ = std::make_unique<tovo::GameScene>(tovo::GameScene::Build(*engine_, SharedRenderer(), app, &art));
  // Set before the first frame runs, so the prompt cannot act on its own chances first.
  if (tovo::UIRateUs::instance) {
    tovo::UIRateUs::instance->appearRateAtStart = options_.rateChanceAtStart;
    tovo::UIRateUs::instance->appearRateAtIdle = options_.rateChanceAtIdle;
  }
  // Subscribed after the build, so changes made while the scene is being built are not recorded.
  // The last argument is the tag by which Shutdown unsubscribes.
  UIManager::UIStateChanged.Subscribe([this](UIState s, UIState o) { changes_.push_back({s, o, Now()}); }, this);
}

tovo::RunDirector* GameHarness::InstallDirector(std::string song, int runs) {
  tovo::AppOptions app;
  app.headless = true;
  app.autoplay = options_.autoplay;
  app.song = std::move(song);
  app.runs = runs;
  return tovo::RunDirector::Install(*engine_, *scene_, app);
}

// Only headless is forced here; autoplay and the rest come from the caller's options, not from the
// harness's own.
tovo::RunDirector* GameHarness::InstallDirector(tovo::AppOptions options) {
  options.headless = true;
  return tovo::RunDirector::Install(*engine_, *scene_, options);
}

// Safe to call twice, as the destructor does after an explicit Shutdown.
void GameHarness::Shutdown() {
  if (!engine_) return;
  // A hook usually holds pointers into the scene, such as the player, so it is dropped with the
  // scene and must be set again after a relaunch.
  frameHook_ = nullptr;
  UIManager::UIStateChanged.UnsubscribeAll(this);
  engine::PluginHost::Reset();
  engine::AdService::Reset();
  // The objects go while the store, audio and renderer are still open, so what they write or
  // release on the way out still has somewhere to go.
  engine_->scene().DestroyAll();
  engine::PlayerPrefs::Close();
  engine::Audio::Close();
  device_ = nullptr;
  engine::Renderer::SetCurrent(nullptr);
  scene_.reset();
  engine_.reset();
  tovo::PluginHelper::SetNativeDisabled(false);
  engine::PluginHost::Reset();
}

void GameHarness::Relaunch() {
  Shutdown();
  Launch();
}

// Restarts from zero with each launch, so times from different launches cannot be compared.
double GameHarness::Now() const { return engine_ ? engine_->time().unscaledTime : 0.0; }

// The engine moves first, so the audio device advances by this very frame's delta. The hook runs
// last and sees the completed frame.
void GameHarness::Tick() {
  engine_->Tick();
  if (device_) device_->Advance(engine_->time().unscaledDelta);
  if (pacing_) engine::NetPacing::PaceFrame(kFrame);
  Record();
  if (frameHook_) frameHook_();
}

void GameHarness::Record() {
  const std::string content = LoadingContent();
  const std::string sub = LoadingSub();
  // An entry is added only when either line differs from the last one; the first frame of a launch
  // always adds one, even if both are empty.
  if (loadingTexts_.empty() || loadingTexts_.back().content != content || loadingTexts_.back().sub != sub) {
    loadingTexts_.push_back({content, sub, Now()});
  }
}

// The condition is tested before the first tick, so one that already holds costs no frame. A quit
// request ends the wait early, which also cuts RunFor short. With a limit of 0.5 the loop runs
// about 30 frames.
bool GameHarness::RunUntil(const std::function<bool()>& done, double maxGameSeconds) {
  const double end = Now() + maxGameSeconds;
  while (!done()) {
    if (Now() >= end || engine_->quitRequested()) return done();
    Tick();
  }
  return true;
}

bool GameHarness::AwaitWithoutFrames(const std::function<bool()>& done, double maxRealSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Matches any part of a line and counts a line once however often the text occurs in it; Logged
// and LoggedAt want the whole line.
int GameHarness::LogCount(std::string_view line) const {
  int n = 0;
  for (const std::string& l : log_) n += l.find(line) != std::string::npos ? 1 : 0;
  return n;
}

void GameHarness::RunFor(double gameSeconds) {
  RunUntil([] { return false; }, gameSeconds);
}

bool GameHarness::RunUntilState(UIState s, double maxGameSeconds) {
  return RunUntil([s] { return UIManager::State() == s; }, maxGameSeconds);
}

// True means the touch was delivered, not that the button reacted. The centre is measured once, so
// a button still sliding may have moved by the release.
bool GameHarness::Tap(engine::Button* button) {
  if (!button) return false;
  const engine::Vector2 at = button->rectTransform()->GetScreenRect().center();
  engine::PointerEvent e;
  e.phase = engine::PointerPhase::Down;
  e.position = at;
  engine::Input::PushPointer(e);
  // The frame between press and release lets the game see them as two separate events in order.
  Tick();
  e.phase = engine::PointerPhase::Up;
  engine::Input::PushPointer(e);
  Tick();
  return true;
}

engine::Button* GameHarness::FindButton(engine::GameObject* root, std::string_view name) {
  engine::Button* found = nullptr;
  if (root) CollectButtons(root->transform(), name, found);
  return found;
}

void GameHarness::TapScreen() {
  engine::PointerEvent e;
  e.phase = engine::PointerPhase::Down;
  // Halfway across the 720 by 1280 screen that Launch sets up.
  e.position = {360, 1000};
  engine::Input::PushPointer(e);
  Tick();
  e.phase = engine::PointerPhase::Up;
  engine::Input::PushPointer(e);
  Tick();
}

bool GameHarness::StartRun() {
  // The loading panel takes every touch until it is gone.
  if (!RunUntil([this] { return !LoadingVisible(); }, 2.0)) return false;
  TapScreen();
  // Checked right after the two frames of the tap, with no further wait: a run that started any
  // later would count as not started.
  return State() == UIState::PLAY;
}

void GameHarness::PressKey(engine::Key key) {
  engine::Input::SetKey(key, true);
  Tick();
  engine::Input::SetKey(key, false);
  Tick();
}

std::shared_ptr<tovo::SongData> GameHarness::Song(std::string_view code) const {
  for (const auto& s : UIManager::GetUserData().songList) {
    if (s && s->code == code) return s;
  }
  return nullptr;
}

std::vector<std::string> GameHarness::ListCodes() const {
  std::vector<std::string> codes;
  // A null entry keeps its place in the list, so positions still match the profile's.
  for (const auto& s : UIManager::GetUserData().songList) codes.push_back(s ? s->code : "<null>");
  return codes;
}

tovo::UISongView* GameHarness::SongCell(std::string_view code) {
  tovo::UIMainMenu* menu = scene_->mainMenu;
  if (!menu || !menu->scroller) return nullptr;
  int row = -1;
  for (size_t i = 0; i < menu->data.size(); ++i) {
    // The loop does not stop at a match, so if a code appears twice the later row is used.
    if (menu->data[i] && menu->data[i]->code == code) row = static_cast<int>(i);
  }
  if (row < 0) return nullptr;
  // Row 0 of the list view is the header; the songs follow.
  menu->scroller->ScrollToIndex(row + 1, 0.0f);
  // Two frames for the list to settle after the scroll before its cell is asked for.
  Tick();
  Tick();
  return dynamic_cast<tovo::UISongView*>(menu->scroller->GetCellViewAtDataIndex(row + 1));
}

bool GameHarness::TapPlay(std::string_view code) {
  // The loading panel takes every touch until it has slid away.
  RunUntil([this] { return !LoadingVisible(); }, 2.0);
  tovo::UISongView* cell = SongCell(code);
  if (!cell) return false;
  return Tap(FindButton(cell->gameObject(), "PlayButton"));
}

engine::Button* GameHarness::GameOverButton(std::string_view buttonName) const {
  return scene_->gameOver ? FindButton(scene_->gameOver->gameObject(), buttonName) : nullptr;
}

// Two waits in a row: up to maxGameSeconds for the button to become active, then up to two more
// for the slide.
bool GameHarness::TapGameOver(std::string_view buttonName, double maxGameSeconds) {
  if (!scene_->gameOver) return false;
  // The results panel's buttons show once the continue offer is over.
  engine::Button* button = nullptr;
  if (!RunUntil([&] { return (button = GameOverButton(buttonName)) != nullptr; }, maxGameSeconds)) return false;
  // The screen slides in from above; wait until the button rests where it will be tapped.
  const tovo::UIBase* base = scene_->gameOver->uiBase;
  // The panel's offset falls to 0 as it arrives, with a small tolerance for rounding. A screen
  // without a base or rect counts as arrived.
  RunUntil([base] { return !base || !base->rect || base->rect->anchoredPosition().y <= 0.001f; }, 2.0);
  return Tap(button);
}

int GameHarness::ClaimDailyReward(double maxGameSeconds) {
  engine::Button* claim = nullptr;
  // Looks the panel up again each frame, because it does not exist until the reward opens. It is
  // ready only when the button is active and the panel has finished sliding in.
  auto up = [this, &claim] {
    engine::GameObject* panel = engine_->scene().Find("UIDailyReward");
    const tovo::UIBase* base = panel ? panel->GetComponent<tovo::UIBase>() : nullptr;
    claim = panel ? FindButton(panel, "ClaimButton") : nullptr;
    return claim && base && base->rect && base->rect->anchoredPosition().y <= 0.001f;
  };
  // When no reward is offered the whole limit passes in game time before 0 is returned.
  if (!RunUntil(up, maxGameSeconds)) return 0;
  const int before = UIManager::GetUserData().money;
  Tap(claim);
  RunUntil([this] { return engine_->scene().Find("UIDailyReward") == nullptr; }, 3.0);
  // The payment is measured as the difference in money: 100 before and 150 after returns 50. It is
  // read only after the panel has gone or three seconds have passed.
  return UIManager::GetUserData().money - before;
}

bool GameHarness::PlaySong(std::string_view code, double maxGameSeconds) {
  if (!TapPlay(code)) return false;
  return RunUntilState(UIState::PREPLAY, maxGameSeconds);
}

tovo::PlayerManager* GameHarness::player() const { return tovo::GameCore::Player(); }

void GameHarness::SetSteering(bool on) {
  if (tovo::AutoplayDriver* driver = autoplay()) driver->SetEnabled(on);
}

// Steering stays off afterwards, so a test that plays on in the same launch has to switch it on
// again.
bool GameHarness::Fall(double maxGameSeconds) {
  SetSteering(false);
  return RunUntilState(UIState::GAMEOVER, maxGameSeconds);
}

// Searched for on each call, so no pointer survives a relaunch. Null without a launch, a touch
// panel or a driver on it, in which case SetSteering does nothing.
tovo::AutoplayDriver* GameHarness::autoplay() const {
  if (!engine_) return nullptr;
  engine::GameObject* panel = engine_->scene().Find("TouchPanel");
  return panel ? panel->GetComponent<tovo::AutoplayDriver>() : nullptr;
}

UIState GameHarness::State() const { return UIManager::State(); }

std::optional<double> GameHarness::TimeOf(UIState s, std::optional<UIState> from, double since) const {
  for (const auto& c : changes_) {
    // Changes are stored in time order, so the first match is the earliest. With arrivals in IDLE
    // at 0.5 and 20, a `since` of 1 gives 20.
    if (c.state == s && (!from || c.previous == *from) && c.time >= since) return c.time;
  }
  return std::nullopt;
}

std::string GameHarness::LoadingContent() const {
  const tovo::UILoading* l = UIManager::instance ? UIManager::instance->uiLoading : nullptr;
  return l && l->contentTxt ? l->contentTxt->text() : std::string();
}

std::string GameHarness::LoadingSub() const {
  const tovo::UILoading* l = UIManager::instance ? UIManager::instance->uiLoading : nullptr;
  return l && l->subTxt ? l->subTxt->text() : std::string();
}

bool GameHarness::LoadingVisible() const {
  const tovo::UILoading* l = UIManager::instance ? UIManager::instance->uiLoading : nullptr;
  return l && l->gameObject()->activeInHierarchy();
}

std::string GameHarness::Toast() const { return tovo::UIToast::Current(); }

bool GameHarness::Logged(std::string_view line) const {
  for (const auto& l : log_) {
    if (l == line) return true;
  }
  return false;
}

std::optional<double> GameHarness::LoggedAt(std::string_view line) const {
  // The log spans launches while the clock restarts, so after a relaunch this may still find a
  // line from an earlier one.
  for (size_t i = 0; i < log_.size(); ++i) {
    if (log_[i] == line) return logTimes_[i];
  }
  return std::nullopt;
}

// A profile that cannot be read comes back as a default one and the error text is dropped, so the
// two cases look alike to the caller.
tovo::UserData GameHarness::Stored() const {
  std::string error;
  auto d = tovo::UserData::Stored(error);
  return d ? *d : tovo::UserData{};
}

std::map<std::string, std::string> GameHarness::Durable() const {
  std::map<std::string, std::string> values;
  sqlite3* db = nullptr;
  const std::string file = (folder_ / engine::PlayerPrefs::kFileName).string();
  // Read-only, so looking never creates the file or changes it; if it cannot be opened the result
  // is an empty map.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite's text pointers last only until the next step, so both columns are copied into
        // strings within the loop.
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        values[key ? key : ""] = value ? value : "";
      }
    }
    sqlite3_finalize(stmt);
  }
  // Reached after a failed open as well, since SQLite can hand back a connection that still has to
  // be closed.
  sqlite3_close(db);
  return values;
}

tovo::UserData GameHarness::DurableProfile() const {
  const auto values = Durable();
  const auto it = values.find(tovo::UserData::kPrefsKey);
  const auto progress = values.find(tovo::UserData::kProgressKey);
  std::string error;
  // Without the profile key the result is a default profile; a missing progress entry is passed on
  // as empty text.
  auto d = it == values.end() ? std::nullopt
                              : tovo::UserData::FromStore(it->second, progress == values.end() ? "" : progress->second,
                                                          error);
  return d ? *d : tovo::UserData{};
}

std::string GameHarness::Describe() const {
  std::ostringstream out;
  out << "state " << tovo::ToString(State()) << " at " << Now() << " s\nchanges:";
  for (const auto& c : changes_) {
    out << " " << tovo::ToString(c.previous) << "->" << tovo::ToString(c.state) << "@" << c.time;
  }
  out << "\nlast log lines:\n";
  // Keeps the last 40 lines: with 100 logged, printing starts at index 60.
  const size_t from = log_.size() > 40 ? log_.size() - 40 : 0;
  for (size_t i = from; i < log_.size(); ++i) out << "  " << log_[i] << "\n";
  return out.str();
}

}  // namespace flows
