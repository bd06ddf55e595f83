/*
 * Runs DesktopPicker against small command-line programs such as printf, false and sleep in place
 * of a real chooser, so a pick goes through a child process without opening a dialog. The fixture
 * registers a picker with PluginHost, calls Show through the plugin bridge and pumps messages
 * until the Recorder on PickerHelper holds a report. A report pairs a callback name with its data:
 * a path on success, or text for PickFailure::Parse on failure. Copies land in a data folder below
 * a temporary directory, where the tests inspect them. The FileChooser tests at the end only check
 * the argument lists built for zenity and kdialog.
 */
#include "platform/plugin/DesktopPicker.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "ServicesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/PickFailure.h"
#include "platform/store/DataFolder.h"
#include "platform/plugin/PluginClassHandle.h"

namespace {

namespace fs = std::filesystem;
using engine::DesktopPicker;
using engine::PluginClassHandle;
using engine::PluginHost;
using servicestest::Recorder;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are written out
// before a pick starts reading them.
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// The length 10 is needed because the header holds zero bytes: without it the string would end
// after the first four. Both constants share this header and differ only in what follows.
const std::string kMp3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + "first song";
const std::string kOtherMp3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + "another song";

class DesktopPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginHost::Reset();
    fs::create_directories(source());
    // No test tells the picker where to report, so the object's name is part of what is checked:
    // under another name the recorder would hear nothing.
    recorder = engine_.scene().Create("PickerHelper")->AddComponent<Recorder>();
  }
  void TearDown() override { PluginHost::Reset(); }

  fs::path source() const { return dir.path / "from"; }
  fs::path music() const { return dir.path / "data" / "music"; }

  // The chooser stand-in prints `chosen` as a real chooser prints the player's choice.
  void Install(std::vector<std::string> chooser) {
    DesktopPicker::Options o;
    // The argument list is captured by value because the picker calls this after Install has
    // returned. The fixture itself is captured by pointer, so the picker must not outlive it.
    o.chooser = [this, chooser](const std::string& title, const std::string& type) {
      askedTitle = title;
      askedType = type;
      return chooser;
    };
    // SetUp leaves this folder uncreated, which lets a test tell from music() whether the picker
    // made anything there.
    o.dataFolder = [this] { return dir.path / "data"; };
    picker = std::make_shared<DesktopPicker>(o);
    PluginHost::Register(picker);
  }
  // The doubled backslash leaves the newline escape for printf itself to expand. The path is an
  // argument of its own, so spaces or percent signs in it are printed unchanged.
  void InstallChoosing(const fs::path& chosen) { Install({"printf", "%s\\n", chosen.string()}); }

  // Shows the chooser through the bridge and waits for its one report.
  std::pair<std::string, std::string> Pick(bool copy, const std::string& copyName = "") {
    // An earlier report left here would end the wait below at once and be returned as this pick's
    // answer.
    recorder->got.clear();
    PluginClassHandle h(DesktopPicker::kClassName);
    auto r = h.CallStatic("Show", {PluginHost::CurrentActivity(), std::string("Select MP3 file"),
                                   std::string("audio/*"), copy, copyName});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(servicestest::PumpUntil([&] { return !recorder->got.empty(); }));
    // After a timeout the list is empty and front() would be undefined, so a pair of empty strings
    // goes back and the caller's comparison fails instead.
    return recorder->got.empty() ? std::pair<std::string, std::string>{} : recorder->got.front();
  }

  engine::Engine engine_;
  servicestest::TempDir dir;
  Recorder* recorder = nullptr;
  std::shared_ptr<DesktopPicker> picker;
  std::string askedTitle, askedType;
};

TEST_F(DesktopPickerTest, CopiesThePickedFileIntoTheMusicFolder) {
  WriteFile(source() / "My_Song.mp3", kMp3);
  InstallChoosing(source() / "My_Song.mp3");
  auto [method, data] = Pick(true);
  EXPECT_EQ(method, "OnPickerComplete");
  EXPECT_EQ(data, (music() / "My_Song.mp3").string());
  EXPECT_EQ(ReadFile(data), kMp3);
  EXPECT_EQ(askedTitle, "Select MP3 file");
  EXPECT_EQ(askedType, "audio/*");
  // Two forms of temporary name are ruled out. Searching backwards from position 0 can match only
  // at the start, so any result but 0 means the prefix is absent.
  for (const auto& e : fs::directory_iterator(music())) {
    EXPECT_NE(e.path().filename().string().rfind(".import-", 0), 0u) << "no temporary file is left";
    EXPECT_FALSE(engine::DataFolder::IsOwnTempName(e.path().filename().string())) << "no temporary file is left";
  }
}

TEST_F(DesktopPickerTest, TakenNamesGetANumberAndTheSameBytesAreReused) {
  WriteFile(source() / "My_Song.mp3", kMp3);
  InstallChoosing(source() / "My_Song.mp3");
  const std::string first = Pick(true).second;
  EXPECT_EQ(Pick(true).second, first) << "picking one file twice adds it once";

  // The name is the same but the bytes are not, so the copy may neither reuse nor overwrite
  // My_Song.mp3 and takes the number 2.
  WriteFile(source() / "My_Song.mp3", kOtherMp3);
  const std::string second = Pick(true).second;
  EXPECT_EQ(second, (music() / "My_Song_2.mp3").string());
  EXPECT_EQ(ReadFile(second), kOtherMp3);
  EXPECT_EQ(ReadFile(first), kMp3) << "the earlier copy is untouched";
  // Differs from the first copy by one byte at the end, so comparing only the beginnings would
  // wrongly reuse that copy. With the plain name and number 2 both taken, it gets 3.
  WriteFile(source() / "My_Song.mp3", kMp3 + "!");
  EXPECT_EQ(Pick(true).second, (music() / "My_Song_3.mp3").string());
}

TEST_F(DesktopPickerTest, CopyNamesAreValidAndStayInsideTheMusicFolder) {
  // The lone byte E9 is Latin-1 and not valid UTF-8. The copy's name must hold the same letter as
  // UTF-8, and the control byte 01 becomes an underscore.
  const fs::path latin1 = source() / "Caf\xE9 \x01.mp3";
  WriteFile(latin1, kMp3);
  InstallChoosing(latin1);
  EXPECT_EQ(Pick(true).second, (music() / "Caf\u00E9 _.mp3").string());

  // A copy name asked for by the caller is made safe the same way.
  for (const std::string wanted : {"../../escape.mp3", "/etc/passwd", "..", "sub/dir/x"}) {
    auto [method, data] = Pick(true, wanted);
    ASSERT_EQ(method, "OnPickerComplete") << wanted;
    EXPECT_EQ(fs::path(data).parent_path(), music()) << wanted;
    EXPECT_TRUE(fs::is_regular_file(data));
  }
  // Taken literally from data/music, "../../escape.mp3" climbs two levels to the temporary
  // directory itself. The next line covers a climb of just one level.
  EXPECT_FALSE(fs::exists(dir.path / "escape.mp3"));
  EXPECT_FALSE(fs::exists(dir.path / "data" / "escape.mp3"));
}

TEST_F(DesktopPickerTest, WithoutCopyingThePickedPathIsReportedAsItIs) {
  const fs::path song = source() / "keep here.ogg";
  WriteFile(song, "OggS" + std::string(20, '\0'));
  InstallChoosing(song);
  EXPECT_EQ(Pick(false), (std::pair<std::string, std::string>{"OnPickerComplete", song.string()}));
  EXPECT_FALSE(fs::exists(music()));
}

TEST_F(DesktopPickerTest, CancelsAndFailuresReportTheirKindAndDetail) {
  using Kind = engine::PickFailure::Kind;
  // An empty detail is found at position 0 of any text, so rows without one check the kind alone.
  struct Case {
    std::vector<std::string> chooser;
    Kind kind;
    std::string detail;  // a part of it
  };
  WriteFile(source() / "notes.mp3", "just some text, not audio");
  // Opening a pipe for plain reading blocks until somebody writes to it, and nobody does here. The
  // picker has to turn it down without waiting for data.
  mkfifo((source() / "pipe.mp3").c_str(), 0600);
  // Printing nothing counts as a cancel with exit status 0 (true) as well as 1 (false), while
  // status 3 is a failure. An empty argument list means that no chooser was found.
  const Case cases[] = {
      {{"false"}, Kind::Cancelled, ""},
      {{}, Kind::NoChooser, "install zenity or kdialog"},
      {{"/nonexistent/zenity"}, Kind::Failed, "could not start"},
      {{"sh", "-c", "exit 3"}, Kind::Failed, "exit 3"},
      {{"true"}, Kind::Cancelled, ""},
      {{"printf", "%s\\n", (source() / "missing.mp3").string()}, Kind::Unreadable, "missing.mp3"},
      {{"printf", "%s\\n", source().string()}, Kind::Unreadable, source().filename().string()},
      {{"printf", "%s\\n", (source() / "pipe.mp3").string()}, Kind::Unreadable, "pipe.mp3"},
      // Told by its bytes: the name says mp3, the text inside does not.
      {{"printf", "%s\\n", (source() / "notes.mp3").string()}, Kind::NotAudio, "notes.mp3"},
  };
  for (const Case& c : cases) {
    Install(c.chooser);
    auto [method, data] = Pick(true);
    EXPECT_EQ(method, "OnPickerFailure") << data;
    const engine::PickFailure failure = engine::PickFailure::Parse(data);
    EXPECT_EQ(failure.kind, c.kind) << data;
    EXPECT_NE(failure.detail.find(c.detail), std::string::npos) << data;
    if (c.kind == Kind::NotAudio || c.kind == Kind::Unreadable) {
      EXPECT_EQ(failure.detail.find('/'), std::string::npos) << "only the file's name is shown: " << data;
    }
  }
  // The folder may be missing or empty. Testing for existence first matters, because is_empty
  // throws on a missing path.
  EXPECT_FALSE(fs::exists(music()) && !fs::is_empty(music()));
}

TEST_F(DesktopPickerTest, OneChooserAtATime) {
  // Prints nothing and stays open, so the first Show has no answer yet and the report that arrives
  // belongs to the second.
  Install({"sleep", "30"});
  PluginClassHandle h(DesktopPicker::kClassName);
  const engine::PluginArgs show = {PluginHost::CurrentActivity(), std::string("t"), std::string("audio/*"), true,
                                   std::string()};
  ASSERT_TRUE(h.CallStatic("Show", show).ok);
  ASSERT_TRUE(h.CallStatic("Show", show).ok);
  ASSERT_TRUE(servicestest::PumpUntil([&] { return !recorder->got.empty(); }));
  // The refused Show still returns ok from the call itself; that the picker is busy comes only
  // through the failure callback.
  EXPECT_EQ(engine::PickFailure::Parse(recorder->got.front().second).kind, engine::PickFailure::Kind::Busy);
  // Unregistering ends the open chooser instead of waiting for the player.
  PluginHost::Reset();
  // The fixture holds its own share of the picker. Giving it up here lets the picker be destroyed
  // within the test, not later with the fixture.
  picker.reset();
}

TEST_F(DesktopPickerTest, ADroppedFileTakesTheSameWay) {
  WriteFile(source() / "Dropped.flac", "fLaC" + std::string(30, '\x01'));
  // This chooser would report a cancel if it were started, so a completed pick shows that the drop
  // went past it.
  Install({"false"});
  PluginHost::FileDropped((source() / "Dropped.flac").string());
  ASSERT_TRUE(servicestest::PumpUntil([&] { return !recorder->got.empty(); }));
  EXPECT_EQ(recorder->got.front(),
            (std::pair<std::string, std::string>{"OnPickerComplete", (music() / "Dropped.flac").string()}));
}

TEST_F(DesktopPickerTest, CallbackNamesFollowTheRegistration) {
  WriteFile(source() / "a.mp3", kMp3);
  InstallChoosing(source() / "a.mp3");
  PluginClassHandle h(DesktopPicker::kClassName);
  // Pick returns whatever method name the recorder heard, so it works unchanged with the renamed
  // callback.
  ASSERT_TRUE(h.CallStatic("SetCallbackMethodSuccess", {std::string("PickeCompleted")}).ok);
  EXPECT_EQ(Pick(true).first, "PickeCompleted");
}

}  // namespace

namespace {

TEST(FileChooserTest, ChooserCommandsCarryTheTitleAsOneArgument) {
  const std::string title = "Select MP3 file; rm -rf ~ $(x)";
  auto zenity = engine::FileChooser::ZenityCommand("/usr/bin/zenity", title, "audio/*", "/home/p/Music");
  ASSERT_GE(zenity.size(), 4u);
  EXPECT_EQ(zenity[1], "--file-selection");
  EXPECT_EQ(zenity[2], "--title=" + title);
  // The start folder gains a trailing slash, which makes zenity open inside it instead of
  // preselecting an entry called Music.
  EXPECT_EQ(zenity[3], "--filename=/home/p/Music/");
  // Upper-case names are audio too: "*.MP3", not a pattern with a broken digit.
  EXPECT_EQ(zenity.back(),
            "--file-filter=Audio files | *.mp3 *.MP3 *.ogg *.OGG *.oga *.OGA *.opus *.OPUS *.flac *.FLAC *.wav *.WAV "
            "*.aif *.AIF *.aiff *.AIFF");
  // kdialog gets one filter too: with a list of media types it would start on MP3 alone.
  auto kdialog = engine::FileChooser::KdialogCommand("/usr/bin/kdialog", title, "audio/*", "");
  // With no start folder given, "." fills its place: kdialog takes the folder and the filter by
  // position, so leaving it out would turn the filter into the folder.
  EXPECT_EQ(kdialog, (std::vector<std::string>{"/usr/bin/kdialog", "--title", title, "--getopenfilename", ".",
                                               "*.mp3 *.MP3 *.ogg *.OGG *.oga *.OGA *.opus *.OPUS *.flac *.FLAC "
                                               "*.wav *.WAV *.aif *.AIF *.aiff *.AIFF |Audio files"}));
}

TEST(FileChooserTest, ChoosersOpenAboveTheGamesWindow) {
  auto zenity = engine::FileChooser::ZenityCommand("zenity", "t", "audio/*", "", 27262983);
  EXPECT_NE(std::find(zenity.begin(), zenity.end(), "--attach=27262983"), zenity.end());
  auto kdialog = engine::FileChooser::KdialogCommand("kdialog", "t", "audio/*", "", 27262983);
  // Positions 3 and 4 come right after the program, --title and its text, so the window option
  // stands before --getopenfilename.
  EXPECT_EQ(std::vector<std::string>(kdialog.begin() + 3, kdialog.begin() + 5),
            (std::vector<std::string>{"--attach", "27262983"}));
  for (const auto& argv : {engine::FileChooser::ZenityCommand("zenity", "t", "audio/*", ""),
                           engine::FileChooser::KdialogCommand("kdialog", "t", "audio/*", "")}) {
    for (const std::string& a : argv) EXPECT_EQ(a.find("attach"), std::string::npos) << "no window, no parent";
  }
}

TEST(FileChooserTest, HeadlessRunsNeverOpenADialog) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // Copied because setenv may invalidate the text that getenv returned. Afterwards the old pointer
  // serves only to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // An empty command is what the picker reports as NoChooser in the cases above.
  EXPECT_TRUE(engine::FileChooser::DesktopCommand("t", "audio/*").empty());
  if (old) {
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
}

}  // namespace
