#pragma once

#include <string>

#include "platform/engine/Behaviour.h"

namespace engine {

class Prefab;
class RecyclingListView;
class RectTransform;

// The behaviour at the root of a list cell. A recycling list keeps cells made from one
// template for reuse: one that scrolls out of view is put aside (inactive) and handed
// out again for the next row that needs that template.
class ListCellView : public Behaviour {
 public:
  ~ListCellView() override;

  // A name for the kind of cell; the list itself tells templates apart by their Prefab.
  std::string cellIdentifier;
  int dataIndex = -1;  // the row shown, while on show
  int cellIndex = -1;  // slot among the cells on show when it was handed out

  // Called by RecyclingListView::RefreshActiveCellViews for every cell on show.
  virtual void RefreshCellView() {}

  RectTransform* rectTransform() const;
  RecyclingListView* listView() const { return owner_; }

 protected:
  void Awake() override;

 private:
  friend class RecyclingListView;
  RecyclingListView* owner_ = nullptr;
  const Prefab* template_ = nullptr;
  bool inUse_ = false;
};

}  // namespace engine
