#pragma once

#include <string>

#include "platform/render/Image.h"

namespace engine {

// Painted pictures as PNG files.
class PngFile {
 public:
  // Writes `image` to `path`; false with `error` saying why when it cannot.
  static bool Save(const Image& image, const std::string& path, std::string& error);
};

}  // namespace engine
