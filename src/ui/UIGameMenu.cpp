#include "ui/UIGameMenu.h"

#include <string>

#include "platform/ui/Text.h"
#include "ui/UIBase.h"

namespace tovo {

void UIGameMenu::SetScore(bool isReset) {
  score = isReset ? 0 : score + 1;
  if (scoreTxt) scoreTxt->SetText(std::to_string(score));
}

void UIGameMenu::Show() {
  if (uiBase) uiBase->Show(false);
}

void UIGameMenu::Hide() {
  if (uiBase) uiBase->Hide(false, true);
}

}  // namespace tovo
