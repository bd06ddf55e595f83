#include "platform/render/FontSet.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "platform/engine/Log.h"

namespace engine {

namespace {

constexpr int kOpenSize = 32;

std::string FirstExisting(std::initializer_list<const char*> paths) {
  std::error_code ec;
  for (const char* p : paths) {
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

}  // namespace

FontSet::FontSet() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Log::Format("Text disabled: font library failed to start ({})", TTF_GetError());
    return;
  }
  const char* forced = std::getenv("TOVO_FONT");
  if (forced && *forced) {
    regularPath_ = boldPath_ = forced;
  } else {
    const char* q = "/usr/share/fonts/truetype/quicksand/";
    const char* d = "/usr/share/fonts/truetype/dejavu/";
    std::string qRegular = std::string(q) + "Quicksand-Regular.ttf", qMedium = std::string(q) + "Quicksand-Medium.ttf",
                qBold = std::string(q) + "Quicksand-Bold.ttf", dRegular = std::string(d) + "DejaVuSans.ttf",
                dBold = std::string(d) + "DejaVuSans-Bold.ttf";
    boldPath_ = FirstExisting({qBold.c_str(), dBold.c_str(), dRegular.c_str()});
    // Quicksand's lighter weights are thin on a dark road; Bold reads better than a switch of family.
    regularPath_ = FirstExisting({qMedium.c_str(), qRegular.c_str(), qBold.c_str(), dRegular.c_str()});
  }
  if (!regularPath_.empty()) regular_ = TTF_OpenFont(regularPath_.c_str(), kOpenSize);
  if (!boldPath_.empty()) bold_ = TTF_OpenFont(boldPath_.c_str(), kOpenSize);
  if (!regular_ && bold_) {
    regular_ = TTF_OpenFont(boldPath_.c_str(), kOpenSize);
    regularPath_ = boldPath_;
  }
  if (!regular_) {
    Log::Write("Text disabled: no font found (set TOVO_FONT to a .ttf file)");
    return;
  }
  regularSize_ = boldSize_ = kOpenSize;
  Log::Format("Font: {} (bold: {})", regularPath_, bold_ ? boldPath_ : regularPath_);
}

FontSet::~FontSet() {
  if (regular_) TTF_CloseFont(regular_);
  if (bold_) TTF_CloseFont(bold_);
}

TTF_Font* FontSet::Get(bool bold, int pixelSize) {
  TTF_Font* font = bold && bold_ ? bold_ : regular_;
  if (!font) return nullptr;
  int& current = font == bold_ ? boldSize_ : regularSize_;
  if (current != pixelSize && TTF_SetFontSize(font, pixelSize) == 0) current = pixelSize;
  return font;
}

}  // namespace engine
