/*
 * Moves a focus between on-screen buttons by key or pad and presses the focused one through the
 * event system. Collect walks the canvases and fills candidates_ and visible_, two parallel lists
 * that the lookups, moves and presses below read, so they have to be fresh before any of those
 * run. Update collects, lets Validate repair a lost focus, retries a move that had to scroll a
 * list, then applies the frame's keys. LateUpdate places the ring afterwards, and whether it was
 * shown decides if the next frame's direction keys and Tab move the focus.
 */
#include "platform/ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ListCellView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRaycaster.h"

namespace engine {

namespace {

FocusNavigator* g_current = nullptr;

// Rectangles that do not meet give a zero size rather than a negative one: x spans 0 to 10 and 20
// to 30 give a left edge of 20 and a width of max(0, 10 - 20) = 0.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Down(Key key, Key pad, Key stick) {
  return Input::GetKeyDown(key) || Input::GetKeyDown(pad) || Input::GetKeyDown(stick);
}
bool Held(Key key, Key pad, Key stick) { return Input::GetKey(key) || Input::GetKey(pad) || Input::GetKey(stick); }

// A direction held down walks on: first after a pause, then at a steady pace.
constexpr float kRepeatDelay = 0.4f, kRepeatEvery = 0.1f;

// Rows of buttons closer than this (canvas pixels) read as one line.
constexpr float kLine = 24;

}  // namespace

FocusNavigator* FocusNavigator::current() { return g_current; }

void FocusNavigator::Awake() {
  g_current = this;
  candidates_.reserve(128);
  visible_.reserve(128);
  scratch_.reserve(128);
}

void FocusNavigator::OnDestroy() {
  // If another navigator has woken since, it is the current one and has to stay so.
  if (g_current == this) g_current = nullptr;
}

// Screen y grows downwards, so Up means a smaller y. From centre (100, 100) moving Right, a centre
// at (200, 100) scores 100 and one at (150, 140) scores 50 + 2 * 40 = 130, so the first wins
// although the second is closer along the move. On equal scores the earlier candidate stays.
int FocusNavigator::Nearest(const Rect& from, const std::vector<Rect>& candidates, Move move) {
  const Vector2 f = from.center();
  int best = -1;
  float bestScore = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Vector2 c = candidates[i].center();
    float along = 0, across = 0;
    switch (move) {
      case Move::Up: along = f.y - c.y; across = c.x - f.x; break;
      case Move::Down: along = c.y - f.y; across = c.x - f.x; break;
      case Move::Left: along = f.x - c.x; across = c.y - f.y; break;
      case Move::Right: along = c.x - f.x; across = c.y - f.y; break;
    }
    // Centres level with the start, give or take a pixel, do not count as lying that way.
    if (along <= 1.0f) continue;
    const float score = along + 2.0f * std::fabs(across);
    if (best < 0 || score < bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
    }
  }
  return best;
}

// Walks the subtree depth first, with clip and clipped passed by value so that one branch's
// clipping does not reach its siblings. With only set, the walk is the same but other buttons are
// left out before the costly raycast.
void FocusNavigator::CollectUnder(RectTransform* node, const Rect& clip, bool clipped, const Button* only) {
  const RectTransform::Parts& parts = node->parts();
  Rect inner = clip;
  if (node->clipsChildren) {
    // A node's own clipping applies to its children; its own button is cut by the ancestors' clip
    // alone.
    inner = clipped ? Intersect(clip, node->GetScreenRect()) : node->GetScreenRect();
    clipped = true;
  }
  if (Button* b = parts.button; b && (!only || b == only) && b->enabled() && b->IsInteractable()) {
    const Rect r = clipped ? Intersect(clip, node->GetScreenRect()) : node->GetScreenRect();
    const Rect seen = Intersect(r, {0, 0, UICanvas::kReferenceWidth, UICanvas::kReferenceHeight});
    if (seen.width > 1 && seen.height > 1) {
      // Only the button itself (or something of its own) may be on top where a tap would land.
      const UIRaycastResult hit = UIRaycaster::Raycast(seen.center());
      // Climbing from the hit element lets a label or icon inside the button count as the button
      // itself.
      for (Transform* t = hit.element ? hit.element->transform() : nullptr; t; t = t->parent()) {
        if (t == node->transform()) {
          candidates_.push_back(b);
          visible_.push_back(seen);
          break;
        }
      }
    }
  }
  for (Transform* child : node->transform()->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    if (RectTransform* crt = RectTransform::OfChild(child)) CollectUnder(crt, inner, clipped, only);
  }
}

// Refills both lists, so an index into either is good only until the next call.
void FocusNavigator::Collect(const Button* only) {
  candidates_.clear();
  visible_.clear();
  for (UICanvas* canvas : UICanvas::Sorted()) {
    RectTransform* root = canvas->rectTransform();
    if (!root || !canvas->gameObject()->activeInHierarchy()) continue;
    CollectUnder(root, {}, false, only);
  }
  // Reading order, as Tab walks it: lines from the top, and along each line from the left.
  const size_t n = candidates_.size();
  // Insertion sort, swapping both lists together to keep them parallel. Centres at y 100 and 110
  // are less than kLine apart, so x decides; at 100 and 130, y decides.
  for (size_t i = 1; i < n; ++i) {
    for (size_t j = i; j > 0; --j) {
      const Vector2 a = visible_[j - 1].center(), b = visible_[j].center();
      const bool before = std::fabs(a.y - b.y) < kLine ? b.x < a.x : b.y < a.y;
      if (!before) break;
      std::swap(visible_[j - 1], visible_[j]);
      std::swap(candidates_[j - 1], candidates_[j]);
    }
  }
}

const std::vector<Button*>& FocusNavigator::Candidates() {
  Collect();
  return candidates_;
}

// Compares addresses without following b, so it can be asked about a focus whose button is gone.
bool FocusNavigator::IsCandidate(const Button* b) const {
  return b && std::find(candidates_.begin(), candidates_.end(), b) != candidates_.end();
}

// A button that cannot be reached leaves the old focus untouched.
bool FocusNavigator::Focus(Button* button) {
  Collect();
  if (!IsCandidate(button)) return false;
  focused_ = button;
  weak_ = false;
  KeepInView(button);
  return true;
}

int FocusNavigator::RowOf(const Button* b) {
  for (const Transform* t = b->transform(); t; t = t->parent()) {
    if (auto* cell = t->gameObject()->GetComponent<ListCellView>()) return cell->dataIndex;
  }
  return -1;
}

// Needs a non-null focus unless here_ already holds none. A button outside a list is recorded
// once; one in a list is recorded again on each call, since its cell may have been given another
// row.
void FocusNavigator::Remember() {
  if (here_.button == focused_ && !here_.list) return;
  here_.button = focused_;
  here_.list = ListOf(focused_);
  here_.row = here_.list ? RowOf(focused_) : -1;
  if (here_.list) here_.name = focused_->gameObject()->name();
}

Button* FocusNavigator::FindPlace(const Place& p) const {
  for (Button* c : candidates_) {
    if (!p.list) {
      if (c == p.button) return c;
    } else if (ListOf(c) == p.list && RowOf(c) == p.row && c->gameObject()->name() == p.name) {
      return c;
    }
  }
  return nullptr;
}

// Searches candidates_, so it needs a fresh Collect.
Button* FocusNavigator::Choose() {
  if (Button* want = preferred ? preferred() : nullptr; IsCandidate(want)) return want;
  for (size_t i = lostCount_; i-- > 0;) {
    if (Button* back = FindPlace(lost_[i])) {
      // Drops the place found and the newer ones: with three stored, if the newest is not found
      // and the middle one is, only the oldest stays.
      lostCount_ = i;
      return back;
    }
  }
  if (Button* want = fallback ? fallback() : nullptr; IsCandidate(want)) return want;
  return nullptr;
}

// A firm focus that is still a candidate is just recorded. Otherwise a new one is chosen, and a
// lost firm focus is stored first so that Choose can return to it later.
void FocusNavigator::Validate() {
  const bool valid = IsCandidate(focused_);
  if (valid && !weak_) {
    Remember();
    return;
  }
  if (!valid && focused_ && !weak_ && here_.button == focused_) {
    // When full, the oldest place makes room for the new one.
    if (lostCount_ == lost_.size()) {
      std::move(lost_.begin() + 1, lost_.end(), lost_.begin());
      --lostCount_;
    }
    lost_[lostCount_++] = here_;
  }
  // The pending move started from the focus that was lost, so it is dropped.
  if (!valid) retry_ = -1;
  // A focus the reading order gave (a screen still sliding in shows its buttons a few at a
  // time) gives way as soon as the screen's own choice can be had.
  if (Button* best = Choose()) {
    focused_ = best;
    weak_ = false;
  } else if (!valid) {
    focused_ = candidates_.empty() ? nullptr : candidates_.front();
    weak_ = focused_ != nullptr;
  } else {
    return;
  }
  if (focused_) {
    KeepInView(focused_);
    Remember();
  }
}

RecyclingListView* FocusNavigator::ListOf(const Button* b) const {
  for (const Transform* t = b ? b->transform()->parent() : nullptr; t; t = t->parent()) {
    if (auto* list = t->gameObject()->GetComponent<RecyclingListView>()) return list;
  }
  return nullptr;
}

// Climbs from the button to the direct child of the list's content, which is the row.
Rect FocusNavigator::RowRect(const Button* b, RecyclingListView* list) {
  RectTransform* content = list->content();
  const Transform* row = b->transform();
  while (content && row->parent() && row->parent() != content->transform()) row = row->parent();
  RectTransform* rowRt = RectTransform::OfChild(row);
  return (rowRt ? rowRt : b->rectTransform())->GetScreenRect();
}

void FocusNavigator::KeepInView(Button* b) {
  RecyclingListView* list = ListOf(b);
  if (!list) return;
  RectTransform* view = list->viewport();
  RectTransform* content = list->content();
  if (!view || !content) return;
  // The whole row, not only the button, comes into view.
  const Rect r = RowRect(b, list);
  const Rect v = view->GetScreenRect();
  float pos = list->scrollPosition();
  // A larger scroll position moves rows up. With the view at 100 to 500 and a row at 480 to 560,
  // the position grows by 60.
  if (r.yMax() > v.yMax()) pos += r.yMax() - v.yMax();
  if (r.yMin() < v.yMin()) pos -= v.yMin() - r.yMin();
  pos = std::clamp(pos, 0.0f, std::max(0.0f, list->ScrollSize()));
  if (pos != list->scrollPosition()) list->SetScrollPosition(pos);
}

void FocusNavigator::MoveFocus(Move move) {
  const auto at = std::find(candidates_.begin(), candidates_.end(), focused_);
  if (at == candidates_.end()) return;
  const size_t self = static_cast<size_t>(at - candidates_.begin());
  scratch_.assign(visible_.begin(), visible_.end());
  // The focused button itself is no way to go.
  scratch_[self] = {-1e9f, -1e9f, 0, 0};
  const int next = Nearest(visible_[self], scratch_, move);
  Button* to = next >= 0 ? candidates_[static_cast<size_t>(next)] : nullptr;
  // Leaving a list up or down while it has rows beyond those shown: the list scrolls a row
  // on instead, and the move is tried again once the rows there are laid out.
  RecyclingListView* list = ListOf(focused_);
  // retry_ is still set while a retry runs, so a retry cannot scroll again.
  if (list && (move == Move::Up || move == Move::Down) && retry_ < 0 && (!to || ListOf(to) != list)) {
    const float step = RowRect(focused_, list).height + list->spacing;
    const float pos = std::clamp(list->scrollPosition() + (move == Move::Down ? step : -step), 0.0f,
                                 std::max(0.0f, list->ScrollSize()));
    // At the end of the list clamping leaves the position unchanged, and the move goes on out of
    // the list.
    if (pos != list->scrollPosition()) {
      list->SetScrollPosition(pos);
      retry_ = static_cast<int>(move);
      return;
    }
  }
  if (to && to != focused_) {
    focused_ = to;
    weak_ = false;
    KeepInView(focused_);
  }
}

void FocusNavigator::StepFocus(int step) {
  const int n = static_cast<int>(candidates_.size());
  if (n == 0) return;
  const auto at = std::find(candidates_.begin(), candidates_.end(), focused_);
  const int i = at == candidates_.end() ? 0 : static_cast<int>(at - candidates_.begin());
  // Adding n before the second remainder keeps the index from going negative: with five buttons,
  // -1 from the first gives (-1 + 5) % 5 = 4, the last.
  Button* to = candidates_[static_cast<size_t>(((i + step) % n + n) % n)];
  // Tab past a list's last shown row goes on to the rows below it first, as Down does.
  if (RecyclingListView* list = at != candidates_.end() ? ListOf(focused_) : nullptr;
      list && retry_ < 0 && ListOf(to) != list) {
    const float rowStep = RowRect(focused_, list).height + list->spacing;
    const float pos = std::clamp(list->scrollPosition() + (step > 0 ? rowStep : -rowStep), 0.0f,
                                 std::max(0.0f, list->ScrollSize()));
    if (pos != list->scrollPosition()) {
      list->SetScrollPosition(pos);
      retry_ = step > 0 ? kRetryTab : kRetryBackTab;
      return;
    }
  }
  focused_ = to;
  weak_ = false;
  KeepInView(focused_);
}

void FocusNavigator::Activate() {
  EventSystem* events = EventSystem::current();
  const auto at = std::find(candidates_.begin(), candidates_.end(), focused_);
  // A press already under way is left alone, so a key's tap does not mix with it.
  if (!events || events->pressing() || at == candidates_.end()) return;
  // A tap on the part of the button that shows, through the pointer's own path.
  const Vector2 c = visible_[static_cast<size_t>(at - candidates_.begin())].center();
  events->Handle({PointerPhase::Down, c, 0});
  events->Handle({PointerPhase::Up, c, 0});
}

void FocusNavigator::Update() {
  if (suspended && suspended()) {
    retry_ = -1;
    ringShown_ = false;
    return;
  }
  bool up = Down(Key::Up, Key::PadUp, Key::StickUp);
  bool down = Down(Key::Down, Key::PadDown, Key::StickDown);
  bool left = Down(Key::Left, Key::PadLeft, Key::StickLeft);
  bool right = Down(Key::Right, Key::PadRight, Key::StickRight);
  const float now = Time::unscaledTime();
  if (up || down || left || right) {
    repeatMove_ = static_cast<int>(up ? Move::Up : down ? Move::Down : left ? Move::Left : Move::Right);
    repeatAt_ = now + kRepeatDelay;
  } else if (repeatMove_ >= 0) {
    const Move m = static_cast<Move>(repeatMove_);
    const bool held = m == Move::Up     ? Held(Key::Up, Key::PadUp, Key::StickUp)
                      : m == Move::Down ? Held(Key::Down, Key::PadDown, Key::StickDown)
                      : m == Move::Left ? Held(Key::Left, Key::PadLeft, Key::StickLeft)
                                        : Held(Key::Right, Key::PadRight, Key::StickRight);
    if (!held) {
      repeatMove_ = -1;
    } else if (now >= repeatAt_) {
      // Counted from now, so a slow frame yields one step and not a burst. A key pressed at 2.0 s
      // repeats from 2.4 s, then about every 0.1 s.
      repeatAt_ = now + kRepeatEvery;
      up = m == Move::Up;
      down = m == Move::Down;
      left = m == Move::Left;
      right = m == Move::Right;
    }
  }
  const bool tab = Input::GetKeyDown(Key::Tab);
  const bool press = Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::PadA);
  const bool any = up || down || left || right || tab || press;
  if (!any && retry_ < 0 && Input::LastDevice() == InputDevice::Pointer) return;
  // With no key this frame only the focused button is looked at (found by the same walk,
  // so a button that is gone is never touched): it is either still within reach, or the
  // whole screen is looked over for a new focus.
  if (!any && retry_ < 0 && focused_ && !weak_) {
    // Leaves at most this one button in the lists, which is enough for the ring; moving needs the
    // full Collect below.
    Collect(focused_);
    if (IsCandidate(focused_)) {
      Remember();
      return;
    }
  }
  Collect();
  Validate();
  if (retry_ >= 0) {
    if (retry_ == kRetryTab || retry_ == kRetryBackTab) {
      StepFocus(retry_ == kRetryTab ? 1 : -1);
    } else {
      MoveFocus(static_cast<Move>(retry_));
    }
    retry_ = -1;
  }
  // The first key after the pointer shows where the focus is; the next ones move it.
  const bool moves = ringShown_;
  if (moves) {
    if (up) MoveFocus(Move::Up);
    if (down) MoveFocus(Move::Down);
    if (left) MoveFocus(Move::Left);
    if (right) MoveFocus(Move::Right);
    if (tab) StepFocus(Input::GetKey(Key::Shift) ? -1 : 1);
  }
  // Has to come before Activate: the click may open a panel over the button, and Validate stores a
  // lost focus only if here_ describes it.
  if (focused_) Remember();
  if (press) Activate();
}

void FocusNavigator::LateUpdate() {
  bool show = focused_ && Input::LastDevice() != InputDevice::Pointer && !(suspended && suspended());
  size_t index = 0;
  if (show) {
    const auto at = std::find(candidates_.begin(), candidates_.end(), focused_);
    show = at != candidates_.end();
    // When the button was not found this is one past the end, but show is then false and the index
    // goes unused.
    index = static_cast<size_t>(at - candidates_.begin());
  }
  // Set before the ring is looked at, so keys move the focus even without a ring object.
  ringShown_ = show;
  if (!ring) return;
  if (ring->gameObject()->activeSelf() != show) ring->gameObject()->SetActive(show);
  if (!show) return;
  // Where the button is now: a list may have scrolled it since the candidates were found.
  const Rect r = focused_->rectTransform()->GetScreenRect();
  const Rect& seen = visible_[index];
  const Rect at = r.width > 0 && r.height > 0 ? r : seen;
  ring->SetAnchors({0, 0}, {0, 0});
  ring->SetPivot({0.5f, 0.5f});
  // Screen y runs down from the top while the ring is anchored at the bottom left, hence the flip.
  ring->SetAnchoredPosition({at.center().x, UICanvas::kReferenceHeight - at.center().y});
  // The margin goes on both sides: a width of 200 with a margin of 10 gives 220.
  ring->SetSizeDelta({at.width + 2 * ringMargin, at.height + 2 * ringMargin});
}

}  // namespace engine
