#include "app/GameScene.h"

#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/OwnSongBeats.h"
#include "data/ShippedCatalog.h"
#include "gameplay/ControlBindings.h"
#include "gameplay/GameCore.h"
#include "gameplay/GameplayScene.h"
#include "gameplay/SpriteManager.h"
#include "native/NotifiHelper.h"
#include "native/PickerHelper.h"
#include "platform/ads/AdService.h"
#include "platform/ads/AdServiceDriver.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/PluginPump.h"
#include "platform/sound/SoundBank.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UICanvas.h"
#include "rewards/GiftTimer.h"
#include "rewards/ReadyNotifier.h"
#include "rewards/RewardManager.h"
#include "rewards/UIDailyReward.h"
#include "rewards/UIGiftManager.h"
#include "ui/InterstitialPacing.h"
#include "ui/UIAudioOffset.h"
#include "ui/UIBase.h"
#include "ui/UIControls.h"
#include "ui/UIFocus.h"
#include "ui/UIGameMenu.h"
#include "ui/UIGameOver.h"
#include "ui/UILoading.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIMoneyEfx.h"
#include "ui/UIPause.h"
#include "ui/UIQuitPrompt.h"
#include "ui/UIRateUs.h"
#include "ui/UISettingManager.h"
#include "ui/UIToast.h"

namespace tovo {

namespace {

engine::UICanvas* MakeCanvas(engine::Scene& scene, const char* name, int sortOrder) {
  engine::GameObject* go = scene.Create(name);
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->SetSizeDelta({engine::UICanvas::kReferenceWidth, engine::UICanvas::kReferenceHeight});
  auto* canvas = go->AddComponent<engine::UICanvas>();
  canvas->sortOrder = sortOrder;
  return canvas;
}

}  // namespace

GameScene GameScene::Build(engine::Engine& engine, engine::Renderer& renderer, const AppOptions& options,
                           ArtBook* art) {
  GameScene s;
  engine::Scene& scene = engine.scene();
  if (art) {
    s.art = std::move(*art);
  } else {
    s.art.Build(renderer);
  }

  // Themes and named sprites first: every view below looks its pictures up by name.
  {
    engine::GameObject* go = scene.Create("SpriteManager");
    go->SetActive(false);
    auto* sm = go->AddComponent<SpriteManager>();
    std::vector<SpriteCatalogy> themes;
    for (const auto& t : s.art.themes()) themes.push_back({t.background, t.blog, t.stroke, t.effect});
    sm->SetContent(std::move(themes), s.art.sprites());
    go->SetActive(true);
  }
  scene.Create("GameSetting")->AddComponent<GameSetting>();
  scene.Create("OwnSongBeats")->AddComponent<OwnSongBeats>();
  engine::SoundPlayer::isSoundOn = [] { return GameSetting::IsSoundOn(); };
  engine::SoundPlayer::isMusicOn = [] { return GameSetting::IsMusicOn(); };
  GameSetting::toastHook = [](const std::string& text, float seconds) { UIToast::Log(text, seconds); };
  GameSetting::changeMusicHook = [](bool on) { engine::SoundPlayer::ChangeMusic(on); };

  {
    auto* data = scene.Create("DataHelper")->AddComponent<DataHelper>();
    if (!options.catalogUrl.empty()) data->data_url = options.catalogUrl;
    data->dataDefault = ShippedCatalog::Text();
  }
  {
    engine::GameObject* go = scene.Create("SoundPlayer");
    go->SetActive(false);
    auto* sp = go->AddComponent<engine::SoundPlayer>();
    const engine::SoundBank& bank = engine::SoundBank::Shared();
    sp->defaultMusic.clip = bank.defaultMusic;
    sp->button.clip = bank.button;
    sp->coin.clip = bank.coin;
    sp->gameOver.clip = bank.gameOver;
    sp->rewarded.clip = bank.rewarded;
    go->SetActive(true);
  }
  scene.Create("GiftTimer")->AddComponent<GiftTimer>();

  // The state machine subscribes first, at its creation.
  s.uiManager = scene.Create("UIManager")->AddComponent<UIManager>();

  engine::GameObject* events = scene.Create("EventSystem");
  events->AddComponent<engine::EventSystem>();

  // Gameplay draws in the world; the screens draw above it, on canvases by sort order.
  engine::UICanvas* main = MakeCanvas(scene, "Canvas", 0);
  engine::UICanvas* top = MakeCanvas(scene, "Overlay Canvas", 100);
  s.canvas = main;
  engine::RectTransform* root = main->rectTransform();
  engine::RectTransform* overlay = top->rectTransform();

  UIGameMenu* hud = UIGameMenu::Build(root);
  s.mainMenu = UIMainMenu::Build(root);
  // The free-coins button belongs to the menu: it leaves the screen with it.
  RewardManager* freeCoins = RewardManager::Build(s.mainMenu->rect ? s.mainMenu->rect : root);
  s.gameOver = UIGameOver::Build(root);
  UIGiftManager* gifts = UIGiftManager::Build(overlay);
  UISettingManager* settings = UISettingManager::Build(overlay);
  UIAudioOffset* audioOffset = UIAudioOffset::Build(overlay);
  UIControls* controls = UIControls::Build(overlay);
  s.dailyReward = UIDailyReward::Build(overlay);
  UIPause* pause = UIPause::Build(overlay);
  UILoading* loading = UILoading::Build(overlay);
  UIRateUs* rate = UIRateUs::Build(overlay);
  if (!options.rateUrl.empty()) rate->rateUrl = options.rateUrl;
  UIQuitPrompt* quit = UIQuitPrompt::Build(overlay);
  UIMoneyEfx::Build(overlay);
  UIToast::Build(overlay);

  s.uiManager->uiLoading = loading;
  s.uiManager->uiMainMenu = s.mainMenu;
  s.uiManager->uiGameMenu = hud;
  s.uiManager->uiGameOver = s.gameOver;
  s.uiManager->uiGift = gifts->UIbase;
  s.uiManager->uiSetting = settings->uiBase;
  // The back key closes what is on top, in the order the layers stack on screen.
  UIDailyReward* daily = s.dailyReward;
  s.uiManager->backLayers = {
      {"advert", [] { return engine::AdService::IsAdvertShowing(); },
       [] { engine::AdService::CloseShowingAdvert(); }},
      {"download", [manager = s.uiManager] { return manager->CanCancelLoading(); },
       [manager = s.uiManager] { manager->CancelLoading(); }},
      {"quit question", [quit] { return quit->IsShowing(); }, [quit] { quit->Cancel_OnClick(); }},
      {"rate prompt", [rate] { return rate->isShowing; }, [rate] { rate->Hide(); }},
      // The daily reward's only way out is its claim: closing it takes the day's coins.
      {"daily reward", [daily] { return daily->IsOpen(); }, [daily] { daily->btnClaim_OnClick(); }},
      {"audio offset", [audioOffset] { return audioOffset->gameObject()->activeInHierarchy(); },
       [audioOffset] { audioOffset->CloseBtn_OnClick(); }},
      {"controls", [controls] { return controls->IsShowing(); }, [controls] { controls->BackKey(); }},
      {"settings", [settings] { return settings->gameObject()->activeInHierarchy(); },
       [settings] { settings->CloseBtn_OnClick(); }},
      {"gifts", [gifts] { return gifts->gameObject()->activeInHierarchy(); }, [gifts] { gifts->CloseBtn_OnClick(); }},
      // The results go back to the menu, as their Menu button does.
      {"game over", [] { return UIManager::State() == UIState::GAMEOVER; },
       [over = s.gameOver] { over->ButtonMenu_OnClick(); }},
      // Under every panel: the run pauses, resumes, or (before its first hop) goes back to the menu.
      {"run", [pause] { return pause->TakesBackKey(); }, [pause] { pause->BackKey(); }},
  };
  s.uiManager->menuBusy = [daily, loading] {
    return daily->IsPending() || loading->gameObject()->activeInHierarchy();
  };
  s.uiManager->screenWidth = static_cast<float>(options.width);
  s.uiManager->screenHeight = static_cast<float>(options.height);

  // The game controller subscribes on its first frame, after the menu did at its creation.
  GameplayScene::Options gameplayOptions;
  gameplayOptions.autoplay = options.autoplay;
  gameplayOptions.autoplayMissAfter = options.autoplayMissAfter;
  GameplayScene gameplay = GameplayScene::Build(engine, s.art, gameplayOptions);
  s.gameCore = gameplay.gameCore;

  // The advert pacing subscribes in its Start, which runs after the controller's.
  auto* pacing = scene.Create("InterstitialPacing")->AddComponent<InterstitialPacing>();
  UIGameOver* over = s.gameOver;
  pacing->offerOpen = [over] { return over->IsOfferOpen(); };
  // One interstitial in three games over at most; the service's rules thin them further.
  pacing->gamesPerInterstitial = 3;
  pacing->dailyRewardUp = [daily] { return daily->IsOpen() || daily->IsPending(); };
  scene.Create("AdService")->AddComponent<engine::AdServiceDriver>();
  // The house adverts wear the game's frames and buttons.
  engine::HouseAdOverlay::spriteLookup = [](const std::string& name) { return SpriteManager::GetSprite(name); };
  scene.Create("HouseAdOverlay")->AddComponent<engine::HouseAdOverlay>();
  scene.Create("PluginPump")->AddComponent<engine::PluginPump>();
  scene.Create("NotifiHelper")->AddComponent<NotifiHelper>();
  scene.Create("PickerHelper")->AddComponent<PickerHelper>();
  scene.Create("ReadyNotifier")->AddComponent<ReadyNotifier>()->freeCoins = freeCoins;
  // The player is here: the reminders of the last session go; new ones only when asked for.
  GameSetting::changeRemindersHook = [](bool on) { NotifiHelper::ResetReminders(on); };
  NotifiHelper::ResetReminders(GameSetting::IsRemindersOn());

  ControlBindings::Load();
  UIFocus::Screens screens;
  screens.menu = s.mainMenu;
  screens.gameOver = s.gameOver;
  screens.pause = pause;
  screens.quit = quit;
  screens.rate = rate;
  screens.audioOffset = audioOffset;
  screens.controls = controls;
  s.focus = UIFocus::Build(scene, screens);
  return s;
}

}  // namespace tovo
