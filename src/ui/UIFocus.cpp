/*
 * Builds the keyboard and pad focus and decides where it lands. Build creates the ring and the
 * navigator, then hands the navigator three callbacks, each with its own copy of the screen
 * pointers. The callbacks work their answers out afresh from the open prompts, the game state and
 * the live object tree, so no button is cached. Buttons are looked up by object name, so the names
 * here must match those the screens give them.
 */
#include "ui/UIFocus.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"
#include "gameplay/SpriteManager.h"
#include "ui/UIAudioOffset.h"
#include "ui/UIControls.h"
#include "ui/UIGameOver.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UIPause.h"
#include "ui/UIQuitPrompt.h"
#include "ui/UIRateUs.h"
#include "ui/UISongView.h"

namespace tovo {

namespace {

// Above every screen and the adverts: the ring shows wherever the focus is.
constexpr int kRingSortOrder = 20000;

// The ring breathes a little, so the eye finds it on a busy screen.
class FocusRingPulse : public engine::Behaviour {
 public:
  engine::UIImage* image = nullptr;

 protected:
  void LateUpdate() override {
    if (!image) return;
    const float t = engine::Time::unscaledTime();
    const float phase = t - static_cast<float>(static_cast<int>(t));
    // A triangle wave with a one-second period: at t = 12.25 the phase is 0.25, the wave 0.5 and
    // the alpha 0.875. Alpha stays between 0.75 and 1, so the ring does not fade out.
    const float wave = phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f;
    image->SetColor({1.0f, 0.86f, 0.35f, 0.75f + 0.25f * wave});
  }
};

engine::Button* SongPlayButton(UIMainMenu* menu) {
  if (!menu || !menu->scroller) return nullptr;
  // The song played last, else the first song of the catalog.
  const std::shared_ptr<SongData> last = UIManager::CurrentSong();
  // -1 means not found yet; the second loop runs only when the first found nothing.
  int want = -1;
  for (size_t i = 0; last && i < menu->data.size() && want < 0; ++i) {
    if (menu->data[i] == last) want = static_cast<int>(i);
  }
  for (size_t i = 0; i < menu->data.size() && want < 0; ++i) {
    const auto& song = menu->data[i];
    if (song && !song->isLocal && song->code != UIMainMenu::kSelectFileCode) want = static_cast<int>(i);
  }
  if (want < 0) return nullptr;
  // Row 0 of the list is the header.
  engine::ListCellView* cell = menu->scroller->GetCellViewAtDataIndex(want + 1);
  return cell ? UIFocus::FindButton(cell->gameObject(), "PlayButton") : nullptr;
}

}  // namespace

// Depth-first, a parent before its children. An inactive object ends the search of its whole
// branch, so buttons on hidden panels are not found. A name match without a Button does not stop
// the search: it goes on into the children.
engine::Button* UIFocus::FindButton(engine::GameObject* root, std::string_view name) {
  if (!root || !root->activeInHierarchy()) return nullptr;
  if (root->name() == name) {
    if (auto* b = root->GetComponent<engine::Button>()) return b;
  }
  for (engine::Transform* child : root->transform()->children()) {
    if (engine::Button* b = FindButton(child->gameObject(), name)) return b;
  }
  return nullptr;
}

// Prompts are tested before the state, so an open one wins over the pause or game-over button, and
// quit wins over rate.
engine::Button* UIFocus::Preferred(const Screens& s) {
  if (s.quit && s.quit->IsShowing()) return FindButton(s.quit->gameObject(), "QuitButton");
  if (s.rate && s.rate->isShowing) return FindButton(s.rate->gameObject(), "LaterButton");
  switch (UIManager::State()) {
    case UIState::PAUSE:
      return s.pause ? FindButton(s.pause->gameObject(), "ResumeButton") : nullptr;
    case UIState::GAMEOVER:
      if (!s.gameOver) return nullptr;
      if (s.gameOver->IsOfferOpen()) {
        // The free continue first; coins when no advert is to be had.
        for (const char* name : {"AdsButton", "CoinButton"}) {
          engine::Button* b = FindButton(s.gameOver->gameObject(), name);
          if (b && b->IsInteractable()) return b;
        }
      }
      // While the offer runs, the panel holding Restart is inactive, so with both continue buttons
      // unusable this lookup gives null.
      return FindButton(s.gameOver->gameObject(), "RestartButton");
    default:
      return nullptr;
  }
}

bool UIFocus::RunHasKeys(const Screens& s) {
  if (s.audioOffset && s.audioOffset->calibrating()) return true;
  if (s.controls && s.controls->TakesKeys()) return true;
  const UIState state = UIManager::State();
  const bool run = state == UIState::PREPLAY || state == UIState::PLAY ||
                   (state == UIState::PAUSE && s.pause && s.pause->countingIn());
  if (!run) return false;
  // A panel over the run (an advert, a question) takes the keys back.
  const char* top = UIManager::instance ? UIManager::instance->TopLayer() : nullptr;
  // With no layer on top the run keeps the keys. The string_view compares the characters, not the
  // pointers.
  return top == nullptr || std::string_view(top) == "run";
}

engine::FocusNavigator* UIFocus::Build(engine::Scene& scene, const Screens& screens) {
  engine::GameObject* canvasObject = scene.Create("Focus Canvas");
  auto* canvasRt = canvasObject->AddComponent<engine::RectTransform>();
  canvasRt->SetSizeDelta({engine::UICanvas::kReferenceWidth, engine::UICanvas::kReferenceHeight});
  canvasObject->AddComponent<engine::UICanvas>()->sortOrder = kRingSortOrder;

  engine::RectTransform* ringRt = engine::RectTransform::Create("FocusRing", canvasRt);
  auto* image = ringRt->gameObject()->AddComponent<engine::UIImage>();
  image->SetSprite(SpriteManager::GetSprite("Focus_Ring"));
  image->type = engine::UIImage::Type::Sliced;
  // The ring sorts above the buttons, so as a raycast target it could take their taps.
  image->raycastTarget = false;
  ringRt->gameObject()->AddComponent<FocusRingPulse>()->image = image;
  ringRt->gameObject()->SetActive(false);

  auto* nav = scene.Create("FocusNavigator")->AddComponent<engine::FocusNavigator>();
  nav->ring = ringRt;
  // The callbacks hold copies of the pointers: the caller's struct may go, but the screens must
  // stay alive as long as the navigator calls these.
  nav->preferred = [screens] { return Preferred(screens); };
  nav->fallback = [screens] { return UIManager::State() == UIState::IDLE ? SongPlayButton(screens.menu) : nullptr; };
  nav->suspended = [screens] { return RunHasKeys(screens); };
  return nav;
}

}  // namespace tovo
