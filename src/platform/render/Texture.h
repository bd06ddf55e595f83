#pragma once

namespace engine {

// A picture the renderer can draw. Each renderer makes its own kind; game code only
// holds them through sprites.
class Texture {
 public:
  Texture(int width, int height) : width_(width), height_(height) {}
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
};

}  // namespace engine
