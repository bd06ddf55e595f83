#pragma once

#include <string>

#include "platform/render/Image.h"

namespace engine {

// Writes a painted picture as a PNG file; false with `error` saying why when it cannot.
bool SavePng(const Image& image, const std::string& path, std::string& error);

}  // namespace engine
