#pragma once

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Ease.h"
#include "platform/engine/Tween.h"
#include "platform/ui/PointerHandlers.h"

namespace engine {

class IListViewDelegate;
class ListCellView;
class Prefab;
class RectTransform;

// A vertical list that keeps scene objects only for the rows on show (plus a margin).
// Its own rectangle is the viewport; its first child is the content, anchored to the
// top and as tall as all rows, whose anchored y is the scroll position: 0 at the top,
// growing as the list scrolls down. Rows are laid out top to bottom at the sizes the
// delegate gives; each cell's root is stretched across the content's width and put in
// its place again every frame (animate a child of the cell, not its root). The content
// is made at Awake when the object has no child yet.
//
// Scrolls by drag (with coasting and an elastic or clamped end), by the wheel, and by
// ScrollToIndex. Scrolling over rows whose cells already exist allocates nothing.
class RecyclingListView : public Behaviour,
                          public IInitializePotentialDragHandler,
                          public IBeginDragHandler,
                          public IDragHandler,
                          public IEndDragHandler,
                          public IScrollHandler,
                          public IRaycastTarget {
 public:
  enum class MovementType { Elastic, Clamped };

  ~RecyclingListView() override;

  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;          // seconds to spring back from past an end
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed left after one second of coasting
  float scrollSensitivity = 60;     // pixels per wheel step
  float spacing = 0;                // between rows
  float paddingTop = 0, paddingBottom = 0;
  float visibleMargin = 0;          // rows this far outside the viewport are kept too

  IListViewDelegate* delegate() const { return delegate_; }
  // The list fills itself from the new delegate on its next frame, so a screen may set
  // itself as delegate after it asked for a reload.
  void SetDelegate(IListViewDelegate* d);

  // Asks the delegate again for the number of rows and their sizes and rebinds the rows
  // on show. The list goes back to the top unless told to keep its place.
  void ReloadData(bool keepPosition = false);
  // Binds the rows on show again through RefreshCellView.
  void RefreshActiveCellViews();

  // For the delegate's GetCellView: a put-aside cell made from this template, or a new one.
  ListCellView* GetOrCreateCell(const Prefab& cellTemplate);

  RectTransform* content();
  RectTransform* viewport() const;

  float scrollPosition();
  void SetScrollPosition(float y);
  // The furthest the list scrolls down (0 when everything fits).
  float ScrollSize();
  float velocity() const { return velocity_; }
  bool isDragging() const { return dragging_; }
  // Some list scrolled in the current frame (a drag, a coast, a spring back).
  static bool AnyScrolledThisFrame();

  // Scrolls so that the row's top is at the viewport's top (as far as the list goes).
  // A duration of 0 or less jumps at once; the returned tween can be chained or killed.
  Tween ScrollToIndex(int dataIndex, float duration, Ease ease = Ease::OutQuad);

  int NumberOfCells() const { return count_; }
  float CellTop(int dataIndex) const;
  // The cell showing a row, or null when the row is not on show.
  ListCellView* GetCellViewAtDataIndex(int dataIndex) const;
  int ActiveCellCount() const { return static_cast<int>(active_.size()); }
  // Every cell this list has made and still owns, on show or put aside.
  int CreatedCellCount() const { return static_cast<int>(created_.size()); }

  void OnInitializePotentialDrag(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void OnScroll(const PointerEventData& e) override;
  bool IsRaycastTarget() const override { return enabled(); }

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  friend class ListCellView;
  struct Slot {
    int dataIndex;
    ListCellView* cell;
  };
  struct Spare {
    const Prefab* key;
    std::vector<ListCellView*> cells;
  };

  void ForgetCell(ListCellView* cell);
  void StopMotion();
  float ViewHeight();
  float ContentHeight() const;
  // Makes sure the rows in view have cells and the rows out of view do not.
  void RefreshVisible();
  void PutAside(ListCellView* cell);
  void HideSpares();
  void RecycleAll();
  ListCellView* MakeCell(int dataIndex, int slotIndex);
  void Place(ListCellView* cell, int dataIndex);

  IListViewDelegate* delegate_ = nullptr;
  bool reloadPending_ = false;
  RectTransform* content_ = nullptr;
  int count_ = 0;
  std::vector<float> tops_, bottoms_;
  std::vector<Slot> active_;
  std::vector<Spare> spares_;
  std::vector<ListCellView*> created_;
  float velocity_ = 0;
  float previous_ = 0;
  bool dragging_ = false;
  float dragStartPointer_ = 0, dragStartContent_ = 0;
  float laidOutAt_ = -1, laidOutHeight_ = -1;
};

}  // namespace engine
