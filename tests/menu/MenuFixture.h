/*
 * Puts a menu scene together on the engine's global services: log, preferences, data folder,
 * audio, plugins and adverts are redirected first, then the scene objects are created, and last
 * the profile is filled with one song for each way of unlocking. Tests build screens under the
 * shared root, move time on with engine ticks, and read the outcome from the captured log, the
 * click count, the label texts or the stored profile. Because those services are global, the
 * destructor has to undo what the constructor set, or it would leak into the next test in the same
 * process. The song list must be filled before a menu is opened on it, and a menu must be open
 * before its cells are looked up.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "data/GameSetting.h"
#include "data/SongData.h"
#include "data/UserData.h"
#include "native/PickerHelper.h"
#include "platform/ads/AdService.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/PluginHost.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UICanvas.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIMoneyEfx.h"
#include "ui/UISongView.h"
#include "ui/UIToast.h"

namespace menutest {

using tovo::SongData;
using tovo::UIManager;
using tovo::UIState;
using tovo::UnlockType;

// The phone's file chooser, as far as the menu can see it: which title and file type it
// was opened with.
class PickerRecorder : public engine::PluginClass {
 public:
  struct Show {
    std::string title, fileType;
    bool copyToLocal = false;
    std::string fileName;
  };
  PickerRecorder() : PluginClass("com.tarvik.helper.Picker") {
    using T = engine::PluginType;
    Define("Validate", {}, [](const engine::PluginArgs&) { return engine::PluginCallResult::Text("ok"); });
    // Argument 0 is the activity, which is not recorded, so the title starts at index 1. The
    // handler captures this, so the recorder must live as long as the host can call it; the host
    // is given a shared pointer to it.
    Define("Show", {T::Activity, T::String, T::String, T::Bool, T::String}, [this](const engine::PluginArgs& a) {
      shows.push_back({Str(a, 1), Str(a, 2), Bool(a, 3), Str(a, 4)});
      return engine::PluginCallResult::Nothing();
    });
  }
  std::vector<Show> shows;
};

// A headless menu scene: the screen-flow controller without its state machine (so a
// state change does only what the screens themselves do), the toast and coin label with
// readable texts, a sound player whose click can be counted, settings, scripted
// adverts, a recording file chooser and a canvas to build screens under.
class MenuFixture : public ::testing::Test {
 protected:
  MenuFixture() {
    // Set before anything else so that lines logged during the set-up are captured too.
    engine::Log::SetSink([this](std::string_view line) { log.emplace_back(line); });
    engine::PlayerPrefs::OpenInMemory();
    // The process id keeps test programs running side by side apart, and the test name keeps the
    // tests of one program apart.
    folder = std::filesystem::temp_directory_path() /
             ("tovo-menu-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    engine::DataFolder::Set(folder);
    engine::Audio::Open(std::make_unique<engine::NullAudioDevice>());
    engine::PluginHost::Reset();
    picker = std::make_shared<PickerRecorder>();
    engine::PluginHost::Register(picker);
    engine::AdService::Reset();
    ads = std::make_shared<engine::ScriptedAdProvider>();
    engine::AdService::SetProvider(ads);

    engine::Scene& scene = engine.scene();
    manager = scene.Create("UIManager")->AddComponent<UIManager>();
    manager->SetEnabled(false);  // no start-up loading
    UIManager::UIStateChanged.Unsubscribe(manager, &UIManager::UIManager_UIStateChanged);

    settings = scene.Create("GameSetting")->AddComponent<tovo::GameSetting>();
    tovo::GameSetting::toastHook = [](const std::string& text, float seconds) { tovo::UIToast::Log(text, seconds); };
    sound = scene.Create("SoundPlayer")->AddComponent<engine::SoundPlayer>();
    // Long enough that every click of a test is still sounding when it is counted.
    sound->button.clip = engine::AudioClip::Create("click", 60000, 1, 1000);
    scene.Create("PickerHelper")->AddComponent<tovo::PickerHelper>();

    canvas = scene.Create("Canvas")->AddComponent<engine::UICanvas>();
    // MakeLabel parents its objects to root, so this has to be set before the two labels are made.
    root = canvas->rectTransform();
    toastText = MakeLabel<tovo::UIToast>("Toast");
    moneyText = MakeLabel<tovo::UIMoneyEfx>("MoneyEfx");

    manager->userData.money = 500;
    // The ids 1 to 4 equal the positions in this list, as the row with id -1 takes position 0.
    manager->userData.songList = {
        Song(-1, "select_file", "Play My Song"),
        Song(1, "free", "Free Song"),
        Song(2, "coins", "Coin Song", UnlockType::MONEY, 100),
        Song(3, "advert", "Advert Song", UnlockType::ADS),
        Local(4, "mine", "My Song"),
    };
  }

  ~MenuFixture() override {
    // The scene goes first, while audio, plugins and adverts are still there for components that
    // use them as they are destroyed. The log sink captures this, so it is removed before the
    // members go.
    engine.scene().DestroyAll();
    tovo::GameSetting::toastHook = nullptr;
    // The fixture never sets this hook, but a test may, and a leftover one could point into a
    // finished test.
    tovo::GameSetting::changeMusicHook = nullptr;
    engine::AdService::Reset();
    engine::PluginHost::Reset();
    engine::Audio::Close();
    engine::Log::SetSink({});
    std::error_code ec;
    // The error code overload reports a failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(folder, ec);
  }

  static std::shared_ptr<SongData> Song(int id, std::string code, std::string name, UnlockType type = UnlockType::NONE,
                                        int price = 0) {
    auto s = std::make_shared<SongData>();
    s->id = id;
    s->code = std::move(code);
    s->name = std::move(name);
    s->urlAudio = "file:///songs/" + s->code + ".mp3";
    s->unlockType = type;
    s->unlockValue = price;
    return s;
  }
  static std::shared_ptr<SongData> Local(int id, std::string code, std::string name) {
    auto s = Song(id, std::move(code), std::move(name));
    s->isLocal = true;
    s->urlAudio = "/nowhere/" + s->code + ".mp3";  // a preview fails at once, quietly
    return s;
  }
  // Finds a song by id, not by position, and returns the very record the manager holds, so a
  // change made through it is seen by the manager. Null when no song has the id.
  std::shared_ptr<SongData> Row(int id) {
    for (auto& s : manager->userData.songList) {
      if (s->id == id) return s;
    }
    return nullptr;
  }

  // The menu as the player finds it on arriving in the menu.
  tovo::UIMainMenu* OpenMenu() {
    // The new screen gets one frame before it is shown and two more after the switch to IDLE, so
    // the caller receives a menu that has already run.
    menu = tovo::UIMainMenu::Build(root);
    engine.Tick();
    menu->Show();
    UIManager::SetState(UIState::IDLE);
    engine.Tick();
    engine.Tick();
    return menu;
  }
  tovo::UISongView* CellOf(int row) {
    // Row 0 is data index 1. The result is null when there is no cell at that index or it is not a
    // song cell, so check it before use.
    return dynamic_cast<tovo::UISongView*>(menu->scroller->GetCellViewAtDataIndex(row + 1));
  }

  void RunFor(double seconds) { engine.RunFor(seconds); }
  // Clicks still sounding (every click of a test is, see the clip's length).
  int Clicks() const { return sound->button.simultaneousPlayCount; }
  std::string Toast() const { return tovo::UIToast::Current(); }
  int CountLog(std::string_view line) const {
    int n = 0;
    // Counts whole lines only, whereas Toasts counts by prefix. Both count from the start of the
    // fixture, so compare with an earlier count when looking at a single step.
    for (const auto& l : log) n += l == line ? 1 : 0;
    return n;
  }
  int Toasts() const {
    int n = 0;
    for (const auto& l : log) n += l.rfind("Toast: ", 0) == 0 ? 1 : 0;
    return n;
  }
  // The profile as stored.
  tovo::UserData Saved() const {
    // Reads the store and not the manager's copy, so a change that was never saved does not show
    // here. The error text is dropped: a profile that cannot be read comes back as a default one.
    std::string error;
    auto d = tovo::UserData::Stored(error);
    return d ? *d : tovo::UserData{};
  }
  // The returned pointer shares ownership, so the row stays valid even when the profile passed in
  // was a temporary.
  static std::shared_ptr<SongData> SavedRow(const tovo::UserData& d, int id) {
    for (auto& s : d.songList) {
      if (s && s->id == id) return s;
    }
    return nullptr;
  }

  std::vector<std::string> log;
  std::filesystem::path folder;
  std::shared_ptr<PickerRecorder> picker;
  std::shared_ptr<engine::ScriptedAdProvider> ads;
  // Declared after the log, folder, picker and adverts, so it is destroyed before them. Each tick
  // is a 60th of a second of virtual time.
  engine::Engine engine{std::make_unique<engine::VirtualClock>(1.0 / 60.0)};
  UIManager* manager = nullptr;
  tovo::GameSetting* settings = nullptr;
  engine::SoundPlayer* sound = nullptr;
  engine::UICanvas* canvas = nullptr;
  engine::RectTransform* root = nullptr;
  engine::Text* toastText = nullptr;
  engine::Text* moneyText = nullptr;
  tovo::UIMainMenu* menu = nullptr;

 private:
  // Puts the text, the canvas group and the panel on one object and connects them by hand. Panel
  // must be a component with rect, canvas and contentTxt members; the returned text is the one the
  // panel writes to, which lets tests read it directly.
  template <typename Panel>
  engine::Text* MakeLabel(const std::string& name) {
    engine::RectTransform* rt = engine::RectTransform::Create(name, root);
    auto* text = rt->gameObject()->AddComponent<engine::Text>();
    auto* group = rt->gameObject()->AddComponent<engine::CanvasGroup>();
    auto* panel = rt->gameObject()->AddComponent<Panel>();
    panel->rect = rt;
    panel->canvas = group;
    panel->contentTxt = text;
    return text;
  }
};

}  // namespace menutest
