/*
 * Turns the command line into one AppOptions value in a single pass from left to right. Parse
 * starts from the defaults and the environment, then matches each argument against the known names
 * and stores its flag or checked value. The first wrong argument ends the pass: no options come
 * back, and the error text says what was wanted. A repeated option keeps its last value, and
 * options that only matter together are stored without being checked against each other.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/InputTape.h"

namespace tovo {

namespace {

// Succeeds only when the number fills the whole text: "12" passes, while "12a", "+12", " 12", an
// empty text and a value too large for long long fail. A minus sign is accepted, so callers check
// the range themselves.
bool ParseInt(std::string_view s, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Splits at the first lowercase x: "540x960" gives 540 and 960, while "540x960x2" fails because
// "960x2" is not a whole number. The outputs are written only on success.
bool ParseSize(std::string_view s, int& w, int& h) {
  auto x = s.find('x');
  if (x == std::string_view::npos) return false;
  long long a, b;
  if (!ParseInt(s.substr(0, x), a) || !ParseInt(s.substr(x + 1), b)) return false;
  // The range is checked while the values are still long long, so the narrowing below cannot lose
  // digits.
  if (a < 90 || b < 160 || a > 16384 || b > 16384) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

}  // namespace

// Defaults and limits are typed into this text by hand, so a change to the struct's defaults or to
// a check in Parse has to be repeated here.
const char* AppOptions::Usage() {
  return "usage: tovo [options]\n"
         "  --windowed WxH        window size (default 540x960)\n"
         "  --fullscreen          start in full screen (F11 toggles)\n"
         "  --data-dir DIR        keep the profile, settings, song cache and log all in DIR\n"
         "  --catalog-url URL     the song catalog to fetch at start\n"
         "  --offline             behave as if there were no network\n"
         "  --headless            no window: offscreen drawing, silent audio, virtual clock\n"
         "  --realtime            with --headless, keep 60 frames per second and play on the sound device\n"
         "  --audio-clock SPEED   play on a silent test device whose clock runs at SPEED x the wall clock\n"
         "                        (0.98 is 2% slow, 1.02 2% fast)\n"
         "  --seed N              seed for the level's random choices\n"
         "  --screenshot-dir DIR  write PNG screenshots of chosen moments there\n"
         "  --autoplay            the game plays itself\n"
         "  --autoplay-miss-after N  with --autoplay: stop steering after N landings of a run\n"
         "  --autoplay-continue ad|coins  with --autoplay: take each continue offered, 4.5 s in\n"
         "  --song CODE           with --headless --autoplay: play this song from the menu\n"
         "  --runs N              with --song: how many runs\n"
         "  --play FILE           go straight into a level of an audio file\n"
         "  --no-ads              no house adverts (every advert reads as not ready)\n"
         "  --rate-url URL        the page \"Rate now\" opens (default $TOVO_RATE_URL, else the game's page)\n"
         "  --no-native           no desktop helpers (file chooser, notifications, sharing)\n"
         "  --timing              print the start-up wall times (each stage, the menu state and its first\n"
         "                        frame shown) and quit; with --song also the game loading's, quitting at PREPLAY\n"
         "  --tour                with --screenshot-dir: visit every screen, write a picture of each, quit\n"
         "  --input-tape STEPS    play a session of keys and a software gamepad: DELAY:ACTION,...\n"
         "                        (pad buttons a b start dpup..., key:return key:escape..., leftx=V,\n"
         "                        unplug, plug, shot=NAME with --screenshot-dir)\n"
         "  --version, --help\n";
}

std::optional<AppOptions> AppOptions::Parse(int argc, const char* const* argv, std::string& error) {
  AppOptions o;
  // Read before the arguments so that --rate-url replaces it. A variable set to nothing counts as
  // unset.
  if (const char* url = std::getenv("TOVO_RATE_URL"); url && *url) o.rateUrl = url;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read the value as an
    // option. The value is taken as it stands, even if it begins with dashes; null means the
    // arguments ran out and the error is already set.
    auto value = [&](std::string_view name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    long long n = 0;
    if (a == "--help" || a == "-h") {
      // Does not stop the pass: a wrong argument after --help still fails the whole parse.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--windowed") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      if (!ParseSize(v, o.width, o.height)) {
        error = std::string("--windowed wants WIDTHxHEIGHT, got '") + v + "'";
        return std::nullopt;
      }
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--data-dir") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--catalog-url") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.catalogUrl = v;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--audio-clock") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      char* end = nullptr;
      const double speed = std::strtod(v, &end);
      // The first two tests refuse text with no number and text with something after it. The range
      // is written as a negation so that "nan", which strtod accepts, is refused too: each
      // comparison with it is false.
      if (end == v || *end != '\0' || !(speed >= 0.5 && speed <= 2.0)) {
        error = std::string("--audio-clock wants a speed from 0.5 to 2, got '") + v + "'";
        return std::nullopt;
      }
      o.audioClock = speed;
    } else if (a == "--seed") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      // Refusing negatives keeps the cast below from wrapping round to a huge seed. Zero is a real
      // seed, distinct from none given, because the field is an optional.
      if (!ParseInt(v, n) || n < 0) {
        error = std::string("--seed wants a whole number, got '") + v + "'";
        return std::nullopt;
      }
      o.seed = static_cast<uint64_t>(n);
    } else if (a == "--screenshot-dir") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.screenshotDir = v;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--autoplay-miss-after") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      // Zero is allowed and differs from the default of -1, which means never stop and cannot be
      // typed here.
      if (!ParseInt(v, n) || n < 0 || n > 1000000) {
        error = std::string("--autoplay-miss-after wants a number from 0, got '") + v + "'";
        return std::nullopt;
      }
      o.autoplayMissAfter = static_cast<int>(n);
    } else if (a == "--autoplay-continue") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      // Wrapped in a string_view to compare the characters; a bare != between char pointers would
      // compare addresses.
      if (std::string_view(v) != "ad" && std::string_view(v) != "coins") {
        error = std::string("--autoplay-continue wants ad or coins, got '") + v + "'";
        return std::nullopt;
      }
      o.autoplayContinue = v;
    } else if (a == "--rate-url") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.rateUrl = v;
    } else if (a == "--song") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.song = v;
    } else if (a == "--runs") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      if (!ParseInt(v, n) || n < 1 || n > 100000) {
        error = std::string("--runs wants a number from 1, got '") + v + "'";
        return std::nullopt;
      }
      o.runs = static_cast<int>(n);
    } else if (a == "--play") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.playFile = v;
    } else if (a == "--input-tape") {
      const char* v = value(a);
      if (!v) return std::nullopt;
      o.inputTape = v;
      // Parsed here only to refuse a bad tape before anything opens, with the parser's own error
      // text. The steps are dropped, and GameApp::Run parses the stored text again once the scene
      // exists.
      if (!InputTape::Parse(o.inputTape, error)) return std::nullopt;
    } else if (a == "--no-ads") {
      o.noAds = true;
    } else if (a == "--no-native") {
      o.noNative = true;
    } else if (a == "--tour") {
      o.tour = true;
    } else if (a == "--timing") {
      o.timing = true;
    } else {
      // Bare words land here as well, so a file name without --play before it is an error.
      error = "unknown option '" + std::string(a) + "'";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace tovo
