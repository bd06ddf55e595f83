#pragma once

#include <memory>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/plugin/WebPage.h"

namespace engine {
class RectTransform;
class UIImage;
}  // namespace engine

namespace tovo {

// The rate-us prompt: a backdrop that fades in and a card that slides in from above.
// It asks rarely and kindly: a chance that wins waits until the menu is bare (no panel,
// advert or toast over it, nothing about to open) and has stayed so for quietSeconds;
// it opens by itself at most once a week and never in the first launch; "Rate now"
// opens the game's page and "Never" ends the asking for good. No answer quits the game.
// "Rate now" counts only once the browser took the page: when none could, the player is
// told why and the prompt stays ready for another try. Once rated, the settings row
// opens the page itself.
class UIRateUs : public engine::Behaviour {
 public:
  static UIRateUs* instance;
  // 1: the player went to rate the game; 2: the player said never. Either way it never
  // opens by itself again.
  static constexpr const char* kVotedKey = "VOTED";
  static constexpr int kVotedRated = 1;
  static constexpr int kVotedNever = 2;
  // When it last opened by itself (stored date text).
  static constexpr const char* kLastShownKey = "RATE_SHOWN_TIME";
  // The game's page, unless the scene or the command line gives another.
  static constexpr const char* kDefaultRateUrl = "https://tovo.example.org/rate";

  engine::UIImage* background = nullptr;
  engine::RectTransform* content = nullptr;
  float timeAnim = 0.5f;
  float appearRateAtStart = 0.5f;
  float appearRateAtIdle = 0.4f;
  // How long the menu must have been bare before a won chance opens the prompt.
  float quietSeconds = 3.0f;
  // Days between two openings by chance.
  float daysBetween = 7.0f;
  std::string rateUrl = kDefaultRateUrl;
  bool isShowing = false;
  // Chance openings are allowed; cleared once the player answers, until the next launch.
  bool isAuto = true;
  bool backPressed = false;

  // 0: start-up chance, 1: menu chance, 2: back key, other: on demand (always; the
  // game's page itself once the player has rated).
  static void DOShow(int state);
  void Show();
  void Hide();
  // "Rate now" (true) or "Not now" (false).
  void Rate(bool happy);
  void Never();

  // A chance was won and waits for a bare menu.
  bool IsWaiting() const { return waiting_; }
  // The game's page is being opened.
  bool IsOpeningPage() const { return page_ != nullptr; }
  // Whether a chance opening is allowed at all now (answers, the week, the first launch).
  bool MayOpenByItself() const;

  static UIRateUs* Build(engine::RectTransform* canvas);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ShowByItself();
  void OpenPage(bool answer);
  void PageUpdate();
  bool waiting_ = false;
  std::shared_ptr<const engine::WebPage::Attempt> page_;
  // The page opens as the prompt's "Rate now", not from the settings row.
  bool pageIsAnswer_ = false;
  float quietFor_ = 0;
};

}  // namespace tovo
