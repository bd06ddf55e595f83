// Paints the game's icon for the desktop's icon theme, at each size a theme holds, and
// writes the same drawing as the theme's scalable icon.
//
//   tovo-icon DIR NAME [SIZE...]   writes DIR/<S>x<S>/apps/NAME.png for each size
//                                  (default 32 48 64 128 256 512) and DIR/scalable/apps/NAME.svg

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "gameplay/art/AppIconPainter.h"
#include "platform/render/PngFile.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: tovo-icon DIR NAME [SIZE...]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::string name = argv[2];
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) {
    // atoi gives 0 for text that is no number, which the range check then refuses. Every size is
    // checked before anything is written, so a bad one leaves no partial set of icons.
    const int s = std::atoi(argv[i]);
    if (s < 16 || s > 1024) {
      std::fprintf(stderr, "tovo-icon: a size is a number of pixels from 16 to 1024, not \"%s\"\n", argv[i]);
      return 2;
    }
    sizes.push_back(s);
  }
  if (sizes.empty()) sizes = {32, 48, 64, 128, 256, 512};
  // A failed icon sets this to 1 but does not end the run, so the remaining sizes and the SVG are
  // still tried.
  int status = 0;
  for (int s : sizes) {
    const std::string px = std::to_string(s);
    const std::filesystem::path folder = dir / (px + "x" + px) / "apps";
    std::error_code ec;
    // With `ec` passed, failure is reported there instead of thrown, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(folder, ec);
    std::string error;
    const std::filesystem::path file = folder / (name + ".png");
    // When the folder failed, nothing is painted and `error` stays empty, so the message comes
    // from `ec`.
    if (ec || !engine::PngFile::Save(tovo::AppIconPainter::Paint(s), file.string(), error)) {
      std::fprintf(stderr, "tovo-icon: %s not written: %s\n", file.c_str(), ec ? ec.message().c_str() : error.c_str());
      status = 1;
    }
  }
  const std::filesystem::path scalable = dir / "scalable" / "apps";
  std::error_code ec;
  std::filesystem::create_directories(scalable, ec);
  std::ofstream svg(scalable / (name + ".svg"), std::ios::binary | std::ios::trunc);
  svg << tovo::AppIconPainter::Svg();
  // Closing flushes the buffered text, so a late write failure shows in the stream state tested
  // next.
  svg.close();
  if (ec || !svg) {
    std::fprintf(stderr, "tovo-icon: %s not written\n", (scalable / (name + ".svg")).c_str());
    status = 1;
  }
  return status;
}
