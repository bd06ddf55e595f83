#include "platform/render/FontLookup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <initializer_list>
#include <strings.h>

#include "platform/engine/Log.h"

namespace engine {

namespace {

bool FontconfigReady() {
  static const bool ready = [] {
    if (FcInit()) {
      // What fontconfig loaded goes back at exit, so leak checks see only the game's own.
      std::atexit([] { FcFini(); });
      return true;
    }
    Log::Write("Fontconfig failed to start: only $TOVO_FONT can give the game a face");
    return false;
  }();
  return ready;
}

std::string Text(FcPattern* p, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  return FcPatternGetString(p, object, n, &value) == FcResultMatch && value ? reinterpret_cast<const char*>(value)
                                                                           : std::string();
}

bool HasFamily(FcPattern* p, const char* family) {
  for (int n = 0;; ++n) {
    const std::string f = Text(p, FC_FAMILY, n);
    if (f.empty()) return false;
    if (strcasecmp(f.c_str(), family) == 0) return true;
  }
}

// The face fontconfig matches to `name` ("Family:weight=bold"); with `family`, only a face
// of that family counts.
FontFile Match(const char* name, const char* family) {
  FontFile out;
  if (!FontconfigReady()) return out;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
  if (!pattern) return out;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match && (!family || HasFamily(match, family))) {
    out.path = Text(match, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return out;
}

struct Candidate {
  const char* name;
  const char* family;  // null: whatever fontconfig offers
};

FontFile FirstMatch(std::initializer_list<Candidate> candidates) {
  for (const Candidate& c : candidates) {
    FontFile f = Match(c.name, c.family);
    if (!f.path.empty()) return f;
  }
  return {};
}

// Emoji ask for fontconfig's "emoji" family first, which names the colour face where one
// is installed.
bool IsEmoji(uint32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF);
}

// Faces fontconfig ranks for `cp` (and weight), best first, with the first that has it.
FontFile SortFor(uint32_t cp, bool bold) {
  FontFile out;
  if (!FontconfigReady()) return out;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* chars = FcCharSetCreate();
  if (!pattern || !chars) {
    if (pattern) FcPatternDestroy(pattern);
    if (chars) FcCharSetDestroy(chars);
    return out;
  }
  FcCharSetAddChar(chars, cp);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  if (IsEmoji(cp)) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("emoji"));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  for (int i = 0; sorted && i < sorted->nfont && out.path.empty(); ++i) {
    FcPattern* face = sorted->fonts[i];
    FcCharSet* has = nullptr;
    if (FcPatternGetCharSet(face, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp)) continue;
    out.path = Text(face, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(face, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcCharSetDestroy(chars);
  FcPatternDestroy(pattern);
  return out;
}

}  // namespace

FontFile GameFontFile(bool bold) {
  // Quicksand's lighter weights are thin on a dark road: Medium where it is installed
  // (older releases name it a family of its own), else the family's nearest weight.
  if (bold) return FirstMatch({{"Quicksand:weight=bold", "Quicksand"}, {"sans-serif:weight=bold", nullptr}});
  return FirstMatch({{"Quicksand Medium", "Quicksand Medium"},
                     {"Quicksand:weight=medium", "Quicksand"},
                     {"sans-serif:weight=medium", nullptr}});
}

FontFile FallbackFontFile(uint32_t codepoint, bool bold) { return SortFor(codepoint, bold); }

}  // namespace engine
