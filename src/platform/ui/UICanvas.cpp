/*
 * Keeps a list of enabled canvases and draws the top-level ones in sort order. Enabling and
 * disabling edit that list; Sorted rebuilds a second one from it at each call, so changes to
 * sortOrder or parents need no notice.
 */
#include "platform/ui/UICanvas.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIDrawPass.h"

namespace engine {

namespace {

// Built on first use, so it does not depend on the order in which statics are initialised.
std::vector<UICanvas*>& Enabled() {
  static std::vector<UICanvas*> list = [] {
    std::vector<UICanvas*> v;
    v.reserve(16);
    return v;
  }();
  return list;
}

std::vector<UICanvas*>& SortedStore() {
  static std::vector<UICanvas*> list = [] {
    std::vector<UICanvas*> v;
    v.reserve(16);
    return v;
  }();
  return list;
}

}  // namespace

RectTransform* UICanvas::rectTransform() const { return RectTransform::Of(gameObject()); }

void UICanvas::Awake() { RectTransform::Of(gameObject()); }

void UICanvas::OnEnable() { Enabled().push_back(this); }

void UICanvas::OnDisable() { std::erase(Enabled(), this); }

bool UICanvas::IsTopLevel() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent()) {
    const RectTransform* rt = RectTransform::OfChild(t);
    if (!rt) return true;  // the UI chain ends here
    if (rt->parts().canvas) return false;
  }
  return true;
}

// The returned list is shared and is overwritten by the next call, so don't hold on to it or call
// Sorted again while walking it.
const std::vector<UICanvas*>& UICanvas::Sorted() {
  auto& out = SortedStore();
  out.clear();
  for (UICanvas* c : Enabled()) {
    if (c->IsTopLevel()) out.push_back(c);
  }
  // Insertion sort: stable, in place, and there are only a handful of canvases.
  for (size_t i = 1; i < out.size(); ++i) {
    UICanvas* c = out[i];
    size_t j = i;
    // Strictly greater, so equal orders keep their enabling order.
    while (j > 0 && out[j - 1]->sortOrder > c->sortOrder) {
      out[j] = out[j - 1];
      --j;
    }
    out[j] = c;
  }
  return out;
}

void UICanvas::Draw(Renderer& renderer) { UIDrawPass::Draw(renderer, *this); }

void UICanvas::DrawAll(Renderer* renderer) {
  if (!renderer) return;
  for (UICanvas* c : Sorted()) c->Draw(*renderer);
}

}  // namespace engine
