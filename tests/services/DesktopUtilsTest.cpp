/*
 * Checks how DesktopUtils puts a picture on the clipboard, with stub scripts in a private PATH
 * standing in for wl-copy and xclip. One test asks ImageToClipboard directly which command fits a
 * set of displays. The ShareImageTest cases go through the plugin bridge: ShareImage hands back a
 * ticket, and ShareImageResult is polled with it until the outcome is no longer pending. Only then
 * do they read what the stubs wrote down. PATH and the display variables belong to the whole
 * process, so ScopedEnv restores them after each test.
 */
#include "platform/plugin/DesktopUtils.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "ServicesTestSupport.h"
#include "platform/plugin/PluginClassHandle.h"

namespace {

namespace fs = std::filesystem;
using engine::DesktopUtils;
using engine::PluginHost;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // Only the first change of a name saves its old value, so setting WAYLAND_DISPLAY and later
  // clearing it still restores what was there before the test. Passing nullopt removes the
  // variable.
  void Set(const char* name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // A name saved as nullopt was not set before, so it is removed again; setting it to an empty
  // string would leave a different environment behind.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Stand-ins for the clipboard programs in a PATH of their own: each writes the
// arguments it was given, one a line, and what it read on its standard input.
class ClipboardStubs {
 public:
  explicit ClipboardStubs(const fs::path& dir, std::initializer_list<const char*> programs) : dir_(dir / "bin") {
    fs::create_directories(dir_);
    for (const char* name : programs) {
      fs::path script = dir_ / name;
      // The PATH in use holds nothing but the stubs, so cat needs its full path, while printf is
      // built into the shell. Each run overwrites the two record files, so they describe the
      // latest run.
      std::ofstream(script) << "#!/bin/sh\n"
                            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir_ / name).string()
                            << ".args'\n/bin/cat > '" << (dir_ / name).string() << ".stdin'\n";
      // The temporary stream above is already closed here. A script still open for writing could
      // not be executed.
      chmod(script.c_str(), 0755);
    }
  }
  std::string bin() const { return dir_.string(); }
  std::string Args(const char* name) const { return ReadFile(dir_ / (std::string(name) + ".args")); }
  std::string Input(const char* name) const { return ReadFile(dir_ / (std::string(name) + ".stdin")); }
  // The redirection creates the .args file even when there are no arguments, so this tells such a
  // run from none at all. It stays true once the program has run.
  bool Ran(const char* name) const { return fs::exists(dir_ / (std::string(name) + ".args")); }

 private:
  fs::path dir_;
};

TEST(DesktopUtilsTest, TheSessionsDisplayChoosesTheClipboardProgram) {
  servicestest::TempDir dir;
  ClipboardStubs both(dir.path, {"wl-copy", "xclip"});
  ScopedEnv env;
  env.Set("PATH", both.bin());
  const std::string png = "/home/p/Pictures/Tovo/a b $(x).png";
  struct Case {
    bool wayland, x11;
    std::vector<std::string> argv;
    std::string input;
  };
  const std::string wl = both.bin() + "/wl-copy", xc = both.bin() + "/xclip";
  // Wayland wins when both displays exist. The input field names the file to feed to wl-copy,
  // while xclip gets the path as an argument and needs no input.
  const Case cases[] = {
      {true, false, {wl, "--type", "image/png"}, png},
      {true, true, {wl, "--type", "image/png"}, png},
      {false, true, {xc, "-selection", "clipboard", "-t", "image/png", "-i", png}, ""},
      {false, false, {}, ""},
  };
  for (const Case& c : cases) {
    DesktopUtils::ClipboardCommand got = DesktopUtils::ImageToClipboard(png, c.wayland, c.x11);
    EXPECT_EQ(got.argv, c.argv) << c.wayland << c.x11;
    EXPECT_EQ(got.input, c.input) << c.wayland << c.x11;
  }
  // On Wayland without wl-copy, xclip still serves the X11 programs.
  servicestest::TempDir other;
  ClipboardStubs onlyX(other.path, {"xclip"});
  env.Set("PATH", onlyX.bin());
  EXPECT_EQ(DesktopUtils::ImageToClipboard(png, true, true).argv.at(0), onlyX.bin() + "/xclip");
  // With xclip installed but no X11 display there is nothing for it to talk to, so no command is
  // returned.
  EXPECT_TRUE(DesktopUtils::ImageToClipboard(png, true, false).argv.empty());
}

class ShareImageTest : public ::testing::Test {
 protected:
  void SetUp() override { PluginHost::Reset(); }
  void TearDown() override { PluginHost::Reset(); }
  // Shares through the bridge as the game does; the answer tells how the copy to the
  // clipboard ended ("copied", "failed"), or "" when no clipboard program was asked.
  std::string Share(const fs::path& png) {
    auto utils = std::make_shared<DesktopUtils>(DesktopUtils::Options{true});
    PluginHost::Register(utils);
    engine::PluginClassHandle h(DesktopUtils::kClassName);
    auto r = h.CallStatic("ShareImage", {PluginHost::CurrentActivity(), std::string("Tovo"),
                                         std::string("Share your score"), png.string()});
    EXPECT_TRUE(r.ok) << r.error;
    const std::string ticket = r.value.value_or("");
    // Without a ticket there is nothing to poll, and stoi would throw on the empty text.
    if (ticket.empty()) return "";
    const int t = std::stoi(ticket);
    std::string outcome;
    // The answer is kept in the same call that tests it, because asking again after the outcome
    // was told no longer yields it.
    EXPECT_TRUE(servicestest::PumpUntil([&] {
      outcome = h.CallStatic("ShareImageResult", {PluginHost::CurrentActivity(), t}).value.value_or("");
      return outcome != "pending";
    }));
    // Even a copy that succeeded answers "failed" from here on, so a caller must keep the first
    // final answer.
    EXPECT_EQ(h.CallStatic("ShareImageResult", {PluginHost::CurrentActivity(), t}).value, "failed")
        << "an outcome is told once";
    return outcome;
  }
  servicestest::TempDir dir;
  ScopedEnv env;
};

TEST_F(ShareImageTest, ThePictureGoesToTheClipboardAsAnImage) {
  ClipboardStubs stubs(dir.path, {"wl-copy", "xclip"});
  env.Set("PATH", stubs.bin());
  const fs::path png = dir.path / "tovo 1 'quoted' $(touch x).png";
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n picture bytes";

  // DISPLAY is set as well, so choosing wl-copy shows a preference and not a lack of alternatives.
  // The check that xclip did not run must come before the next Share, which runs it.
  env.Set("WAYLAND_DISPLAY", "wayland-0");
  env.Set("DISPLAY", ":0");
  EXPECT_EQ(Share(png), "copied");
  EXPECT_EQ(stubs.Args("wl-copy"), "--type\nimage/png\n");
  EXPECT_EQ(stubs.Input("wl-copy"), ReadFile(png)) << "the picture's bytes, read on its input";
  EXPECT_FALSE(stubs.Ran("xclip"));

  env.Set("WAYLAND_DISPLAY", std::nullopt);
  EXPECT_EQ(Share(png), "copied");
  EXPECT_EQ(stubs.Args("xclip"), "-selection\nclipboard\n-t\nimage/png\n-i\n" + png.string() + "\n");
  EXPECT_FALSE(fs::exists(dir.path / "x")) << "nothing in the name ran";

  env.Set("DISPLAY", std::nullopt);
  EXPECT_EQ(Share(png), "") << "no display, no clipboard";
}

// A clipboard program that fails, or dies, is told as a failure, not as a copy.
TEST_F(ShareImageTest, AFailedCopyIsToldAsOne) {
  const fs::path png = dir.path / "shot.png";
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  fs::create_directories(dir.path / "bin");
  env.Set("PATH", (dir.path / "bin").string());
  env.Set("WAYLAND_DISPLAY", std::nullopt);
  env.Set("DISPLAY", ":0");
  // The first body ends with an error status. The second kills its own shell with a signal and so
  // leaves no exit status, yet it must count as a failure too.
  for (const char* body : {"exit 1", "kill -9 $$"}) {
    const fs::path xclip = dir.path / "bin" / "xclip";
    std::ofstream(xclip) << "#!/bin/sh\n" << body << "\n";
    chmod(xclip.c_str(), 0755);
    EXPECT_EQ(Share(png), "failed") << body;
  }
}

}  // namespace
