#pragma once

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

namespace engine {

class Renderer;
class RectTransform;

// The root of one UI tree, laid out at the reference size (720×1280 portrait pixels,
// which the renderer scales to the window). Its subtree is drawn in hierarchy order:
// a parent before its children, siblings in order, so later ones lie on top. Several
// canvases draw by ascending sort order (equal orders in the order they were enabled);
// pointer events try them the other way round. A canvas inside another canvas's tree is
// just part of that tree.
class UICanvas : public Behaviour {
 public:
  static constexpr float kReferenceWidth = 720;
  static constexpr float kReferenceHeight = 1280;

  int sortOrder = 0;
  float referenceWidth = kReferenceWidth;
  float referenceHeight = kReferenceHeight;
  // Pointer events that nothing on this canvas catches go no further: not to canvases
  // below it, not to the touch panel. For overlays that must hold the player's attention.
  bool blocksLowerCanvases = false;

  RectTransform* rectTransform() const;
  Vector2 size() const { return {referenceWidth, referenceHeight}; }

  // Enabled top-level canvases, bottom first (the order they draw in).
  static const std::vector<UICanvas*>& Sorted();

  void Draw(Renderer& renderer);
  // Draws every canvas; draws nothing without a renderer.
  static void DrawAll(Renderer* renderer);
  // The render-phase entry for the app: every canvas through Renderer::Current().
  static void DrawAllCurrent();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool IsTopLevel() const;
};

}  // namespace engine
