#include "platform/render/Renderer.h"
#include "platform/ui/UICanvas.h"

namespace engine {

// Kept apart from the rest of the canvas so that programs which draw through a renderer
// of their own never need the window's.
void UICanvas::DrawAllCurrent() { DrawAll(Renderer::Current()); }

}  // namespace engine
