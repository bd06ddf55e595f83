#pragma once

#include <vector>

namespace songgen {

enum class Section { Intro, Build, Drop, Breakdown, Outro };

// Where one bar stands in the song's form.
struct BarPlace {
  Section section = Section::Intro;
  int index = 0;   // bar within its section
  int length = 1;  // bars in its section
  int drop = 0;    // 1 or 2 inside the drops, counting the build that leads into them
  bool First() const { return index == 0; }
  bool Last() const { return index == length - 1; }
  // 0 at the section's first bar .. just under 1 at its end.
  double Progress(double beatInBar) const { return (index + beatInBar / 4.0) / length; }
};

// The form of a song: intro, build, drop, breakdown, build, drop, outro, laid over its bars
// in four-bar phrases. Short versions sample the same form, so they still pass through
// the loud parts.
class Arrangement {
 public:
  explicit Arrangement(int bars);

  int bars() const { return static_cast<int>(places_.size()); }
  const BarPlace& At(int bar) const;

 private:
  std::vector<BarPlace> places_;
};

}  // namespace songgen
