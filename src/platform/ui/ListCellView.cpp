/*
 * Ensures a cell has a RectTransform and, when destroyed, has the list that owns it drop its
 * reference.
 */
#include "platform/ui/ListCellView.h"

#include "platform/ui/RecyclingListView.h"
#include "platform/ui/RectTransform.h"

namespace engine {

ListCellView::~ListCellView() {
  if (owner_) owner_->ForgetCell(this);
}

RectTransform* ListCellView::rectTransform() const { return RectTransform::Of(gameObject()); }

void ListCellView::Awake() { RectTransform::Of(gameObject()); }

}  // namespace engine
