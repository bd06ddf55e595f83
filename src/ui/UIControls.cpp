/*
 * Lets the player move three keys, one at a time. waiting_ is the whole state: the action whose
 * key is awaited, or Count when there is none. Rebind starts the wait, Update polls for a key
 * while it lasts, and Finish ends it and notes the frame, so that TakesKeys can claim the keyboard
 * until that frame is over. The keys themselves live in ControlBindings, and Refresh writes the
 * captions from there.
 */
#include "ui/UIControls.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/KeyNames.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIBase.h"
#include "ui/UIFactory.h"

namespace tovo {

UIControls* UIControls::instance = nullptr;

namespace {
constexpr const char* kHelp = "Tap a key's button, then press the key you want";
// The action's value is its index in keyTxt, and Refresh casts the index back, so the three
// actions must have the values 0 to 2.
size_t I(ControlBindings::Action a) { return static_cast<size_t>(a); }
}  // namespace

void UIControls::Awake() { instance = this; }

void UIControls::OnDestroy() {
  // Only the current holder clears the pointer, so a panel destroyed after a newer one woke does
  // not wipe the newer one.
  if (instance == this) instance = nullptr;
}

std::string UIControls::Summary() {
  return ControlBindings::KeyName(Action::SteerLeft) + " " + ControlBindings::KeyName(Action::SteerRight) + " " +
         ControlBindings::KeyName(Action::TakeOff);
}

bool UIControls::IsShowing() const { return gameObject()->activeInHierarchy(); }

void UIControls::Show() {
  waiting_ = Action::Count;
  if (uiBase) uiBase->Show(false);
  if (statusTxt) statusTxt->SetText(kHelp);
  Refresh();
}

// Closing in the middle of a rebind keeps the old key, because nothing is written to
// ControlBindings until Update accepts a key. onClosed runs last, when the panel is already
// hidden.
void UIControls::Hide() {
  waiting_ = Action::Count;
  if (uiBase) uiBase->Hide(false, true);
  if (onClosed) onClosed();
}

void UIControls::CloseBtn_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  Hide();
}

void UIControls::Refresh() {
  for (size_t i = 0; i < keyTxt.size(); ++i) {
    const auto a = static_cast<Action>(i);
    if (keyTxt[i]) keyTxt[i]->SetText(waiting_ == a ? "press a key\u2026" : ControlBindings::KeyName(a));
  }
}

void UIControls::Rebind(Action action) {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  // A second tap on another row simply moves the wait. Tap steer left, then take off: only take
  // off gets the next key, and since Refresh redraws all rows, steer left shows its own key again.
  waiting_ = action;
  if (statusTxt) {
    statusTxt->SetText(std::string("The key for ") + ControlBindings::ActionName(action) + "? Escape keeps the old one");
  }
  Refresh();
}

void UIControls::Finish() {
  // Cleared before Refresh, or the row would go on asking for a key.
  waiting_ = Action::Count;
  finishedFrame_ = engine::Time::frameCount();
  Refresh();
}

void UIControls::CancelRebind() {
  // With no wait under way the status line is left alone, so a message just written by Update
  // survives a back key in the same frame.
  if (!waiting()) return;
  Finish();
  if (statusTxt) statusTxt->SetText(kHelp);
}

void UIControls::RestoreDefaults_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  ControlBindings::RestoreDefaults();
  // Also drops a rebind under way and redraws the captions with the restored keys.
  Finish();
  if (statusTxt) statusTxt->SetText("The default keys again");
}

// If the key comes in frame 500, this holds through frame 500 and is false from 501, so that one
// press is not also read as a command elsewhere.
bool UIControls::TakesKeys() const { return waiting() || finishedFrame_ == engine::Time::frameCount(); }

void UIControls::BackKey() {
  // The Escape that ended a rebind this frame is not also a close.
  if (TakesKeys()) {
    // Works whichever runs first. If Update has already ended the wait, this does nothing; if not,
    // it ends the wait and Update then returns early.
    CancelRebind();
    return;
  }
  CloseBtn_OnClick();
}

void UIControls::Update() {
  if (!waiting()) return;
  const int key = engine::Input::FirstScancodeDown();
  if (key < 0) return;
  // Tested before Bindable, so that Escape cancels and does not get the refusal message.
  if (key == engine::Scancode::Escape) {
    CancelRebind();
    return;
  }
  // A refused key leaves the wait on, so the player can press another straight away.
  if (!ControlBindings::Bindable(key)) {
    if (statusTxt) statusTxt->SetText(engine::Scancode::Name(key) + " works the screens; pick another key");
    return;
  }
  // Copied because Finish resets waiting_, and the status line still needs the action. Set comes
  // before Finish, whose Refresh reads the new key name.
  const Action action = waiting_;
  ControlBindings::Set(action, key);
  Finish();
  if (statusTxt) statusTxt->SetText(std::string(ControlBindings::ActionName(action)) + ": " + ControlBindings::KeyName(action));
}

UIControls* UIControls::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UIControls", canvas);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->startHidden = true;
  auto* screen = root->gameObject()->AddComponent<UIControls>();
  screen->uiBase = base;
  UIFactory::SolidFill("Dim", root, P::Dim);
  engine::UIImage* card = UIFactory::Image("Card", root, "Panel", {0.5f, 0.5f}, {0, 0}, {640, 900});
  card->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* cardRt = card->rectTransform();
  UIFactory::Label("Title", cardRt, "CONTROLS", 52, {0.5f, 1}, {0, -84}, {520, 70}, P::Accent, TextAlign::Center,
                   true);
  engine::Button* close = UIFactory::Button("CloseButton", cardRt, "Button_Round", {1, 1}, {-70, -70}, {88, 88},
                                            [screen] { screen->CloseBtn_OnClick(); });
  engine::UIImage* cross = UIFactory::Image("Close", close->rectTransform(), "Close", {0.5f, 0.5f}, {0, 0}, {48, 48});
  cross->raycastTarget = false;

  struct Row {
    const char* name;
    Action action;
    float y;
  };
  // Rows are 110 apart and the buttons 90 tall, which leaves a gap of 20 between them.
  const Row rows[] = {{"SteerLeftButton", Action::SteerLeft, 250},
                      {"SteerRightButton", Action::SteerRight, 140},
                      {"TakeOffButton", Action::TakeOff, 30}};
  for (const Row& r : rows) {
    UIFactory::Label(std::string(r.name) + " Label", cardRt, ControlBindings::ActionName(r.action), 34, {0.5f, 0.5f},
                     {-130, r.y}, {260, 60}, P::Text, TextAlign::Left, true);
    // Captured by value: the click comes long after Build has returned and rows is gone.
    const Action action = r.action;
    engine::Button* b = UIFactory::Button(r.name, cardRt, "Button_Pill", {0.5f, 0.5f}, {140, r.y}, {240, 90},
                                          [screen, action] { screen->Rebind(action); });
    if (auto* image = b->gameObject()->GetComponent<engine::UIImage>()) image->type = engine::UIImage::Type::Sliced;
    // Left empty here; Show calls Refresh, which fills in the key names.
    screen->keyTxt[I(r.action)] = UIFactory::Label(std::string(r.name) + " Key", b->rectTransform(), "", 34,
                                                   {0.5f, 0.5f}, {0, 0}, {210, 70}, P::Text, TextAlign::Center, true);
  }
  UIFactory::Label("Fixed", cardRt,
                   "\u2190/\u2192 steer too \u00b7 Escape or P pauses \u00b7 Return or Space presses", 24,
                   {0.5f, 0.5f}, {0, -70}, {580, 40}, P::SoftText);
  UIFactory::Label("Pad", cardRt, "Gamepad: A takes off \u00b7 stick or D-pad steers \u00b7 Start pauses \u00b7 B back",
                   24, {0.5f, 0.5f}, {0, -115}, {580, 40}, P::SoftText);
  engine::Button* restore = UIFactory::Button("RestoreButton", cardRt, "Button_Pill_Green", {0.5f, 0.5f}, {0, -220},
                                              {420, 100}, [screen] { screen->RestoreDefaults_OnClick(); },
                                              "RESTORE DEFAULTS", 34);
  if (auto* image = restore->gameObject()->GetComponent<engine::UIImage>()) image->type = engine::UIImage::Type::Sliced;
  screen->statusTxt = UIFactory::Label("Status", cardRt, kHelp, 26, {0.5f, 0.5f}, {0, -330}, {580, 44}, P::SoftText);
  return screen;
}

}  // namespace tovo
