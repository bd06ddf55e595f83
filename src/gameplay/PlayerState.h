#pragma once

namespace tovo {

// Whether the ball is still hopping.
enum class PlayerState : int { RUN = 0, DIE = 1 };

}  // namespace tovo
