#pragma once

namespace engine {

class Renderer;
class UICanvas;

// Paints one canvas's tree: parents before children, siblings in order. Alpha of canvas
// groups multiplies down the tree, a button's state tints its target graphic, inactive
// subtrees and subtrees faded to nothing are skipped, and elements wholly outside a
// clipping ancestor are not drawn. Allocates nothing.
class UIDrawPass {
 public:
  static void Draw(Renderer& renderer, const UICanvas& canvas);
};

}  // namespace engine
