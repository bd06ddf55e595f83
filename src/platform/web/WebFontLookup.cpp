// The page has no fontconfig: its data pack holds the game's faces at the paths a Debian
// desktop has them, and these are the only faces there are.
#include <sys/stat.h>

#include <initializer_list>

#include "platform/render/FontLookup.h"

namespace engine {

namespace {

constexpr const char* kQuicksandMedium = "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf";
constexpr const char* kQuicksandBold = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

FontFile FirstPresent(std::initializer_list<const char*> paths) {
  for (const char* p : paths) {
    struct stat st{};
    if (stat(p, &st) == 0 && S_ISREG(st.st_mode)) return {p, 0};
  }
  return {};
}

}  // namespace

FontFile GameFontFile(bool bold) {
  return bold ? FirstPresent({kQuicksandBold, kDejaVuBold, kQuicksandMedium, kDejaVu})
              : FirstPresent({kQuicksandMedium, kDejaVu, kQuicksandBold, kDejaVuBold});
}

// DejaVu covers Latin, Greek, Cyrillic and many symbols the rounded face lacks.
FontFile FallbackFontFile(uint32_t, bool bold) {
  return bold ? FirstPresent({kDejaVuBold, kDejaVu}) : FirstPresent({kDejaVu, kDejaVuBold});
}

}  // namespace engine
