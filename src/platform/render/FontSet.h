#pragma once

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// The game's two faces (regular and bold), found at run time: $TOVO_FONT when set,
// else the rounded Quicksand family, else DejaVu Sans. One font object per face; the
// pixel size is set before each use.
class FontSet {
 public:
  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // The face at `pixelSize`, or null when no font could be opened.
  TTF_Font* Get(bool bold, int pixelSize);
  bool ok() const { return regular_ != nullptr; }
  const std::string& regularPath() const { return regularPath_; }
  const std::string& boldPath() const { return boldPath_; }

 private:
  TTF_Font* regular_ = nullptr;
  TTF_Font* bold_ = nullptr;
  int regularSize_ = 0, boldSize_ = 0;
  std::string regularPath_, boldPath_;
};

}  // namespace engine
