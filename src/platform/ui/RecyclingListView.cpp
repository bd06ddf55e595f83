/*
 * Turns a row count and row sizes from the delegate into running tops and bottoms, then gives
 * cells only to the rows that overlap the view. A reload, jump, wheel step or drag moves the
 * content and ends in RefreshVisible, which puts cells that left aside and asks the delegate for
 * the missing ones. LateUpdate adds coasting and spring back, then puts every cell on show back in
 * its place. The slots in active_ stay in ascending row order without gaps, and both trimming and
 * growing the range rely on that.
 */
#include "platform/ui/RecyclingListView.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/ObjectPool.h"
#include "platform/engine/Time.h"
#include "platform/ui/IListViewDelegate.h"
#include "platform/ui/ListCellView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollPhysics.h"

namespace engine {

// A scroll tween's callbacks hold this list, so it has to end here. Cells may outlive the list and
// must not keep a pointer to it.
RecyclingListView::~RecyclingListView() {
  if (Engine::HasCurrent()) Engine::Current().tweens().Kill(this);
  for (ListCellView* cell : created_) cell->owner_ = nullptr;
}

void RecyclingListView::Awake() {
  RectTransform::Of(gameObject())->clipsChildren = true;
  content();
  active_.reserve(32);
  spares_.reserve(4);
  created_.reserve(32);
}

void RecyclingListView::SetDelegate(IListViewDelegate* d) {
  delegate_ = d;
  reloadPending_ = true;
}

RectTransform* RecyclingListView::viewport() const { return RectTransform::Of(gameObject()); }

RectTransform* RecyclingListView::content() {
  if (content_) return content_;
  Transform* self = transform();
  content_ = self->childCount() > 0 ? RectTransform::OfChild(self->GetChild(0)) : nullptr;
  if (!content_) {
    GameObject* go = gameObject()->scene()->Create("Content", gameObject());
    content_ = go->AddComponent<RectTransform>();
    // The content comes first: whatever was there moves behind it, in its order.
    for (int n = self->childCount() - 1; n > 0; --n) {
      // With children A, B and Content, the two passes give B, Content, A and then Content, A, B.
      Transform* t = self->GetChild(0);
      t->SetParent(nullptr);
      t->SetParent(self);
    }
  }
  // With anchors and pivot on the top edge, a positive anchored y lifts the content and brings
  // lower rows into view, so that y serves directly as the scroll position.
  content_->SetAnchors({0, 1}, {1, 1});
  content_->SetPivot({0.5f, 1});
  content_->SetSizeDelta({0, ContentHeight()});
  return content_;
}

float RecyclingListView::ViewHeight() { return viewport()->rect().height; }

// The last bottom already includes the top padding and no trailing spacing. Two rows of 50 with
// spacing 5 and padding 10 at both ends have bottoms 60 and 115, which makes 125.
float RecyclingListView::ContentHeight() const {
  return (bottoms_.empty() ? paddingTop : bottoms_.back()) + paddingBottom;
}

float RecyclingListView::ScrollSize() { return std::max(0.0f, ContentHeight() - ViewHeight()); }

float RecyclingListView::scrollPosition() { return content()->anchoredPosition().y; }

void RecyclingListView::SetScrollPosition(float y) {
  RectTransform* c = content();
  Vector2 p = c->anchoredPosition();
  p.y = Clamp(y, 0.0f, ScrollSize());
  c->SetAnchoredPosition(p);
  // Keeps a jump from being read as drag speed in the next LateUpdate.
  previous_ = p.y;
  RefreshVisible();
}

float RecyclingListView::CellTop(int dataIndex) const {
  if (dataIndex < 0 || dataIndex >= count_) return 0;
  return tops_[static_cast<size_t>(dataIndex)];
}

// Also null when the row is in range but its slot has no cell.
ListCellView* RecyclingListView::GetCellViewAtDataIndex(int dataIndex) const {
  for (const Slot& s : active_) {
    if (s.dataIndex == dataIndex) return s.cell;
  }
  return nullptr;
}

void RecyclingListView::StopMotion() {
  if (Engine::HasCurrent()) Engine::Current().tweens().Kill(this);
  velocity_ = 0;
}

void RecyclingListView::ReloadData(bool keepPosition) {
  // Cleared before the delegate is called, so a SetDelegate made during the reload still gets its
  // own.
  reloadPending_ = false;
  RecycleAll();
  count_ = delegate_ ? std::max(0, delegate_->GetNumberOfCells(*this)) : 0;
  tops_.resize(static_cast<size_t>(count_));
  bottoms_.resize(static_cast<size_t>(count_));
  float y = paddingTop;
  for (int i = 0; i < count_; ++i) {
    // Negative sizes count as 0. With spacing of 0 or more this keeps both arrays ascending, as
    // the binary searches in RefreshVisible require.
    float size = std::max(0.0f, delegate_->GetCellViewSize(*this, i));
    tops_[static_cast<size_t>(i)] = y;
    bottoms_[static_cast<size_t>(i)] = y + size;
    y += size + spacing;
  }
  RectTransform* c = content();
  c->SetSizeDelta({c->sizeDelta().x, ContentHeight()});
  StopMotion();
  // A kept position is clamped to the new height, so a list that got shorter ends at its last
  // rows.
  SetScrollPosition(keepPosition ? scrollPosition() : 0);
}

void RecyclingListView::RefreshActiveCellViews() {
  for (const Slot& s : active_) {
    if (s.cell) s.cell->RefreshCellView();
  }
}

ListCellView* RecyclingListView::GetOrCreateCell(const Prefab& cellTemplate) {
  Spare* spare = nullptr;
  for (Spare& s : spares_) {
    if (s.key == &cellTemplate) spare = &s;
  }
  if (spare && !spare->cells.empty()) {
    ListCellView* cell = spare->cells.back();
    spare->cells.pop_back();
    cell->inUse_ = true;
    cell->gameObject()->SetActive(true);
    return cell;
  }

  RectTransform* c = content();
  GameObject* go = cellTemplate.Instantiate(c->transform());
  if (!go) {
    Log::Write("RecyclingListView: the cell template made nothing");
    return nullptr;
  }
  if (go->transform()->parent() != c->transform()) go->transform()->SetParent(c->transform());
  ListCellView* cell = go->GetComponent<ListCellView>();
  if (!cell) {
    Log::Write("RecyclingListView: the cell template has no ListCellView at its root");
    go->scene()->Destroy(go);
    return nullptr;
  }
  // PutAside finds the spare list by template, so the entry has to exist before the cell can come
  // back.
  if (!spare) {
    spares_.push_back({&cellTemplate, {}});
    spares_.back().cells.reserve(16);
  }
  cell->owner_ = this;
  cell->template_ = &cellTemplate;
  cell->inUse_ = true;
  created_.push_back(cell);
  go->SetActive(true);
  return cell;
}

// The inUse_ check keeps a cell from entering the spares twice. The cell stays active until
// HideSpares, so one taken again in the same pass isn't switched off and on.
void RecyclingListView::PutAside(ListCellView* cell) {
  if (!cell || !cell->inUse_) return;
  cell->inUse_ = false;
  cell->dataIndex = -1;
  for (Spare& s : spares_) {
    if (s.key == cell->template_) {
      s.cells.push_back(cell);
      return;
    }
  }
}

void RecyclingListView::HideSpares() {
  for (Spare& s : spares_) {
    for (size_t i = 0; i < s.cells.size(); ++i) {
      GameObject* go = s.cells[i]->gameObject();
      if (go->activeSelf()) go->SetActive(false);
    }
  }
}

void RecyclingListView::RecycleAll() {
  for (const Slot& s : active_) PutAside(s.cell);
  active_.clear();
}

// A slot on show is emptied, not erased, to keep active_ free of gaps. That is why users of a
// slot's cell check for null.
void RecyclingListView::ForgetCell(ListCellView* cell) {
  std::erase(created_, cell);
  for (Slot& s : active_) {
    if (s.cell == cell) s.cell = nullptr;
  }
  for (Spare& s : spares_) std::erase(s.cells, cell);
}

void RecyclingListView::Place(ListCellView* cell, int dataIndex) {
  RectTransform* rt = cell->rectTransform();
  size_t i = static_cast<size_t>(dataIndex);
  rt->SetAnchors({0, 1}, {1, 1});
  rt->SetPivot({0.5f, 1});
  rt->SetSizeDelta({0, bottoms_[i] - tops_[i]});
  // The content is y up with its top as the reference, so a row whose top is 65 sits at -65.
  rt->SetAnchoredPosition({0, -tops_[i]});
}

ListCellView* RecyclingListView::MakeCell(int dataIndex, int slotIndex) {
  ListCellView* cell = delegate_->GetCellView(*this, dataIndex, slotIndex);
  if (!cell) {
    Log::Format("RecyclingListView: no cell for row {}", dataIndex);
    // The caller stores the null in the slot, so the row isn't asked for again while it stays in
    // range.
    return nullptr;
  }
  cell->inUse_ = true;
  cell->dataIndex = dataIndex;
  cell->cellIndex = slotIndex;
  Place(cell, dataIndex);
  return cell;
}

void RecyclingListView::RefreshVisible() {
  const float pos = content()->anchoredPosition().y;
  const float view = ViewHeight();
  laidOutAt_ = pos;
  laidOutHeight_ = view;
  if (!delegate_ || count_ == 0) {
    RecycleAll();
    HideSpares();
    return;
  }
  const float top = pos - visibleMargin, bottom = pos + view + visibleMargin;
  // The first row is the first whose bottom lies below the top edge, the last is the last whose
  // top lies above the bottom edge. With rows of 50, no padding, spacing or margin, position 60
  // and view 100, the edges are 60 and 160 and rows 1 to 3 are on show.
  int first = static_cast<int>(std::upper_bound(bottoms_.begin(), bottoms_.end(), top) - bottoms_.begin());
  int last = static_cast<int>(std::lower_bound(tops_.begin(), tops_.end(), bottom) - tops_.begin()) - 1;
  // Rows of no height at the very edges still count as on show, so they are bound.
  first = std::clamp(first, 0, count_ - 1);
  // Allows last = first - 1, an empty range, for when the view lies wholly inside padding or the
  // gap between two rows.
  last = std::clamp(last, first - 1, count_ - 1);

  // Rows that leave are put aside before new ones are made, so their cells can be reused at once.
  // Rows that stay keep their binding.
  size_t kept = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    const Slot s = active_[i];
    if (s.dataIndex < first || s.dataIndex > last) {
      PutAside(s.cell);
    } else {
      active_[kept++] = s;
    }
  }
  active_.resize(kept);

  if (active_.empty()) {
    for (int i = first; i <= last; ++i) active_.push_back({i, MakeCell(i, static_cast<int>(active_.size()))});
  } else {
    // What is left is one unbroken run inside the new range, so it only has to grow at its ends.
    // Going from rows 3 to 6 to rows 1 to 5 drops 6, then puts 2 and 1 in front.
    const int shownFirst = active_.front().dataIndex, shownLast = active_.back().dataIndex;
    for (int i = shownFirst - 1; i >= first; --i) active_.insert(active_.begin(), Slot{i, MakeCell(i, 0)});
    for (int i = shownLast + 1; i <= last; ++i) active_.push_back({i, MakeCell(i, static_cast<int>(active_.size()))});
  }
  HideSpares();
}

namespace {
int64_t scrolledFrame_ = -1;
}  // namespace

bool RecyclingListView::AnyScrolledThisFrame() { return scrolledFrame_ == Time::frameCount(); }

void RecyclingListView::Update() {
  if (reloadPending_) ReloadData();
}

void RecyclingListView::LateUpdate() {
  const float dt = Time::unscaledDeltaTime();
  RectTransform* c = content();
  float pos = c->anchoredPosition().y;
  const float before = pos;
  const float max = ScrollSize();

  if (!dragging_) {
    const float bound = Clamp(pos, 0.0f, max);
    if (pos != bound) {
      if (movementType == MovementType::Clamped) {
        pos = bound;
        velocity_ = 0;
      } else {
        pos = ScrollPhysics::SmoothDamp(pos, bound, velocity_, elasticity, dt);
        // The spring closes in ever more slowly, so the last half pixel is taken in one step.
        if (std::fabs(pos - bound) < 0.5f) {
          pos = bound;
          velocity_ = 0;
        }
      }
    } else if (velocity_ != 0) {
      if (inertia) {
        velocity_ = ScrollPhysics::Decelerate(velocity_, decelerationRate, dt);
        if (std::fabs(velocity_) < 1) velocity_ = 0;
        pos += velocity_ * dt;
        // An elastic list may coast past its end here; the branch above then pulls it back on
        // later frames, starting with the speed it still has.
        if (movementType == MovementType::Clamped && (pos < 0 || pos > max)) {
          pos = Clamp(pos, 0.0f, max);
          velocity_ = 0;
        }
      } else {
        velocity_ = 0;
      }
    }
  } else if (inertia && dt > 0) {
    // OnDrag leaves previous_ alone, so this is the finger's speed over the frame. It is blended
    // in by dt * 10: at dt 0.02, a rise from 0 to 500 gives 100 at first. A finger held still lets
    // the speed fade before release.
    const float now = (pos - previous_) / dt;
    velocity_ = Lerp(velocity_, now, std::min(1.0f, dt * 10));
  }
  previous_ = pos;

  if (pos != before) {
    c->SetAnchoredPosition({c->anchoredPosition().x, pos});
    scrolledFrame_ = Time::frameCount();
  }
  // The height check also catches a viewport that was resized without scrolling.
  if (pos != laidOutAt_ || ViewHeight() != laidOutHeight_) RefreshVisible();
  // Like a layout pass, the list has the last word on where its cells sit, even if a
  // cell's own code moved its root while binding.
  for (const Slot& s : active_) {
    if (s.cell) Place(s.cell, s.dataIndex);
  }
}

void RecyclingListView::OnInitializePotentialDrag(const PointerEventData&) { velocity_ = 0; }

void RecyclingListView::OnBeginDrag(const PointerEventData& e) {
  StopMotion();
  dragging_ = true;
  // Drags are measured from these start values, not summed from deltas, so the rubber band isn't
  // applied on top of itself.
  dragStartPointer_ = e.position.y;
  dragStartContent_ = scrollPosition();
  previous_ = dragStartContent_;
}

void RecyclingListView::OnDrag(const PointerEventData& e) {
  if (!dragging_) return;
  // Screen y runs down: a finger moving up scrolls the list down.
  float y = dragStartContent_ + (dragStartPointer_ - e.position.y);
  const float max = ScrollSize();
  if (y < 0 || y > max) {
    const float bound = y < 0 ? 0 : max;
    y = movementType == MovementType::Elastic ? bound + ScrollPhysics::RubberBand(y - bound, ViewHeight()) : bound;
  }
  RectTransform* c = content();
  c->SetAnchoredPosition({c->anchoredPosition().x, y});
  // SetScrollPosition won't do here: it would clamp the overshoot away and reset previous_, losing
  // the drag speed.
  RefreshVisible();
}

// The speed gathered during the drag stays in velocity_, and LateUpdate coasts on from it.
void RecyclingListView::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void RecyclingListView::OnScroll(const PointerEventData& e) {
  StopMotion();
  // Turning the wheel away scrolls toward the top: one step at 60 takes 200 to 140.
  SetScrollPosition(scrollPosition() - e.scrollDelta.y * scrollSensitivity);
}

Tween RecyclingListView::ScrollToIndex(int dataIndex, float duration, Ease ease) {
  if (count_ == 0) return {};
  dataIndex = std::clamp(dataIndex, 0, count_ - 1);
  // Row 0 goes to position 0, not to its own top, so the top padding shows too.
  const float target = Clamp(dataIndex == 0 ? 0.0f : tops_[static_cast<size_t>(dataIndex)], 0.0f, ScrollSize());
  StopMotion();
  if (duration <= 0) {
    SetScrollPosition(target);
    return {};
  }
  // SetTarget ties the tween to this list, which lets StopMotion and the destructor kill it.
  return Tweens::To([this] { return scrollPosition(); }, [this](float y) { SetScrollPosition(y); }, target, duration)
      .SetEase(ease)
      .SetTarget(this);
}

}  // namespace engine
