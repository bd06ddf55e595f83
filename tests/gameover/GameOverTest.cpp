/*
 * Drives the game over screen through its two stages, the timed continue offer and the results,
 * and checks what it shows, what it charges or pays and which UI states it raises. A run reaches
 * the screen by three routes: the static run stars, the manager's current song and the score on
 * the HUD, all set before the screen is shown. Tests call the click handlers directly, move the
 * clock with Run, and let advert answers in with DeliverAdverts. State changes are collected in
 * order, so an empty list means the flow did not move.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gameplay/GameCore.h"
#include "platform/plugin/DesktopUtils.h"
#include "platform/plugin/PluginHost.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "platform/render/Renderer.h"
#include "rewards/ScreenFixture.h"
#include "uikit/RecordingRenderer.h"
#include "ui/UIBase.h"
#include "ui/UIGameMenu.h"
#include "ui/UIGameOver.h"

namespace screentest {
namespace {

using tovo::UIState;

// The screen under test reads its score from a bare HUD menu, so both are built and handed to the
// manager before the first tick.
class GameOverTest : public ScreenFixture {
 protected:
  GameOverTest() {
    hud = engine.scene().Create("HUD")->AddComponent<tovo::UIGameMenu>();
    manager->uiGameMenu = hud;
    over = tovo::UIGameOver::Build(root);
    manager->uiGameOver = over;
    // Written straight to the field, which raises no state change, so the recorded list starts
    // empty.
    manager->state = UIState::GAMEOVER;
    tovo::GameCore::runStar = 0;
    tovo::UIManager::UIStateChanged.Subscribe([this](UIState s, UIState) { states.push_back(s); }, this);
    engine.Tick();  // the screen's first frame puts it away
  }
  // The event is static and its handler captures this fixture, so the subscription must end before
  // the fixture does.
  ~GameOverTest() override { tovo::UIManager::UIStateChanged.UnsubscribeAll(this); }

  // A run of `score` points that earned `star` stars, on a song whose best is `best`
  // stars (by default the same).
  void EndRun(int star, int score = 42, int best = -1) {
    // A negative best stands for "same as the run": EndRun(2) gives a song with 2 stars, while
    // EndRun(1, 12, 3) pairs a one-star run with a best of 3.
    song = AddSong("song", "Night Drive", tovo::UnlockType::NONE, best < 0 ? star : best);
    tovo::GameCore::runStar = star;
    manager->currSong = song;
    hud->score = score;
    // Showing comes last because tests read the texts and buttons right after EndRun, with no
    // frame in between.
    over->Show(true);
  }

  // A null object counts as not shown, so callers need no check of their own.
  static bool Active(engine::GameObject* go) { return go && go->activeSelf(); }
  static bool Tappable(engine::GameObject* go) { return go->GetComponent<engine::Button>()->interactable(); }
  // Both panels are looked at, so having the two up at once, or neither, fails this and
  // ResultsShown alike.
  bool ContinueShown() const { return Active(over->rebornPanel) && !Active(over->mainPanel); }
  bool ResultsShown() const { return Active(over->mainPanel) && !Active(over->rebornPanel); }

  tovo::UIGameMenu* hud = nullptr;
  tovo::UIGameOver* over = nullptr;
  std::shared_ptr<tovo::SongData> song;
  // Holds only the new state of each change; the state it came from is dropped.
  std::vector<UIState> states;
};

TEST_F(GameOverTest, ShowsTheRunAndItsStars) {
  EndRun(2, 57);
  EXPECT_TRUE(over->gameObject()->activeSelf());
  EXPECT_EQ(over->scoreTxt->text(), "57");
  EXPECT_EQ(over->nameTxt->text(), "Night Drive");
  // An assertion rather than an expectation, since the next line reads through this pointer.
  ASSERT_NE(over->stars[0]->sprite(), nullptr);
  EXPECT_EQ(over->stars[0]->sprite()->name, "Star-yellow");
  EXPECT_EQ(over->stars[1]->sprite()->name, "Star-yellow");
  EXPECT_EQ(over->stars[2]->sprite()->name, "Star-black");
  // The continue costs 10 coins, shown as a loss, and the reward is 10 coins a star: 2 stars give
  // +20.
  EXPECT_EQ(over->coinTxt->text(), "-10");
  EXPECT_EQ(over->rewardTxt->text(), "+20");
  EXPECT_TRUE(ContinueShown());
}

TEST_F(GameOverTest, AdvertContinueRaisesRebornOnceTheAdvertCompletes) {
  EndRun(1);
  ASSERT_TRUE(Tappable(over->adsBtn));
  over->BtnAds_OnClick();
  EXPECT_FALSE(Active(over->adsBtn));
  EXPECT_FALSE(Active(over->coinBtn));
  EXPECT_EQ(ButtonSounds(), 1);
  EXPECT_EQ(ads->rewardedShows, 1);
  EXPECT_TRUE(over->IsCountingDown()) << "the countdown keeps running while the advert plays";
  // Completing the advert and delivering its answer are two steps; the continue is raised only
  // after the second.
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(states, std::vector<UIState>{UIState::REBORN});
}

TEST_F(GameOverTest, TheCountdownStandsStillWhileTheContinueAdvertIsOut) {
  EndRun(0);
  // Stops half a second short of the end of the 5 s offer, so the 30 s below would close it many
  // times over if the clock ran.
  Run(4.5);
  const std::string seconds = over->cooldownTxt->text();
  const float fill = over->cooldownImg->fillAmount();
  over->BtnAds_OnClick();
  Run(30);
  EXPECT_TRUE(ContinueShown()) << "the advert takes as long as it takes";
  EXPECT_EQ(over->cooldownTxt->text(), seconds);
  EXPECT_FLOAT_EQ(over->cooldownImg->fillAmount(), fill);
  ads->Complete();
  // Closed, its answer is on its way: the clock still stands until it arrives.
  Run(1.9);
  EXPECT_EQ(over->cooldownTxt->text(), seconds);
  DeliverAdverts();
  EXPECT_EQ(states, std::vector<UIState>{UIState::REBORN});
  EXPECT_FALSE(over->IsOfferOpen()) << "the offer was taken";
}

TEST_F(GameOverTest, AnyAdvertOverTheOfferPausesItsCountdown) {
  ads->interstitialStays = true;
  EndRun(1);
  Run(1.0);
  const float elapsed = over->OfferElapsed();
  engine::AdService::ShowInterstitialAd();
  ASSERT_TRUE(engine::AdService::IsAdvertShowing());
  Run(10);
  EXPECT_TRUE(over->IsCountdownPaused());
  // The clock may still move by about one step before the pause is noticed, hence the tolerance of
  // a little over 0.1 s.
  EXPECT_NEAR(over->OfferElapsed(), elapsed, 0.11);
  EXPECT_TRUE(ContinueShown());
  ads->CloseInterstitial();
  // Only offer time counts: 1 s before the advert plus 3 s now is 4 s, still open; the next 1.5 s
  // make 5.5 s, past the end.
  Run(3.0);
  EXPECT_TRUE(ContinueShown()) << "the seconds the advert took are given back";
  Run(1.5);
  EXPECT_TRUE(ResultsShown());
}

TEST_F(GameOverTest, CoinContinueNeedsThePriceAndSpendsExactlyIt) {
  struct Case {
    int money;
    bool tappable;
  };
  // One coin short, the exact price and more than enough: the button turns on at 10, not above it.
  // The purse is filled before EndRun because the button is set when the screen is shown.
  for (Case c : {Case{9, false}, Case{10, true}, Case{25, true}}) {
    User().money = c.money;
    EndRun(2);
    EXPECT_EQ(Tappable(over->coinBtn), c.tappable) << c.money << " coins";
  }

  User().money = 10;
  EndRun(2);
  over->BtnCoin_OnClick();
  EXPECT_EQ(User().money, 0);
  EXPECT_EQ(states, std::vector<UIState>{UIState::REBORN});
  EXPECT_FALSE(over->IsCountingDown());
  EXPECT_FALSE(Active(over->adsBtn));
  EXPECT_FALSE(Active(over->coinBtn));
}

TEST_F(GameOverTest, CoinContinueWithoutEnoughCoinsChangesNothing) {
  User().money = 9;
  EndRun(2);
  // Calling the handler goes past the button's own off state, so this shows that the handler
  // checks the purse itself.
  over->BtnCoin_OnClick();
  EXPECT_EQ(User().money, 9);
  EXPECT_TRUE(states.empty());
  EXPECT_TRUE(over->IsCountingDown());
}

TEST_F(GameOverTest, CountdownReadsTheSecondsLeftAndDrainsTheRing) {
  EndRun(2);
  // Both lists begin with the values at time zero. Texts are added only when they change, while
  // the ring's fill is sampled every frame.
  std::vector<std::string> shown{over->cooldownTxt->text()};
  std::vector<float> fills{over->cooldownImg->fillAmount()};
  double elapsed = 0;
  // The 8 s limit ends the loop even if the countdown never does; the duration check below then
  // fails.
  while (over->IsCountingDown() && elapsed < 8) {
    Run(1.0 / 60.0);
    elapsed += 1.0 / 60.0;
    if (over->cooldownTxt->text() != shown.back()) shown.push_back(over->cooldownTxt->text());
    fills.push_back(over->cooldownImg->fillAmount());
    if (elapsed < 4.9) {
      EXPECT_TRUE(ContinueShown()) << "at " << elapsed << " s";
    }
  }
  // Rounded to the nearest second: the last half second reads 0.
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_NEAR(elapsed, 5.1, 0.15);
  EXPECT_FLOAT_EQ(fills.front(), 1.0f);
  for (size_t i = 1; i < fills.size(); ++i) EXPECT_LE(fills[i], fills[i - 1]);
  EXPECT_LT(fills.back(), 0.03f);
  EXPECT_TRUE(ResultsShown());
}

TEST_F(GameOverTest, ClosedAdvertEndsTheContinueOffer) {
  EndRun(1);
  over->BtnAds_OnClick();
  // Closed without completing, so the answer that arrives earns no continue.
  ads->Close();
  DeliverAdverts();
  EXPECT_TRUE(ResultsShown());
  EXPECT_FALSE(over->IsCountingDown());
  EXPECT_TRUE(states.empty());
}

// The screen is about this run: a song finished before still offers the continue and pays
// the reward for the stars of this run only.
TEST_F(GameOverTest, AShortRunOnAFinishedSongShowsItsOwnStars) {
  // The best of 3 must not count here: three stars in the run would have withdrawn the offer and
  // filled every star.
  EndRun(1, 12, 3);
  EXPECT_TRUE(over->IsCountingDown()) << "one star this run: the continue is offered";
  EXPECT_EQ(over->stars[0]->sprite()->name, "Star-yellow");
  EXPECT_EQ(over->stars[1]->sprite()->name, "Star-black");
  EXPECT_EQ(over->rewardTxt->text(), "+10");
  EXPECT_EQ(song->star, 3) << "the screen leaves the song's best alone";
}

TEST_F(GameOverTest, ThreeStarsOfferNoContinueEvenAfterACoinContinue) {
  // A coin continue leaves the continue panel up when the screen goes away.
  User().money = 50;
  EndRun(2);
  over->BtnCoin_OnClick();
  ASSERT_TRUE(Active(over->rebornPanel));

  // Only the run's stars change; the song stays, and Show itself has to swap the leftover continue
  // panel for the results.
  tovo::GameCore::runStar = 3;
  over->Show(true);
  EXPECT_TRUE(ResultsShown());
  EXPECT_FALSE(over->IsCountingDown());
  EXPECT_TRUE(Active(over->rewardBtn));
  EXPECT_EQ(over->rewardTxt->text(), "+30");
  EXPECT_EQ(over->stars[2]->sprite()->name, "Star-yellow");
}

TEST_F(GameOverTest, ZeroStarsHideTheRewardButKeepTheContinue) {
  EndRun(0);
  EXPECT_FALSE(Active(over->rewardBtn));
  EXPECT_TRUE(over->IsCountingDown());
  EXPECT_TRUE(ContinueShown());
}

TEST_F(GameOverTest, NoAdvertReadyAtShowTurnsTheAdvertButtonsOff) {
  // Set before the run ends, because the buttons take their state from the advert's readiness at
  // showing. The continue button stays but goes dead, while the reward button is hidden.
  ads->rewardedReady = false;
  EndRun(2);
  EXPECT_FALSE(Tappable(over->adsBtn));
  EXPECT_FALSE(Active(over->rewardBtn));
}

TEST_F(GameOverTest, RewardAdvertPaysStarsTimesRewardCoinOnce) {
  User().money = 5;
  EndRun(2);
  // Six seconds outlast the 5 s offer, which brings up the results and their reward button.
  Run(6);
  ASSERT_TRUE(ResultsShown());
  over->BtnReward_OnClick();
  EXPECT_FALSE(Active(over->rewardBtn));
  ads->Complete();
  DeliverAdverts();
  // 5 coins held plus 2 stars at 10 each.
  EXPECT_EQ(User().money, 25);
  EXPECT_FALSE(over->isRewardClicked);
  EXPECT_TRUE(states.empty()) << "a paid reward is not a continue";
}

TEST_F(GameOverTest, AdvertButtonsWithNoAdvertLeftSayItAndTheRewardIsGone) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"reward", [this] { over->BtnReward_OnClick(); }},
      {"continue", [this] { over->BtnAds_OnClick(); }},
  };
  for (const auto& [button, press] : cases) {
    SCOPED_TRACE(button);
    // Each pass needs an advert ready at showing, since the pass before left none.
    ads->rewardedReady = true;
    EndRun(2);
    // Emptied so the second press cannot pass on the line logged by the first.
    log.lines.clear();
    // The advert that was ready when the screen opened is gone by the tap.
    ads->rewardedReady = false;
    press();
    EXPECT_EQ(tovo::UIToast::Current(), "Video Ads is not valid!");
    EXPECT_TRUE(log.Contains("Reward Ads is not valid!"));
    EXPECT_EQ(ads->rewardedShows, 0);
  }
  // These look at the last case, the continue press: a tap that finds no advert still uses up both
  // continue buttons.
  EXPECT_FALSE(Active(over->adsBtn));
  EXPECT_FALSE(Active(over->coinBtn));

  ads->rewardedReady = true;
  EndRun(2);
  ads->rewardedReady = false;
  over->BtnReward_OnClick();
  EXPECT_FALSE(Active(over->rewardBtn)) << "the reward cannot be tried again on this showing";
}

TEST_F(GameOverTest, ShareTwiceShowsTwoToastsAndStartsOneSequence) {
  EndRun(3);
  over->ButtonShare_OnClick();
  engine::CoroutineHandle first = over->shareRoutine;
  ASSERT_TRUE(first);
  Run(0.1);
  over->ButtonShare_OnClick();
  // Index and generation must both match the copied handle, which shows that the second press kept
  // the running sequence instead of replacing it.
  EXPECT_EQ(over->shareRoutine.index, first.index);
  EXPECT_EQ(over->shareRoutine.generation, first.generation);
  EXPECT_EQ(log.Count("Toast: In processing. Please wait a minute."), 2);
  EXPECT_EQ(tovo::UIToast::Current(), "In processing. Please wait a minute.");
}

// The picture is of the results, not of the toast that asks the player to wait; the
// toast that follows says where the picture went, once the copy to the clipboard ended.
TEST_F(GameOverTest, SharedPictureLeavesTheWaitToastOutAndTheToastSaysWhereItIs) {
  // The process id keeps test processes running side by side out of each other's folder.
  const std::string home = (std::filesystem::temp_directory_path() / ("tovo-share-" + std::to_string(getpid()))).string();
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  // With this unset, the pictures folder is expected under the temporary HOME.
  unsetenv("XDG_PICTURES_DIR");
  uitest::RecordingRenderer renderer;
  // Keeps only the latest frame's calls, so a toast drawn in an earlier frame is not taken for
  // part of the picture.
  renderer.clearEachFrame = true;
  std::vector<std::string> pictured;
  std::string savedPath;
  renderer.screenshot = [&](const std::string& path) {
    for (const auto& c : renderer.calls) {
      // Fully transparent text is skipped, as it would not be seen in the picture.
      if (c.kind == uitest::RecordingRenderer::Kind::Text && c.color.a > 0) pictured.push_back(c.text);
    }
    savedPath = path;
    std::ofstream(path) << "png";
    return true;
  };
  engine::Renderer::SetCurrent(&renderer);
  // The phase captures the local renderer by reference, so it has to be cleared before this test
  // returns.
  engine.SetRenderPhase([&] {
    renderer.BeginFrame({});
    engine::UICanvas::DrawAllCurrent();
    renderer.EndFrame();
  });

  EndRun(3, 57);
  Run(7.0);  // past the continue offer, onto the results
  over->ButtonShare_OnClick();
  Run(0.1);
  auto has = [&](const std::string& t) { return std::find(pictured.begin(), pictured.end(), t) != pictured.end(); };
  EXPECT_TRUE(has("57")) << "the score is in the picture";
  EXPECT_FALSE(has("In processing. Please wait a minute."));
  ASSERT_FALSE(savedPath.empty());
  EXPECT_EQ(std::filesystem::path(savedPath).parent_path(), std::filesystem::path(home) / "Pictures" / "Tovo");
  const std::string shortPath = "~/Pictures/Tovo/" + std::filesystem::path(savedPath).filename().string();
  EXPECT_EQ(tovo::UIToast::Current(), "Picture saved to " + shortPath + " (the clipboard could not be used)")
      << "no clipboard program here";
  EXPECT_TRUE(tovo::UIToast::instance->gameObject()->activeSelf()) << "the toast is back after the picture";

  // With a clipboard program, the toast waits for its outcome.
  const std::filesystem::path bin = std::filesystem::path(home) / "bin";
  std::filesystem::create_directories(bin);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPathVar = oldPath ? oldPath : "";
  // The search path is narrowed to this one folder, so the xclip script written below is the one
  // found; that is why the script names /bin/sleep in full.
  setenv("PATH", bin.c_str(), 1);
  engine::PluginHost::Register(std::make_shared<engine::DesktopUtils>(engine::DesktopUtils::Options{true}));
  const char* oldDisplay = std::getenv("DISPLAY");
  const std::string savedDisplay = oldDisplay ? oldDisplay : "";
  setenv("DISPLAY", ":97", 1);
  struct Case {
    const char* xclip;
    std::string toast;
  };
  // The script's exit status picks the toast: 0 means copied, 1 means saved only. Its 0.2 s sleep
  // leaves time to see the waiting toast first.
  const Case cases[] = {
      {"/bin/sleep 0.2; exit 0", "Picture copied and saved to " + shortPath},
      {"/bin/sleep 0.2; exit 1", "Picture saved to " + shortPath + " (the clipboard could not be used)"},
  };
  for (const Case& c : cases) {
    std::ofstream(bin / "xclip") << "#!/bin/sh\n" << c.xclip << "\n";
    std::filesystem::permissions(bin / "xclip", std::filesystem::perms::owner_all);
    // A handle still held would make the press join the old sequence, so it is dropped to start a
    // new one.
    over->shareRoutine = {};
    over->ButtonShare_OnClick();
    Run(0.1);
    EXPECT_EQ(tovo::UIToast::Current(), "In processing. Please wait a minute.") << "nothing told before the end";
    // The script runs in real time while Run moves the game's clock, so each turn does both. With
    // at least 1 ms a turn, 5000 turns wait 5 s or more before giving up; rfind at position 0
    // tests how the toast begins.
    for (int i = 0; i < 5000 && tovo::UIToast::Current().rfind("Picture", 0) != 0; ++i) {
      Run(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(tovo::UIToast::Current(), c.toast) << c.xclip;
  }
  engine::PluginHost::Reset();
  // An empty saved value stands for a variable that was not set, so it is removed rather than set
  // to nothing.
  if (savedDisplay.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", savedDisplay.c_str(), 1);
  }
  setenv("PATH", savedPathVar.c_str(), 1);

  engine.SetRenderPhase({});
  engine::Renderer::SetCurrent(nullptr);
  std::filesystem::remove_all(home);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(GameOverTest, RestartAndMenuMoveTheFlow) {
  EndRun(3);
  over->ButtonRestart_OnClick();
  // The restart moved the state on, so it is put back for the menu press to start from game over
  // too; the write itself adds nothing to the list.
  manager->state = UIState::GAMEOVER;
  over->ButtonMenu_OnClick();
  EXPECT_EQ(states, (std::vector<UIState>{UIState::RESTART, UIState::INIT}));
  EXPECT_EQ(ButtonSounds(), 2);
}

TEST_F(GameOverTest, SecondGameOverOffersTheContinueAgainFromTheStart) {
  // Enough for two continues: 30 less 10 leaves 20, so the coin button must be on again at the
  // second showing.
  User().money = 30;
  EndRun(1);
  // Two seconds are used up first, so a countdown that carried on instead of starting over would
  // not read 5.
  Run(2);
  over->BtnCoin_OnClick();
  over->Hide(false, true);
  Run(0.1);
  EXPECT_FALSE(over->gameObject()->activeSelf());

  over->Show(true);
  EXPECT_TRUE(over->IsCountingDown());
  EXPECT_EQ(over->cooldownTxt->text(), "5");
  EXPECT_FLOAT_EQ(over->cooldownImg->fillAmount(), 1.0f);
  EXPECT_TRUE(Active(over->adsBtn));
  EXPECT_TRUE(Active(over->coinBtn));
  EXPECT_TRUE(Tappable(over->coinBtn));
}

TEST_F(GameOverTest, HiddenScreenIgnoresAdvertsAskedForElsewhere) {
  EndRun(1);
  over->Hide(false, true);
  Run(0.1);
  // Asked for by the test, not by the screen. A hidden screen that still listened would take the
  // completed advert as its continue and raise REBORN.
  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace screentest
