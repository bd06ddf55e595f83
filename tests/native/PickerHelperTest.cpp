/*
 * Checks how a picked file travels from a request to the game: PickFile calls the plugin's Show,
 * the plugin answers with named messages to a scene object, and that object passes the text on to
 * static subscriber lists. A recording double stands in for the plugin in the fixture, so calls
 * can be compared as text, while the last test runs the desktop picker with real files. Messages
 * are delivered by pumping the host on the test's own thread. Host and subscriber lists are
 * reached through static calls, so the fixture clears them around each test.
 */
#include "native/PickerHelper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

#include "NativeTestSupport.h"
#include "native/PluginHelper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/DesktopPicker.h"

namespace {

using engine::PluginHost;
using engine::PluginType;
using nativetest::LogCapture;
using nativetest::RecordingHelper;
using tovo::PickerHelper;

// The name is what lies between the last slash and the last dot after it. Without such a dot the
// result is empty, not the whole name, so callers cannot take an empty result to mean an empty
// path.
TEST(PickerHelperTrimTest, NameWithoutFoldersAndLastExtension) {
  struct Case {
    std::string path;
    std::string name;
  };
  // In "/a/track.live.mp3" the last slash is at 2 and the last dot at 13, which leaves
  // "track.live". In "/a.b/README" the last dot comes before the last slash, so nothing is left.
  // Backslashes do not count as separators, and a dot right after the slash gives an empty name.
  const Case cases[] = {
      {"/storage/emulated/0/Music/My_Song.mp3", "My_Song"},
      {"/a/track.live.mp3", "track.live"},
      {"/a/README", ""},
      {"/a/b.mp3/", ""},
      {"/a/.mp3", ""},
      {"C:\\x\\y.mp3", "C:\\x\\y"},
      {"song.ogg", "song"},
      {"/a.b/README", ""},
      {"", ""},
      {"   ", ""},
      {" \t\n", ""},
      {" /a/b.mp3 ", "b"},   // the untrimmed path is split
      {"/a/b.", "b"},
      {"/a/...", ".."},
      {"/a/日本語.flac", "日本語"},
  };
  for (const Case& c : cases) EXPECT_EQ(PickerHelper::TrimNameFromPath(c.path), c.name) << "path: " << c.path;
}

class PickerHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginHost::Reset();
    using T = PluginType;
    // The signature of Show lists its five arguments in the order in which the recorded call is
    // compared below.
    plugin = std::make_shared<RecordingHelper>(
        "com.tarvik.helper.Picker", std::vector<std::pair<std::string, std::vector<PluginType>>>{
                                        {"SetCallbackObject", {T::String}},
                                        {"SetCallbackMethodSuccess", {T::String}},
                                        {"SetCallbackMethodFailure", {T::String}},
                                        {"Show", {T::Activity, T::String, T::String, T::Bool, T::String}},
                                    });
    PluginHost::Register(plugin);
  }
  void TearDown() override {
    // The listeners capture locals of the test body by reference, and those are gone by now. They
    // must be removed before another test delivers a message.
    PickerHelper::OnPickCompleted.UnsubscribeAll(this);
    PickerHelper::OnPickFailed.UnsubscribeAll(this);
    PluginHost::Reset();
  }
  // The object's name is the address that SendMessage uses, so it has to stay "PickerHelper" for
  // the messages to arrive.
  PickerHelper* AddPicker() { return engine_.scene().Create("PickerHelper")->AddComponent<PickerHelper>(); }

  engine::Engine engine_;
  std::shared_ptr<RecordingHelper> plugin;
};

TEST_F(PickerHelperTest, PickFileNeedsThePickerObjectAndTheNativeLayer) {
  PickerHelper::PickFile("Select MP3 file", "audio/*", true, "");
  EXPECT_TRUE(plugin->Named("Show").empty()) << "no picker object in the scene";

  AddPicker();
  // This switch is static and this fixture does not reset it, so the test turns it back on itself.
  // The check in between is an EXPECT, which lets the test go on to that line even when it fails.
  tovo::PluginHelper::SetNativeDisabled(true);
  PickerHelper::PickFile("Select MP3 file", "audio/*", true, "");
  EXPECT_TRUE(plugin->Named("Show").empty());
  tovo::PluginHelper::SetNativeDisabled(false);

  PickerHelper::PickFile("Select MP3 file", "audio/*", true, "");
  auto shows = plugin->Named("Show");
  ASSERT_EQ(shows.size(), 1u);
  // The double records arguments as text: the activity as a marker, the flag as "true", and the
  // empty last string as an entry of its own.
  EXPECT_EQ(shows[0].args, (std::vector<std::string>{"<activity>", "Select MP3 file", "audio/*", "true", ""}));
}

TEST_F(PickerHelperTest, ResultsReachEverySubscriberInOrderAndTheLog) {
  AddPicker();
  std::vector<std::string> journal;
  PickerHelper::OnPickCompleted.Subscribe([&](const std::string& p) { journal.push_back("a:" + p); }, this);
  PickerHelper::OnPickCompleted.Subscribe([&](const std::string& p) { journal.push_back("b:" + p); }, this);
  PickerHelper::OnPickFailed.Subscribe([&](const std::string& p) { journal.push_back("failed:" + p); }, this);
  LogCapture log;
  // Two message names lead to the success list and two to the failure list. Two successes for two
  // subscribers and two failures for one make the six journal entries, with "a" before "b" because
  // it subscribed first.
  PluginHost::SendMessage("PickerHelper", "OnPickerComplete", "/m/a.mp3");
  PluginHost::SendMessage("PickerHelper", "PickeCompleted", "/m/b.mp3");
  PluginHost::SendMessage("PickerHelper", "OnPickerFailure", "Picking was cancelled");
  PluginHost::SendMessage("PickerHelper", "PickerFailed", "again");
  PluginHost::PumpMessages();
  EXPECT_EQ(journal, (std::vector<std::string>{"a:/m/a.mp3", "b:/m/a.mp3", "a:/m/b.mp3", "b:/m/b.mp3",
                                               "failed:Picking was cancelled", "failed:again"}));
  EXPECT_TRUE(log.Contains("[PluginHelper] /m/a.mp3"));
  EXPECT_TRUE(log.Contains("[PluginHelper] Picking was cancelled"));

  // With nobody listening a result is only logged.
  PickerHelper::OnPickCompleted.UnsubscribeAll(this);
  // The journal still holds the six earlier entries, so the check for emptiness means something
  // only after this.
  journal.clear();
  PluginHost::SendMessage("PickerHelper", "OnPickerComplete", "/m/c.mp3");
  PluginHost::PumpMessages();
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(log.Contains("[PluginHelper] /m/c.mp3"));
}

TEST_F(PickerHelperTest, SetListenerRegistersTheObjectAndItsMethods) {
  AddPicker()->SetListener();
  // These are the object and method names that the plugin sends its answers to. The method names
  // must match the receiving ones letter for letter, including the spelling "PickeCompleted".
  EXPECT_EQ(plugin->Named("SetCallbackObject")[0].args[0], "PickerHelper");
  EXPECT_EQ(plugin->Named("SetCallbackMethodSuccess")[0].args[0], "PickeCompleted");
  EXPECT_EQ(plugin->Named("SetCallbackMethodFailure")[0].args[0], "PickerFailed");
}

// The whole way with the desktop picker: a stand-in chooser picks a file, the copy lands
// in the music folder, and its name gives the song's title.
TEST_F(PickerHelperTest, DesktopPickReachesTheListenerWithTheCopysPath) {
  // Drops the recording double from SetUp so that the desktop picker answers instead.
  PluginHost::Reset();
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tovo-native-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  const std::filesystem::path song = root / "My_Song.mp3";
  // The length of 10 is given because the header contains zero bytes; without it the string would
  // end after its fourth byte.
  std::ofstream(song, std::ios::binary) << std::string("ID3\x04\0\0\0\0\0\0", 10) << "bytes";
  engine::DesktopPicker::Options o;
  // The chooser returns a command and its arguments. Here printf prints the song's path and a line
  // end, as a file dialog program would print the chosen file.
  o.chooser = [song](const std::string&, const std::string&) {
    return std::vector<std::string>{"printf", "%s\\n", song.string()};
  };
  o.dataFolder = [root] { return root / "data"; };
  PluginHost::Register(std::make_shared<engine::DesktopPicker>(o));
  AddPicker();

  std::string picked;
  PickerHelper::OnPickCompleted.Subscribe([&](const std::string& p) { picked = p; }, this);
  PickerHelper::PickFile("Select MP3 file", "audio/*", true, "");
  // The pick finishes outside this thread's control, so the loop pumps messages until one arrives.
  // The 10 s limit turns a lost answer into a failed comparison instead of a hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (picked.empty() && std::chrono::steady_clock::now() < end) {
    PluginHost::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(picked, (root / "data" / "music" / "My_Song.mp3").string());
  EXPECT_EQ(PickerHelper::TrimNameFromPath(picked), "My_Song");
  PluginHost::Reset();
  std::filesystem::remove_all(root);
}

}  // namespace
