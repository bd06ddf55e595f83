#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

// The game's two faces (regular and bold), found at run time: $TOVO_FONT when set,
// else the rounded Quicksand family, else DejaVu Sans. One font object per face; the
// pixel size is set before each use.
//
// Song names come from files and catalogs in any script. Characters the game's face
// lacks are drawn with the first installed face of a chain that has them: DejaVu Sans,
// then the Noto faces (Latin, Cyrillic and Greek; Arabic; Hebrew; Devanagari; Thai;
// CJK; symbols and emoji). A fallback face is opened the first time it is needed.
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

  // `text` drawn in white with fallback faces for the characters the game's face lacks,
  // one line per '\n', each aligned by `align` (-1 left, 0 centre, 1 right); null when
  // the game's face has every character (draw it the usual way) or nothing can be drawn.
  SDL_Surface* RenderWithFallback(std::string_view text, bool bold, int pixelSize, int align);
  // The face that draws `codepoint`: the game's own, else the first fallback that has
  // it, else the game's own (which draws its box).
  TTF_Font* FaceFor(uint32_t codepoint, bool bold, int pixelSize);
  // The fallback faces installed here, in the order they are tried.
  std::vector<std::string> FallbackPaths(bool bold) const;

 private:
  struct Fallback {
    std::string regularPath, boldPath;
    TTF_Font* regular = nullptr;
    TTF_Font* bold = nullptr;
    bool triedRegular = false, triedBold = false;
    int regularSize = 0, boldSize = 0;
  };
  TTF_Font* Open(Fallback& f, bool bold, int pixelSize);
  std::vector<Fallback> fallbacks_;

  TTF_Font* regular_ = nullptr;
  TTF_Font* bold_ = nullptr;
  int regularSize_ = 0, boldSize_ = 0;
  std::string regularPath_, boldPath_;
};

}  // namespace engine
