/*
 * Fills the settings list and carries out what its rows are tapped for. OnEnable rebuilds the rows
 * and reloads the list, which then asks this class, as its delegate, for the count, height and
 * cell of each row. A tapped cell sends back its row's id; CellButtonReceiveClicked turns that
 * into the row's name and picks the action by it. Settings changed on the spot are reread by the
 * cell once the callback returns, while the audio offset and controls panels reload the list when
 * they close.
 */
#include "ui/UISettingManager.h"

#include <string>

#include "data/GameSetting.h"
#include "engine/Version.h"
#include "gameplay/GameCore.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIAudioOffset.h"
#include "ui/UIBase.h"
#include "ui/UIControls.h"
#include "ui/UIFactory.h"
#include "ui/UIManager.h"
#include "ui/UIRateUs.h"
#include "ui/UISettingView.h"
#include "ui/UIToast.h"

namespace tovo {

void UISettingManager::Start() {
  if (scroller) scroller->SetDelegate(this);
}

void UISettingManager::OnEnable() {
  // The order here is the order on screen, and the id is what a tapped cell reports. The name is a
  // key as well as a caption: it is compared exactly, case included, in CellButtonReceiveClicked
  // and in UISettingView's FrameOf and SetDetail, so a renamed row must be renamed there too.
  data = {{1, "SOUND"},     {2, "MUSIC"},     {3, "LANGUAGE"},     {4, "RATE"},
          {5, "SHARE"},     {6, "Own songs"}, {7, "Audio offset"}, {8, "REMINDERS"},
          {9, "Controls"}};
  if (versionTxt) versionTxt->SetText(std::string("Tovo-") + engine::kVersion);
  if (scroller) scroller->ReloadData();
  // SHARE starts a routine only while this handle is empty, so emptying it lets each opening share
  // once more.
  shareRoutine.Reset();
}

int UISettingManager::GetNumberOfCells(engine::RecyclingListView&) { return static_cast<int>(data.size()); }

float UISettingManager::GetCellViewSize(engine::RecyclingListView&, int) { return cellSize; }

engine::ListCellView* UISettingManager::GetCellView(engine::RecyclingListView& view, int dataIndex, int) {
  auto* cell = dynamic_cast<UISettingView*>(view.GetOrCreateCell(cellViewTemplate));
  if (!cell) return nullptr;
  // Set again on every call, since a cell taken from the list may have served another row before.
  cell->cellButtonReceiveClicked = [this](int id) { CellButtonReceiveClicked(id); };
  const size_t row = static_cast<size_t>(dataIndex);
  // The cell copies the row, so the pointer into data is needed just for this call. An index past
  // the end yields null and a blank cell; -1 does too, because the cast turns it into a huge
  // number.
  cell->SetData(row < data.size() ? &data[row] : nullptr);
  return cell;
}

void UISettingManager::CellButtonReceiveClicked(int id) {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  const SettingData* row = nullptr;
  for (const SettingData& d : data) {
    if (d.id == id) {
      row = &d;
      break;
    }
  }
  if (!row) {
    engine::Log::Write("Setting '" + std::to_string(id) + "' is not existed!");
    return;
  }
  const std::string name = row->name;
  engine::Log::Write("Setting '" + name + "' is clicked!");
  if (name == "LANGUAGE") {
    // This branch and the other Change calls below need no reload: the tapped UISettingView runs
    // SetDetail after this method returns and picks up the new value.
    GameSetting::ChangeLanguage();
  } else if (name == "MUSIC") {
    GameSetting::ChangeMusic();
  } else if (name == "SOUND") {
    GameSetting::ChangeSound();
  } else if (name == "Own songs") {
    GameSetting::ChangeOwnSongs();
  } else if (name == "REMINDERS") {
    GameSetting::ChangeReminders();
  } else if (name == "RATE") {
    // Any state other than 0, 1 or 2 asks on demand, with no chance drawn: the prompt shows, or
    // the game's page opens if the player has already rated.
    UIRateUs::DOShow(-1);
  } else if (name == "Audio offset") {
    if (UIAudioOffset* panel = UIAudioOffset::instance) {
      // The value changes while the panel is open, after the tapped cell has already reread it, so
      // the list is reloaded on closing. The callback is set before Show so that it is in place
      // for the first close.
      panel->onClosed = [this] {
        if (scroller) scroller->ReloadData();
      };
      panel->Show();
    }
  } else if (name == "Controls") {
    if (UIControls* panel = UIControls::instance) {
      panel->onClosed = [this] {
        if (scroller) scroller->ReloadData(true);
      };
      panel->Show();
    }
  } else if (name == "SHARE") {
    UIToast::Log("In processing. Please wait a minute.", 1.0f);
    // One share per opening of the screen, however often the row is tapped.
    if (!shareRoutine && UIManager::instance) shareRoutine = StartCoroutine(UIManager::instance->TakeSSAndShare());
  }
}

void UISettingManager::CloseBtn_OnClick() {
  engine::SoundPlayer::PlaySound(engine::SoundPlayer::Sfx::button);
  if (uiBase) uiBase->Hide(false, true);
}

void UISettingManager::DebugBtn_OnClick() {
  // The flag belongs to GameCore, not to this screen, so it keeps its value after the panel
  // closes. The toast reads it after the flip and shows the new one.
  GameCore::IsDebug = !GameCore::IsDebug;
  UIToast::Log(std::string("IsDebug: ") + (GameCore::IsDebug ? "True" : "False"), 2.0f);
}

UISettingManager* UISettingManager::Build(engine::RectTransform* canvas) {
  using engine::TextAlign;
  using P = UIFactory::Palette;
  engine::RectTransform* root = UIFactory::Fill("UISetting", canvas);
  auto* base = root->gameObject()->AddComponent<UIBase>();
  base->rect = root;
  base->startHidden = true;
  auto* screen = root->gameObject()->AddComponent<UISettingManager>();
  screen->uiBase = base;
  // A row is as tall as its frame sprite (plus a gap), so the icon badge keeps its shape.
  screen->cellSize = 132;

  // The dim backdrop catches every touch meant for the menu beneath.
  UIFactory::SolidFill("Dim", root, P::Dim);
  engine::UIImage* card = UIFactory::Image("Card", root, "Panel", {0.5f, 0.5f}, {0, 10}, {640, 960});
  card->type = engine::UIImage::Type::Sliced;
  engine::RectTransform* cardRt = card->rectTransform();

  UIFactory::Label("Title", cardRt, "SETTINGS", 56, {0.5f, 1}, {0, -84}, {420, 72}, P::Accent, TextAlign::Center,
                   true);
  engine::Button* close = UIFactory::Button("CloseButton", cardRt, "Button_Round", {1, 1}, {-70, -70}, {88, 88},
                                            [screen] { screen->CloseBtn_OnClick(); });
  engine::UIImage* cross = UIFactory::Image("Close", close->rectTransform(), "Close", {0.5f, 0.5f}, {0, 0}, {48, 48});
  // The cross lies over the button, so it must let touches through to it.
  cross->raycastTarget = false;

  // The window is five rows high, 660, while nine rows of 132 take 1188, so the rest is reached by
  // scrolling.
  engine::RectTransform* listRt = UIFactory::Rect("Rows", cardRt, {0.5f, 1}, {0, -140}, {560, 5 * 132}, {0.5f, 1});
  screen->scroller = listRt->gameObject()->AddComponent<engine::RecyclingListView>();
  screen->scroller->movementType = engine::RecyclingListView::MovementType::Clamped;
  // Cells are built later, when the list needs them, and read cellSize through screen at that
  // moment, so it has to be set by then.
  screen->cellViewTemplate = engine::Prefab([screen](engine::Transform* parent) {
    return UISettingView::Build(parent, screen->cellSize)->gameObject();
  });

  UIFactory::Button("DebugButton", cardRt, "Button_Pill", {0.5f, 0}, {0, 112}, {200, 70},
                    [screen] { screen->DebugBtn_OnClick(); }, "DEBUG", 28);
  // Shows the bare prefix until OnEnable writes the full version text.
  screen->versionTxt = UIFactory::Label("Version", cardRt, "Tovo-", 24, {0.5f, 0}, {0, 46}, {420, 34}, P::SoftText);
  return screen;
}

}  // namespace tovo
