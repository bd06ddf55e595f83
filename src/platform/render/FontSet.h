#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace engine {

// The game's two faces (regular and bold), found at run time: $TOVO_FONT when set,
// else the rounded Quicksand family as fontconfig finds it, else the sans face fontconfig
// offers in its place. One font object per face; the pixel size is set before each use.
//
// Song names come from files and catalogs in any script. A character the game's face
// lacks is drawn with the face fontconfig ranks best among those that have it (a colour
// face for emoji where one is installed); the answer is kept per block of characters, and
// a face is opened the first time it is needed. A character no installed face has draws
// as the game face's missing-glyph box.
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
  // The face that draws `codepoint`: the game's own, else the fallback fontconfig finds
  // for it, else the game's own (which draws its box).
  TTF_Font* FaceFor(uint32_t codepoint, bool bold, int pixelSize);
  // The file of the fallback face FaceFor gives `codepoint`; empty when it is the game's own.
  std::string FallbackPathFor(uint32_t codepoint, bool bold);

 private:
  struct Fallback {
    std::string path;
    int index = 0;
    TTF_Font* font = nullptr;
    int size = 0;
  };
  // The fallback (an index into fallbacks_) for a character the game face lacks; -1 for none.
  int FallbackFor(uint32_t codepoint, bool bold);
  int Find(uint32_t codepoint, bool bold);
  TTF_Font* Sized(Fallback& f, int pixelSize);
  std::vector<Fallback> fallbacks_;
  // Block of characters (and weight) -> the fallback that served it last.
  std::unordered_map<uint32_t, int> blocks_;
  // Characters fontconfig has no face for: not asked again.
  std::unordered_set<uint32_t> unserved_;
  int regularIndex_ = 0, boldIndex_ = 0;

  TTF_Font* regular_ = nullptr;
  TTF_Font* bold_ = nullptr;
  int regularSize_ = 0, boldSize_ = 0;
  std::string regularPath_, boldPath_;
};

}  // namespace engine
