#pragma once

namespace tovo {

// Which sprite of a theme a themed object shows.
enum class CatalogyType { BACKGROUND = 0, BLOG = 1, EFFECT = 2, STROKE = 3 };

}  // namespace tovo
