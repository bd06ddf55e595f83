#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UICanvas.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"
#include "ui/UIGameMenu.h"
#include "ui/UIManager.h"
#include "ui/UIRateUs.h"
#include "ui/UIToast.h"

using namespace tovo;

namespace {

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::GameObject* c = engine_.scene().Create("Canvas");
    canvas = c->AddComponent<engine::RectTransform>();
    canvas->SetSizeDelta({720, 1280});
    c->AddComponent<engine::UICanvas>();
  }
  void TearDown() override { engine_.scene().DestroyAll(); }

  UIBase* MakePanel() {
    engine::RectTransform* rt = UIFactory::Rect("Panel", canvas, {0.5f, 0.5f}, {0, 0}, {720, 1280});
    auto* base = rt->gameObject()->AddComponent<UIBase>();
    base->rect = rt;
    return base;
  }

  engine::Engine engine_{std::make_unique<engine::VirtualClock>(1.0 / 60.0)};
  engine::RectTransform* canvas = nullptr;
};

TEST_F(PanelsTest, ShowAndHideInOneFrameEndInactiveAndTheReverseEndsInPlace) {
  UIBase* panel = MakePanel();
  engine_.Tick();
  panel->Show(false);
  panel->Hide(false, true);
  engine_.Tick();
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(panel->rect->anchoredPosition().y, 1280) << "hidden one own height up";

  panel->Hide(false, true);
  panel->Show(false);
  engine_.Tick();
  EXPECT_TRUE(panel->gameObject()->activeSelf()) << "the show killed the hide before it could finish";
  EXPECT_FLOAT_EQ(panel->rect->anchoredPosition().y, 0);
}

TEST_F(PanelsTest, AnimatedHideTakesItsTimeAndCanLeaveThePanelActive) {
  UIBase* panel = MakePanel();
  engine_.Tick();
  panel->Hide(true, false);
  engine_.RunFor(0.5);
  float mid = panel->rect->anchoredPosition().y;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1280);
  engine_.RunFor(0.6);
  EXPECT_FLOAT_EQ(panel->rect->anchoredPosition().y, 1280);
  EXPECT_TRUE(panel->gameObject()->activeSelf()) << "hideOnDone false only moves it away";
}

TEST_F(PanelsTest, ANewToastReplacesTheOldOneAtOnceAndFadesAfterItsOwnDelay) {
  UIToast* toast = UIToast::Build(canvas);
  engine_.Tick();
  UIToast::Log("first", 2);
  engine_.RunFor(1.5);
  UIToast::Log("second", 2);
  EXPECT_EQ(UIToast::Current(), "second");
  EXPECT_FLOAT_EQ(toast->canvas->alpha(), 1);
  engine_.RunFor(1.9);
  EXPECT_FLOAT_EQ(toast->canvas->alpha(), 1) << "the first toast's fade was cancelled";
  engine_.RunFor(1.2);
  EXPECT_FLOAT_EQ(toast->canvas->alpha(), 0);
}

TEST_F(PanelsTest, HudScoreResetsAndCountsThroughTheScreenFlow) {
  auto* manager = engine_.scene().Create("UIManager")->AddComponent<UIManager>();
  manager->SetEnabled(false);  // no start-up loading here
  UIGameMenu* hud = UIGameMenu::Build(canvas);
  manager->uiGameMenu = hud;
  hud->SetScore(true);
  EXPECT_EQ(hud->scoreTxt->text(), "0");
  UIManager::SetScore();
  UIManager::SetScore();
  EXPECT_EQ(UIManager::Score(), 2);
  EXPECT_EQ(hud->scoreTxt->text(), "2");
}

class RateUsTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    prompt = UIRateUs::Build(canvas);
    engine_.Tick();
  }
  void Close() {
    prompt->Hide();
    engine_.RunFor(0.6);
  }
  UIRateUs* prompt = nullptr;
};

TEST_F(RateUsTest, BackKeyOpeningQuitsWhenClosedEvenIfAlreadyOpen) {
  UIRateUs::DOShow(-1);
  EXPECT_TRUE(prompt->isShowing);
  UIRateUs::DOShow(2);
  EXPECT_TRUE(prompt->backPressed);
  Close();
  EXPECT_TRUE(engine_.quitRequested());
  EXPECT_FALSE(prompt->isShowing);
}

TEST_F(RateUsTest, ChanceRulesStopAfterAnAnswerButTheSettingsRowStillOpensIt) {
  prompt->appearRateAtStart = 1.0f;
  prompt->appearRateAtIdle = 1.0f;
  prompt->Rate(false);
  engine_.RunFor(0.6);
  UIRateUs::DOShow(0);
  UIRateUs::DOShow(1);
  EXPECT_FALSE(prompt->isShowing);
  UIRateUs::DOShow(-1);
  EXPECT_TRUE(prompt->isShowing);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(UIRateUs::kVotedKey, 0), 0) << "an unhappy answer stores nothing";
}

TEST_F(RateUsTest, NothingOpensOnceThePlayerHasRated) {
  engine::PlayerPrefs::SetInt(UIRateUs::kVotedKey, 1);
  UIRateUs::DOShow(2);
  UIRateUs::DOShow(-1);
  EXPECT_FALSE(prompt->isShowing);
}

TEST_F(RateUsTest, ChancesAreDrawnAgainstTheirRates) {
  prompt->appearRateAtStart = 0.0f;
  prompt->appearRateAtIdle = 1.0f;
  engine::Random::InitState(5);
  int opened = 0;
  for (int i = 0; i < 50; ++i) {
    UIRateUs::DOShow(0);
    opened += prompt->isShowing ? 1 : 0;
  }
  EXPECT_EQ(opened, 0);
  UIRateUs::DOShow(1);
  EXPECT_TRUE(prompt->isShowing);
}

}  // namespace
