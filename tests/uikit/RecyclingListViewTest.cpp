/*
 * Drives a list view 800 pixels tall with rows built in code, and checks which rows it asks for,
 * how many cells it builds and where its content stands after jumps, drags, wheel steps and
 * reloads. The delegate notes each index it is asked for and counts the cells its template makes,
 * so reuse shows as many requests but few new cells. The content's anchored y is the measure of
 * scrolling: it grows down the list and goes negative when the list is pulled past its top.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "UiFixture.h"
#include "platform/engine/ObjectPool.h"
#include "platform/ui/IListViewDelegate.h"
#include "platform/ui/ListCellView.h"
#include "platform/ui/RecyclingListView.h"

namespace uitest {
namespace {

// The bound index is rewritten each time the cell is handed out, so a reused cell that was not
// bound again would show its old row.
class RowCell : public ListCellView {
 public:
  int boundTo = -1;
  Button* button = nullptr;
};

// Rows of given heights; every row is a cell with a button across it.
class Rows : public IListViewDelegate {
 public:
  std::vector<float> sizes;
  std::vector<int> asked;
  int made = 0;
  int clicks = 0;
  // The template and the click handlers keep a pointer to this object, so it has to stay at the
  // same address while the list uses its cells.
  Prefab rowTemplate{[this](Transform* parent) {
    ++made;
    GameObject* go = Engine::Current().scene().Create("row", parent->gameObject());
    RectTransform::Of(go);
    RowCell* cell = go->AddComponent<RowCell>();
    go->AddComponent<UIImage>();
    cell->button = go->AddComponent<Button>();
    cell->button->onClick.Subscribe([this] { ++clicks; });
    return go;
  }};

  // Room is reserved up front so that noting an index does not allocate while a test is counting
  // allocations.
  Rows(int count, float size) : sizes(static_cast<size_t>(count), size) { asked.reserve(4096); }

  int GetNumberOfCells(RecyclingListView&) override { return static_cast<int>(sizes.size()); }
  float GetCellViewSize(RecyclingListView&, int i) override { return sizes[static_cast<size_t>(i)]; }
  ListCellView* GetCellView(RecyclingListView& view, int i, int) override {
    asked.push_back(i);
    // This may return a cell that showed another row before, so the index is set on every call.
    // The cast holds because the template puts a RowCell on each row.
    auto* cell = static_cast<RowCell*>(view.GetOrCreateCell(rowTemplate));
    cell->boundTo = i;
    return cell;
  }
};

// Both ends are included; a last below first gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// A list 800 pixels tall, 100 pixels below the top of the screen.
class RecyclingListViewTest : public UiFixture {
 protected:
  RecyclingListViewTest() {
    list = Box("list", root, {0, 100, 720, 800})->gameObject()->AddComponent<RecyclingListView>();
    engine.Tick();  // the list's first frame
  }
  // With the delegate known before the reload, the cells are there as soon as this returns, with
  // no frame run.
  void Show(Rows& rows) {
    list->SetDelegate(&rows);
    list->ReloadData();
  }
  float contentY() { return list->content()->anchoredPosition().y; }

  RecyclingListView* list = nullptr;
};

TEST_F(RecyclingListViewTest, AsksOnlyForRowsInViewAndReusesTheirCells) {
  Rows rows(100, 100);
  Show(rows);
  // 800 / 100 gives exactly eight rows; row 8 would start right at the lower edge and is not asked
  // for.
  EXPECT_EQ(rows.asked, Range(0, 7));
  EXPECT_EQ(rows.made, 8);
  EXPECT_EQ(list->ActiveCellCount(), 8);
  auto* third = static_cast<RowCell*>(list->GetCellViewAtDataIndex(3));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->boundTo, 3);
  EXPECT_EQ(third->rectTransform()->GetScreenRect(), (Rect{0, 400, 720, 100}));

  rows.asked.clear();
  list->SetScrollPosition(1050);
  // The view covers 1050 to 1850, which cuts through row 10 at the top and row 18 at the bottom,
  // so nine rows show. Row 10 then lies at 100 + 1000 - 1050 = 50 on screen.
  EXPECT_EQ(rows.asked, Range(10, 18));
  EXPECT_EQ(rows.made, 9) << "one more row shows; the rest reuse cells put aside";
  EXPECT_EQ(list->GetCellViewAtDataIndex(10)->rectTransform()->GetScreenRect().y, 50);
  EXPECT_EQ(list->GetCellViewAtDataIndex(3), nullptr);

  list->SetScrollPosition(0);
  list->SetScrollPosition(5000);
  EXPECT_EQ(rows.made, 9);
  EXPECT_EQ(list->CreatedCellCount(), 9);
  int inactive = 0;
  for (Transform* t : list->content()->transform()->children()) inactive += t->gameObject()->activeSelf() ? 0 : 1;
  // At 5000 the rows line up with the view again, so eight cells are active and the ninth waits.
  EXPECT_EQ(inactive, 9 - list->ActiveCellCount()) << "cells out of view wait inactive";
}

TEST_F(RecyclingListViewTest, RowsOfDifferentSizesLieTopToBottom) {
  Rows rows(30, 80);
  rows.sizes[0] = 300;  // a header row
  Show(rows);
  EXPECT_EQ(rows.asked, Range(0, 7)) << "300 + 6 × 80 = 780 < 800: row 7 peeks in";
  EXPECT_EQ(list->CellTop(1), 300);
  EXPECT_EQ(list->CellTop(2), 380);
  EXPECT_EQ(list->content()->sizeDelta().y, 300 + 29 * 80);
  EXPECT_EQ(list->GetCellViewAtDataIndex(0)->rectTransform()->rect().height, 300);

  // A cell that resets its own root while rebinding is put back in its row.
  RectTransform* second = list->GetCellViewAtDataIndex(2)->rectTransform();
  // Moves the cell behind the list's back; the next frame has to bring it back to its row's top at
  // 380.
  second->SetAnchoredPosition({0, 0});
  engine.Tick();
  EXPECT_EQ(second->GetScreenRect(), (Rect{0, 100 + 380, 720, 80}));
}

TEST_F(RecyclingListViewTest, ScrollToIndexReachesItsTargetAfterItsDuration) {
  Rows rows(100, 100);
  Show(rows);
  list->SetScrollPosition(2000);
  EXPECT_GT(contentY(), 320) << "far enough down for the snap-home button";

  list->ScrollToIndex(0, 1.0f, Ease::OutSine);
  engine.RunFor(0.5);
  EXPECT_GT(contentY(), 0);
  EXPECT_LT(contentY(), 1000) << "an ease-out covers most of the way in the first half";
  // Together with the first half this runs 1.05 seconds, a little past the duration, so the end
  // value can be compared exactly.
  engine.RunFor(0.55);
  EXPECT_EQ(contentY(), 0);
  EXPECT_NE(list->GetCellViewAtDataIndex(0), nullptr);
  EXPECT_NE(list->GetCellViewAtDataIndex(7), nullptr);
  EXPECT_EQ(list->GetCellViewAtDataIndex(8), nullptr);

  list->ScrollToIndex(10, 0);
  EXPECT_EQ(contentY(), 1000) << "no duration: there at once";
  list->ScrollToIndex(99, 0);
  // Row 99 starts at 9900, but the last full view starts at 10000 - 800 = 9200.
  EXPECT_EQ(contentY(), 100 * 100 - 800) << "no further than the end";
}

TEST_F(RecyclingListViewTest, DragFollowsTheFingerThenCoastsAndStops) {
  Rows rows(100, 100);
  Show(rows);
  // The finger stays down so the offset can be read before any coasting begins.
  Drag({360, 700}, {360, 400}, 10, false);
  // The drag begins at the first move past the threshold (670), so it follows from there.
  EXPECT_NEAR(contentY(), 270, 1e-3);
  Release({360, 400});
  float atRelease = contentY();
  engine.RunFor(0.2);
  EXPECT_GT(contentY(), atRelease + 10) << "a quick swipe keeps going";
  engine.RunFor(5);
  float settled = contentY();
  engine.RunFor(0.5);
  EXPECT_EQ(contentY(), settled) << "and comes to rest";
  EXPECT_EQ(list->velocity(), 0);
}

TEST_F(RecyclingListViewTest, PullingPastTheTopSpringsBackOrStopsWhenClamped) {
  Rows rows(100, 100);
  Show(rows);
  Drag({360, 300}, {360, 700}, 8, false);
  EXPECT_LT(contentY(), 0);
  EXPECT_GT(contentY(), -390 + 1) << "the list gives less than the finger moved";
  Release({360, 700});
  engine.RunFor(1.0);
  EXPECT_EQ(contentY(), 0);

  // The content is back at 0 by now, so the same pull can be repeated with nothing but the
  // movement type changed.
  list->movementType = RecyclingListView::MovementType::Clamped;
  Drag({360, 300}, {360, 700}, 8, false);
  EXPECT_EQ(contentY(), 0);
  Release({360, 700});
}

TEST_F(RecyclingListViewTest, ADragOnARowButtonScrollsTheListAndDoesNotClick) {
  Rows rows(100, 100);
  Show(rows);
  // The row travels with the finger: the press is 550 down the content and the release 350 + 160 =
  // 510, both on row 5. The click must therefore be held back because of the drag, not because the
  // pointer left the button.
  Drag({360, 650}, {360, 450}, 5);
  EXPECT_EQ(rows.clicks, 0);
  EXPECT_GT(contentY(), 100);
  // Gives the coasting time to end, so the tap lands on a list at rest.
  engine.RunFor(5);

  Tap({360, 650});
  EXPECT_EQ(rows.clicks, 1);
}

TEST_F(RecyclingListViewTest, TheWheelScrollsByStepsWithinTheEnds) {
  Rows rows(100, 100);
  Show(rows);
  Wheel({360, 500}, -2);  // towards the player: down the list
  // Two steps make 120, so one step is 60 pixels.
  EXPECT_EQ(contentY(), 120);
  Wheel({360, 500}, 5);
  EXPECT_EQ(contentY(), 0);
  Wheel({360, 950}, -2);  // below the list
  EXPECT_EQ(contentY(), 0);
}

TEST_F(RecyclingListViewTest, ADelegateSetAfterTheReloadFillsTheListOnTheNextFrame) {
  // A screen that reloads when it becomes active and only then names itself the delegate.
  Rows rows(5, 100);
  list->ReloadData();
  list->SetDelegate(&rows);
  EXPECT_EQ(list->ActiveCellCount(), 0);
  engine.Tick();
  EXPECT_EQ(list->ActiveCellCount(), 5);
  EXPECT_EQ(rows.asked, Range(0, 4));
}

TEST_F(RecyclingListViewTest, ReloadingKeepsTheCellsItMade) {
  Rows rows(100, 100);
  Show(rows);
  list->SetScrollPosition(3000);
  // The list still stands at row 30 when only three rows remain; a reload that kept the position
  // would ask for sizes past the end of the vector.
  rows.sizes.resize(3);
  list->ReloadData();
  EXPECT_EQ(contentY(), 0) << "a reload goes back to the top";
  EXPECT_EQ(list->ActiveCellCount(), 3);
  rows.sizes.resize(100, 100);
  list->SetScrollPosition(0);
  list->ReloadData(true);
  EXPECT_EQ(list->ActiveCellCount(), 8);
  // The first fill made eight cells, and the five put aside for the short list come back into use
  // here.
  EXPECT_EQ(rows.made, 8);
}

TEST_F(RecyclingListViewTest, ScrollingOverMadeCellsAllocatesNothing) {
  Rows rows(200, 100);
  Show(rows);
  // Steps of 150 alternate between row edges and row middles, so both eight and nine visible rows
  // occur.
  auto sweep = [&] {
    for (int i = 0; i <= 100; ++i) {
      list->SetScrollPosition(static_cast<float>(i) * 150);
      engine.Tick();
    }
    Drag({360, 800}, {360, 200}, 6);
    engine.RunFrames(30);
    for (int i = 100; i >= 0; --i) list->SetScrollPosition(static_cast<float>(i) * 150);
    Wheel({360, 500}, -3);
  };
  sweep();  // makes every cell the sweep needs
  int made = rows.made;
  // Counting starts after one full sweep, when the cells exist and buffers have had a chance to
  // grow.
  AllocationCounter counter;
  sweep();
  EXPECT_EQ(counter.count(), 0);
  EXPECT_EQ(rows.made, made);
}

}  // namespace
}  // namespace uitest
