#pragma once

namespace engine {

class ListCellView;
class RecyclingListView;

// What a recycling list asks of the screen that fills it. Sizes are along the list
// (heights, canvas pixels). GetCellView is asked only for cells that are about to show;
// it takes a cell with view.GetOrCreateCell(template), binds it to the row and returns
// it. `cellIndex` is the cell's slot among the cells on show.
class IListViewDelegate {
 public:
  virtual int GetNumberOfCells(RecyclingListView& view) = 0;
  virtual float GetCellViewSize(RecyclingListView& view, int dataIndex) = 0;
  virtual ListCellView* GetCellView(RecyclingListView& view, int dataIndex, int cellIndex) = 0;

 protected:
  ~IListViewDelegate() = default;
};

}  // namespace engine
