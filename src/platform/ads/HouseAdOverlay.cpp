/*
 * Builds the advert canvas once in Awake, then mirrors the house provider each frame: the provider
 * holds the state and this view keeps only what it last drew. Update switches the canvas on or
 * off, and Refresh copies the creative, countdown, bar and close button onto the widgets. The
 * close click is the one thing that flows back, and the canvas goes when Update next finds nothing
 * showing. Pictures are looked up only while building, so spriteLookup has to be set before Awake.
 */
#include "platform/ads/HouseAdOverlay.h"

#include <string>

#include "platform/ads/AdService.h"
#include "platform/ads/HouseAdProvider.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"

namespace engine {
namespace {

struct Creative {
  const char* headline;
  const char* body;
};

// The game's own adverts: they point the player at parts of the game.
constexpr Creative kCreatives[] = {
    {"Play your own music", "Add any song from your computer and hop to its beat."},
    {"Go for three stars", "Reach 90% of a song's first pass; continues count."},
    {"Free coins", "Tap the coin button on the main menu whenever it shows."},
    {"Gifts every day", "Come back tomorrow: the daily reward grows each day."},
};
constexpr int kCreativeCount = sizeof(kCreatives) / sizeof(kCreatives[0]);

// Callers pass the same point for both anchors, which pins the box to one spot of its parent: {1,
// 1} for the close button, the centre for the rest.
RectTransform* Box(const char* name, RectTransform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                   Vector2 size) {
  RectTransform* rt = RectTransform::Create(name, parent);
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetAnchoredPosition(position);
  rt->SetSizeDelta(size);
  return rt;
}

// The text is left unset: fixed labels set it on the returned pointer, and Refresh fills the
// headline, body and countdown.
Text* Label(const char* name, RectTransform* parent, Vector2 position, Vector2 size, float fontSize, bool bold,
            Color color) {
  RectTransform* rt = Box(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  Text* text = rt->gameObject()->AddComponent<Text>();
  text->fontSize = fontSize;
  text->bold = bold;
  text->bestFit = true;
  text->SetColor(color);
  return text;
}

}  // namespace

std::function<std::shared_ptr<const Sprite>(const std::string&)> HouseAdOverlay::spriteLookup;

namespace {

// A picture of the game's, stretched by its slices; the plain colour without one.
UIImage* Dress(RectTransform* rt, const char* sprite, Color color) {
  UIImage* image = rt->gameObject()->AddComponent<UIImage>();
  // Calling an empty std::function throws, so it is tested before the name is looked up.
  if (HouseAdOverlay::spriteLookup) {
    if (auto s = HouseAdOverlay::spriteLookup(sprite)) {
      image->SetSprite(std::move(s));
      image->type = UIImage::Type::Sliced;
    }
  }
  image->SetColor(color);
  return image;
}

}  // namespace

void HouseAdOverlay::Awake() { Build(); }

// Pieces are created back to front, the fill before the frame and the labels after both; keep that
// order when adding one.
void HouseAdOverlay::Build() {
  RectTransform* root = RectTransform::Create("HouseAdCanvas");
  // The canvas is a child, so hiding it leaves this object active and its Update can show the
  // canvas again.
  root->transform()->SetParent(transform());
  canvas_ = root->gameObject();
  UICanvas* canvas = canvas_->AddComponent<UICanvas>();
  canvas->sortOrder = kSortOrder;
  canvas->blocksLowerCanvases = true;

  // The backdrop catches every pointer event, so nothing below can be touched.
  RectTransform* backdrop = RectTransform::Create("Backdrop", root);
  backdrop->Stretch();
  backdrop->gameObject()->AddComponent<UIImage>()->SetColor({0.02f, 0.01f, 0.06f, 0.94f});

  RectTransform* card = Box("Card", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 760});
  // Opaque like the game's cards: a solid fill inside the panel's rim.
  RectTransform* fill = Box("Fill", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600 - 32, 760 - 32});
  // At 568 by 728 and centred, the fill leaves 16 units of the card free on each side for the rim.
  Dress(fill, "White_Rounded", {0.11f, 0.06f, 0.24f, 1});
  RectTransform* frame = Box("Frame", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 760});
  Dress(frame, "Panel", spriteLookup ? Color::White() : Color{0.20f, 0.13f, 0.38f, 1})->raycastTarget = false;

  Text* tag = Label("Tag", card, {-220, 340}, {120, 40}, 24, true, {1, 0.85f, 0.3f, 1});
  tag->SetText("AD");
  headline_ = Label("Headline", card, {0, 170}, {520, 140}, 48, true, Color::White());
  body_ = Label("Body", card, {0, 10}, {520, 160}, 30, false, {0.86f, 0.84f, 0.95f, 1});
  countdown_ = Label("Countdown", card, {0, -230}, {520, 60}, 30, true, {1, 0.85f, 0.3f, 1});

  RectTransform* track = Box("Track", card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {480, 16});
  Dress(track, "White_Rounded", {1, 1, 1, 0.12f});
  track_ = track->gameObject();
  // A child of the track, so Refresh hides both by switching off the track alone.
  RectTransform* bar = Box("Progress", track, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {480, 16});
  // Added without Dress, which may set the type to Sliced; the fill amount set in Refresh needs
  // Filled.
  progress_ = bar->gameObject()->AddComponent<UIImage>();
  progress_->type = UIImage::Type::Filled;
  progress_->fillMethod = FillMethod::Horizontal;
  progress_->SetColor({1, 0.85f, 0.3f, 1});

  RectTransform* close = Box("CloseBtn", card, {1, 1}, {1, 1}, {-56, -56}, {88, 88});
  // Both pictures must be found for the full look. With only one, the button keeps its faint tint
  // and a letter X.
  const bool dressed = spriteLookup && spriteLookup("Button_Round") && spriteLookup("Close");
  Dress(close, "Button_Round", dressed ? Color::White() : Color{1, 1, 1, 0.18f});
  close_ = close->gameObject()->AddComponent<Button>();
  close_->onClick.Subscribe(this, &HouseAdOverlay::CloseBtn_OnClick);
  if (dressed) {
    RectTransform* cross = Box("Cross", close, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {48, 48});
    UIImage* icon = cross->gameObject()->AddComponent<UIImage>();
    icon->SetSprite(spriteLookup("Close"));
    // The cross lies over the middle of the button and must not take the click meant for it.
    icon->raycastTarget = false;
  } else {
    Label("X", close, {0, 0}, {88, 88}, 40, true, Color::White())->SetText("X");
  }

  // Hidden until Update finds an advert, so the empty card is not shown first.
  canvas_->SetActive(false);
}

void HouseAdOverlay::Update() {
  // The cast gives null for a missing provider and for one of another kind; both count as nothing
  // showing.
  auto* provider = dynamic_cast<HouseAdProvider*>(AdService::Provider());
  const bool showing = provider && provider->showing() != HouseAdProvider::Showing::None;
  if (canvas_->activeSelf() != showing) canvas_->SetActive(showing);
  if (showing) Refresh(*provider);
}

void HouseAdOverlay::Refresh(HouseAdProvider& provider) {
  if (provider.creative() != shownCreative_) {
    shownCreative_ = provider.creative();
    // Wraps the provider's number into the table: with four entries, 5 picks index 1. A negative
    // number could give a negative index.
    const Creative& c = kCreatives[shownCreative_ % kCreativeCount];
    headline_->SetText(c.headline);
    body_->SetText(c.body);
    // Forces the countdown to be written again. A rewarded advert can end on "Reward in 0 s", and
    // an interstitial also counts as 0, so without this the old text would stay.
    shownSeconds_ = -1;
  }
  const bool rewarded = provider.showing() == HouseAdProvider::Showing::Rewarded;
  const int seconds = rewarded ? provider.SecondsLeft() : 0;
  if (seconds != shownSeconds_) {
    shownSeconds_ = seconds;
    countdown_->SetText(rewarded ? "Reward in " + std::to_string(seconds) + " s" : std::string());
  }
  // The bar fills toward what the player waits for: the reward, or the close button.
  const double length =
      rewarded ? provider.settings().countdownSeconds : provider.settings().interstitialCloseDelaySeconds;
  // A rewarded advert keeps its bar to the end; an interstitial loses it once the close button is
  // there.
  const bool waiting = rewarded || !provider.CloseVisible();
  if (track_->activeSelf() != waiting) track_->SetActive(waiting);
  if (waiting) {
    // 1.5 s into a 5 s countdown gives 0.3. A length of zero counts as full, which avoids the
    // division.
    const double part = length > 0 ? provider.ShownSeconds() / length : 1.0;
    progress_->SetFillAmount(static_cast<float>(part < 0 ? 0 : part > 1 ? 1 : part));
  }
  GameObject* close = close_->gameObject();
  if (close->activeSelf() != provider.CloseVisible()) close->SetActive(provider.CloseVisible());
}

// Looks the provider up afresh, as no pointer to it is kept between frames.
void HouseAdOverlay::CloseBtn_OnClick() {
  if (auto* provider = dynamic_cast<HouseAdProvider*>(AdService::Provider())) provider->Close();
}

}  // namespace engine
