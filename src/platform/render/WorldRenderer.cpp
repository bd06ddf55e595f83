/*
 * Keeps a list of the enabled drawables and, for each pass, gathers the active ones with their
 * camera depth, sorts them and draws them in that order. The list holds plain pointers and owns
 * nothing, so a drawable has to unregister before it is destroyed.
 */
#include "platform/render/WorldRenderer.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldDrawable.h"

namespace engine {

namespace {

struct Entry {
  int order;
  float depth;
  uint64_t registration;
  WorldDrawable* drawable;
};

std::vector<WorldDrawable*>& Registry() {
  static std::vector<WorldDrawable*> all = [] {
    std::vector<WorldDrawable*> v;
    v.reserve(1024);
    return v;
  }();
  return all;
}

// Kept between passes so that its memory is reused. Since there is one list, Render must not be
// called from within a Draw.
std::vector<Entry>& Scratch() {
  static std::vector<Entry> entries = [] {
    std::vector<Entry> v;
    v.reserve(1024);
    return v;
  }();
  return entries;
}

}  // namespace

void WorldRenderer::Register(WorldDrawable* d) {
  auto& r = Registry();
  if (std::find(r.begin(), r.end(), d) == r.end()) r.push_back(d);
}

// Fills the gap with the last pointer, which shuffles the list; that does no harm because the sort
// falls back on registration numbers, not on list position.
void WorldRenderer::Unregister(WorldDrawable* d) {
  auto& r = Registry();
  auto it = std::find(r.begin(), r.end(), d);
  if (it == r.end()) return;
  *it = r.back();
  r.pop_back();
}

int WorldRenderer::registeredCount() { return static_cast<int>(Registry().size()); }

int WorldRenderer::Render(Renderer& renderer) {
  Camera* cam = Camera::main();
  if (!cam) return 0;
  return Render(renderer, cam->view());
}

int WorldRenderer::Render(Renderer& renderer, const CameraView& view) {
  // The canvas size replaces whatever size the view carried, so projection matches the target
  // being drawn to.
  CameraView v = view;
  v.screenWidth = static_cast<float>(renderer.canvasWidth());
  v.screenHeight = static_cast<float>(renderer.canvasHeight());
  renderer.SetCamera(v);
  CameraBasis basis(v);
  auto& entries = Scratch();
  entries.clear();
  for (WorldDrawable* d : Registry()) {
    if (!d->isActiveAndEnabled()) continue;
    entries.push_back({d->sortingOrder, basis.ToView(d->SortPoint()).z, d->registrationOrder(), d});
  }
  // Order 0 at depths 9 and 5 and order 1 at depth 20 draw as 9, 5, 20: depth counts only between
  // equal orders.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.registration < b.registration;
  });
  for (const Entry& e : entries) e.drawable->Draw(renderer, basis);
  return static_cast<int>(entries.size());
}

}  // namespace engine
