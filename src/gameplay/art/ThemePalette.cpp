/*
 * Holds the fixed set of five colour themes. The list is built on the first call to All() and
 * handed out by const reference, so later calls share that one copy for the life of the program.
 */
#include "gameplay/art/ThemePalette.h"

#include "gameplay/art/ArtColor.h"

namespace tovo {

using art::Hex;

const std::vector<ThemePalette>& ThemePalette::All() {
  // Each row is filled by position: the name, then twelve colours in the order the struct declares
  // them. Reordering the fields in the header would still compile and silently swap colours, such
  // as tileTop with tileBottom.
  static const std::vector<ThemePalette> palettes = {
      {"Neon Violet", Hex(0x0B0320), Hex(0x3A0F6B), Hex(0x12052A), Hex(0xFF5FD2), Hex(0xB43CFF), Hex(0x8F5BFF),
       Hex(0xD46BFF), Hex(0xC58BFF), Hex(0x6A2BD9), Hex(0xB06BFF), Hex(0xF7D9FF), Hex(0xFFB8F4)},
      {"Ocean Cyan", Hex(0x010B1E), Hex(0x053C66), Hex(0x031428), Hex(0x7CF3FF), Hex(0x1FB6FF), Hex(0x3FD8FF),
       Hex(0x2FD5FF), Hex(0x8AF4FF), Hex(0x1279C9), Hex(0x27C8FF), Hex(0xDDFBFF), Hex(0xB8F6FF)},
      {"Sunset", Hex(0x1A0526), Hex(0x8C1E4E), Hex(0x25061F), Hex(0xFFC25A), Hex(0xFF5A7A), Hex(0xFF7F50),
       Hex(0xFF6B9A), Hex(0xFFC37A), Hex(0xF2456E), Hex(0xFF8A5C), Hex(0xFFF0C8), Hex(0xFFE2A8)},
      {"Emerald", Hex(0x021409), Hex(0x0C4A2A), Hex(0x041A0E), Hex(0xC6FF5A), Hex(0x2EE88A), Hex(0x7DFF9B),
       Hex(0x5DFFA0), Hex(0xC9FF7A), Hex(0x14A85A), Hex(0x5CFF8A), Hex(0xEAFFD8), Hex(0xD9FFB0)},
      {"Royal Gold", Hex(0x14030A), Hex(0x5C0F1E), Hex(0x1C0409), Hex(0xFFD45A), Hex(0xFF3B3B), Hex(0xFFB347),
       Hex(0xFF5A4A), Hex(0xFFE07A), Hex(0xC7242E), Hex(0xFFC247), Hex(0xFFF3C4), Hex(0xFFE9A0)},
  };
  return palettes;
}

}  // namespace tovo
