#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/ui/Rect.h"

namespace engine {

class Button;
class RectTransform;
class RecyclingListView;

// Playing the screens without a pointer. One button has the focus; the arrows, the D-pad
// and the left stick move it to the nearest button in that direction, Tab and Shift-Tab
// go through them in reading order, and Return, Space or the pad's A press it, as a tap
// over its centre would (the same press and release, so the same click handlers run).
//
// Any button that can take a tap now is a candidate, on any canvas and panel: active,
// interactable, and the topmost thing under (the visible part of) its rectangle, so a
// panel over the screen keeps the buttons below out of reach without being told. A
// focus that stops being a candidate (its panel closed, a new one opened) goes to the
// screen's own first button, else back where it was before the panel, else to the
// screen's default, else to the first button in reading order.
//
// The ring shows the focus while keys or a pad were used last, and hides at a pointer.
class FocusNavigator : public Behaviour {
 public:
  static FocusNavigator* current();

  // The button the screen on show must focus first when the focus is lost (a question's
  // answer, a panel's main button); null when the screen has none.
  std::function<Button*()> preferred;
  // The screen's first button when nothing earlier comes back (the focus a closed panel
  // covered is taken back first); null lets the reading order choose.
  std::function<Button*()> fallback;
  // While it holds, the keys belong to something else (playing a run) and nothing is focused.
  std::function<bool()> suspended;
  // Drawn around the focused button; positioned on its own top canvas (anchored bottom-left).
  RectTransform* ring = nullptr;
  float ringMargin = 10;

  Button* focused() const { return focused_; }
  // Focus a button (when it can take a tap now).
  bool Focus(Button* button);
  // Whether the ring is on show.
  bool ringShown() const { return ringShown_; }

  enum class Move { Up, Down, Left, Right };
  // The button the move would focus from `from` among `candidates`: the nearest whose
  // centre lies that way, by distance along the move plus twice the offset across it.
  static int Nearest(const Rect& from, const std::vector<Rect>& candidates, Move move);

  // The buttons that could take a tap now, in reading order (top to bottom, left to right).
  const std::vector<Button*>& Candidates();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // Every button a tap could reach, or only `only` when it is one.
  void Collect(const Button* only = nullptr);
  void CollectUnder(RectTransform* node, const Rect& clip, bool clipped, const Button* only);
  bool IsCandidate(const Button* b) const;
  void Validate();
  void MoveFocus(Move move);
  void StepFocus(int step);
  void Activate();
  void KeepInView(Button* b);
  RecyclingListView* ListOf(const Button* b) const;
  // The list row a button sits in, on the screen.
  static Rect RowRect(const Button* b, RecyclingListView* list);

  // The screen's first choice among the candidates, or null.
  Button* Choose();

  Button* focused_ = nullptr;
  bool weak_ = false;  // the focus came from the reading order alone
  // Where a focus was: the button (only compared, never followed: it may be gone), and
  // for a list's button the list, its row and the button's name, as a recycled cell may
  // show that row in another cell by the time it comes back.
  struct Place {
    Button* button = nullptr;
    RecyclingListView* list = nullptr;
    int row = -1;
    std::string name;
  };
  void Remember();
  Button* FindPlace(const Place& p) const;
  static int RowOf(const Button* b);
  Place here_;
  // Focuses that were lost to a panel over them, newest last: closing the panel gives the
  // focus back where it was.
  std::array<Place, 8> lost_{};
  size_t lostCount_ = 0;
  std::vector<Button*> candidates_;
  std::vector<Rect> visible_;  // the part of each candidate a tap can reach
  std::vector<Rect> scratch_;
  // A move (a Move, or a Tab either way) into a list's hidden rows, tried again after it scrolled.
  static constexpr int kRetryTab = 10, kRetryBackTab = 11;
  int retry_ = -1;
  bool ringShown_ = false;
  int repeatMove_ = -1;  // the direction held, walking on by itself (a Move), or -1
  float repeatAt_ = 0;
};

}  // namespace engine
