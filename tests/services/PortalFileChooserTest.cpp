/*
 * Tests the desktop file picker over a real D-Bus daemon that each fixture starts for itself. A
 * test calls Show and pumps messages; the request travels over the bus to FakePortal, which
 * answers from its own thread, and the result reaches the Recorder as OnPickerComplete or
 * OnPickerFailure. The order matters: the bus must be up before the portal, and the portal must
 * own its name before Show, or the picker turns to its fallback chooser. The last test checks the
 * URI and request path helpers without a bus.
 */
#include "platform/plugin/PortalFileChooser.h"

#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "ServicesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/DesktopPicker.h"
#include "platform/plugin/PluginClassHandle.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::DesktopPicker;
using engine::PluginClassHandle;
using engine::PluginHost;
using engine::PortalFileChooser;

// A private message bus for one test: its own dbus-daemon on a socket in a temporary
// folder, so no desktop's session is touched.
class PrivateBus {
 public:
  // Does not throw when the daemon is absent or fails to start: ready_ just stays false, so
  // callers must check ok() before using the address.
  explicit PrivateBus(const fs::path& dir) {
    const std::string socket = (dir / "bus").string();
    address = "unix:path=" + socket;
    const std::string program = engine::ChildProcess::FindInPath("dbus-daemon");
    if (program.empty()) return;
    // A bus of its own rules, with no services to start: a desktop portal installed on
    // this machine must not answer in the fake one's place.
    const std::string config = (dir / "bus.conf").string();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the daemon is started to read it.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>"
                          << address
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays our direct child, so pid_ is the process that the destructor
    // must signal and wait for.
    std::vector<std::string> argv = {program, "--config-file=" + config, "--nofork", "--nopidfile"};
    std::vector<char*> args;
    // posix_spawn wants an array of mutable pointers ended by a null. They point into the strings
    // of argv, which must stay unchanged until the call is made.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
      // The pid is unspecified after a failed spawn. Zero makes the destructor skip kill, which
      // would signal our whole process group if given 0.
      pid_ = 0;
      return;
    }
    // Ready once it takes connections.
    for (int i = 0; i < 1000 && !ok(); ++i) {
      // The socket file can exist before the daemon answers on it, so a trial connection that
      // registers decides. The loop makes up to 1000 tries 10 ms apart, about ten seconds at least
      // before giving up.
      if (fs::exists(socket)) {
        DBusError e;
        dbus_error_init(&e);
        if (DBusConnection* c = dbus_connection_open_private(address.c_str(), &e)) {
          ready_ = dbus_bus_register(c, &e);
          // A private connection is not closed by dropping its last reference; libdbus requires an
          // explicit close first.
          dbus_connection_close(c);
          dbus_connection_unref(c);
        }
        dbus_error_free(&e);
      }
      if (!ok()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaps the child, so no zombie is left and the daemon is gone before its folder is deleted.
    waitpid(pid_, &status, 0);
  }
  bool ok() const { return ready_; }
  std::string address;

 private:
  pid_t pid_ = 0;
  bool ready_ = false;
};

// Stands in for the desktop portal: owns its name on the bus, records each OpenFile
// call, answers with the request object and then its Response signal as told.
class FakePortal {
 public:
  struct Call {
    std::string sender, parent, title, token;
    bool modal = false;
    std::vector<std::string> rules;  // "0:*.mp3", "1:audio/*", ...
  };
  // The tests fill this by position, as in {true, 0, {uri}}, so the order of the fields matters.
  struct Answer {
    // When false, the call still gets its request path but no Response follows, like a dialog left
    // open.
    bool respond = true;
    // The portal's response code: 0 for a choice made, 1 for cancelled by the user, 2 for ended in
    // some other way.
    uint32_t code = 0;
    std::vector<std::string> uris;
    bool ownPath = false;  // names the request its own way, as older portals did
    // Another program on the bus answers first on the request's path, with this file.
    std::string impostorUri;
  };

  // Claims the portal's name before returning, so once ok() is true the picker will find a portal
  // on the bus.
  FakePortal(const std::string& address, Answer answer) : answer_(std::move(answer)) {
    DBusError e;
    dbus_error_init(&e);
    c_ = dbus_connection_open_private(address.c_str(), &e);
    // Without queueing, a name that is already taken fails at once. The thread starts only for the
    // primary owner, which is why ok() can read a joinable thread as success.
    if (c_ && dbus_bus_register(c_, &e) &&
        dbus_bus_request_name(c_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &e) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      thread_ = std::thread([this] { Serve(); });
    }
    dbus_error_free(&e);
    dbus_error_init(&e);
    if (!answer_.impostorUri.empty()) {
      // A second connection with a unique name only. Its signals match the portal's in path and
      // content, so the sender is the one thing that tells them apart.
      impostor_ = dbus_connection_open_private(address.c_str(), &e);
      if (impostor_ && !dbus_bus_register(impostor_, &e)) {
        dbus_connection_close(impostor_);
        dbus_connection_unref(impostor_);
        impostor_ = nullptr;
      }
    }
    dbus_error_free(&e);
  }
  ~FakePortal() {
    // The thread uses both connections, so it has to be stopped and joined before they are closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (DBusConnection* c : {c_, impostor_}) {
      if (!c) continue;
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }
  bool ok() const { return thread_.joinable() && (answer_.impostorUri.empty() || impostor_); }
  std::vector<Call> calls() {
    // Returns a copy made under the lock, because the serving thread may add to the list at any
    // moment.
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int closes() {
    std::lock_guard lock(mutex_);
    return closes_;
  }

 private:
  void Serve() {
    // The 20 ms timeout bounds how long the destructor waits for the stop flag to be seen. The
    // call also writes out queued replies, and it returns false once the connection is lost, which
    // ends the loop.
    while (!stop_ && dbus_connection_read_write(c_, 20)) {
      // One read can bring in several messages, so the queue is emptied before reading again.
      while (DBusMessage* m = dbus_connection_pop_message(c_)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) OpenFile(m);
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close")) {
          std::lock_guard lock(mutex_);
          ++closes_;
        }
        dbus_message_unref(m);
      }
    }
  }
  // Copies the text, since the pointer belongs to the message and dies with it. libdbus does not
  // check the type here, so the iterator must stand on a string.
  static std::string Str(DBusMessageIter* it) {
    const char* s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    return s ? s : "";
  }
  // Reads the arguments in their fixed order: parent window, title, then a dictionary of options
  // whose values are variants. Records the call, replies with the request path and, if told to,
  // sends the Response. Runs on the serving thread.
  void OpenFile(DBusMessage* m) {
    Call call;
    call.sender = dbus_message_get_sender(m);
    DBusMessageIter it, dict;
    dbus_message_iter_init(m, &it);
    call.parent = Str(&it);
    dbus_message_iter_next(&it);
    call.title = Str(&it);
    dbus_message_iter_next(&it);
    for (dbus_message_iter_recurse(&it, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, v;
      dbus_message_iter_recurse(&dict, &entry);
      std::string key = Str(&entry);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &v);
      if (key == "handle_token") call.token = Str(&v);
      if (key == "modal") {
        // D-Bus booleans are 32 bits wide, so reading straight into a C++ bool would write past
        // it.
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(&v, &b);
        call.modal = b;
      }
      if (key == "filters") {
        // The filters are an array of (name, rules), and each rule is a pair of kind and pattern.
        // The first step inside a filter skips its name. Kind 0 is a file name pattern and 1 a
        // MIME type, so the pair (0, *.mp3) is recorded as 0:*.mp3.
        DBusMessageIter list, filter, rules, rule;
        for (dbus_message_iter_recurse(&v, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&list)) {
          dbus_message_iter_recurse(&list, &filter);
          dbus_message_iter_next(&filter);
          for (dbus_message_iter_recurse(&filter, &rules); dbus_message_iter_get_arg_type(&rules) == DBUS_TYPE_STRUCT;
               dbus_message_iter_next(&rules)) {
            dbus_message_iter_recurse(&rules, &rule);
            uint32_t kind = 0;
            dbus_message_iter_get_basic(&rule, &kind);
            dbus_message_iter_next(&rule);
            call.rules.push_back(std::to_string(kind) + ":" + Str(&rule));
          }
        }
      }
    }
    // The usual path can be worked out from sender and token before any reply; the other one is
    // known only from the reply, so the picker has to take it from there.
    std::string path = answer_.ownPath ? "/org/freedesktop/portal/desktop/request/other/1"
                                       : PortalFileChooser::RequestPath(call.sender, call.token);
    {
      // Recorded before the reply goes out, so a test that has seen a result also finds the call
      // in the list.
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    DBusMessage* reply = dbus_message_new_method_return(m);
    const char* p = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    dbus_connection_send(c_, reply, nullptr);
    dbus_message_unref(reply);
    // The reply is only queued at this point; the next read_write in Serve sends it.
    if (!answer_.respond) return;

    if (impostor_) {
      Respond(impostor_, path, call.sender, 0, {answer_.impostorUri});
      // The bus keeps no order between two connections. The pause lets the false answer arrive
      // first, which is the harder case for the picker.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Respond(c_, path, call.sender, answer_.code, answer_.uris);
  }
  // Builds a signal holding the code and a dictionary with the single entry "uris", a variant with
  // an array of strings. Containers must be closed in the reverse order of opening. An empty list
  // still sends the key, with an empty array.
  static void Respond(DBusConnection* from, const std::string& path, const std::string& to, uint32_t code,
                      const std::vector<std::string>& uriList) {
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter out, results, entry, variant, uris;
    dbus_message_iter_init_append(signal, &out);
    dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    for (const std::string& u : uriList) {
      // For strings libdbus takes the address of a char pointer, so the pointer needs a variable
      // of its own.
      const char* s = u.c_str();
      dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &s);
    }
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    dbus_message_iter_close_container(&out, &results);
    // Sent to the one caller instead of broadcast, so it reaches the picker whether or not it
    // subscribed to this path.
    dbus_message_set_destination(signal, to.c_str());
    dbus_connection_send(from, signal, nullptr);
    // Needed for the second connection above all: Serve pumps only c_, so nothing else would write
    // the other one's queue out.
    dbus_connection_flush(from);
    dbus_message_unref(signal);
  }

  DBusConnection* c_ = nullptr;
  DBusConnection* impostor_ = nullptr;
  Answer answer_;
  std::atomic<bool> stop_{false};
  // Guards calls_ and closes_, which the serving thread writes and the test thread reads.
  std::mutex mutex_;
  std::vector<Call> calls_;
  int closes_ = 0;
  std::thread thread_;
};

// The length is given because the text holds zero bytes; built from a plain C string it would end
// after four characters.
const std::string kMp3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + "a song";

class PortalPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginHost::Reset();
    bus = std::make_unique<PrivateBus>(dir.path);
    // Skipping returns from SetUp, so the body does not run and recorder stays null. TearDown
    // still runs and must cope with an unset picker.
    if (!bus->ok()) GTEST_SKIP() << "dbus-daemon is not installed";
    fs::create_directories(dir.path / "from");
    recorder = engine_.scene().Create("PickerHelper")->AddComponent<servicestest::Recorder>();
  }
  void TearDown() override {
    // The host lets go of the picker before the test drops its own reference, and both happen
    // while the bus is still up.
    PluginHost::Reset();
    picker.reset();
  }
  // The fallback chooser is a stand-in that names `fallback`, so a test sees which one answered.
  void Install(const fs::path& fallback) {
    DesktopPicker::Options o;
    o.portalBus = bus->address;
    // Runs printf as the chooser program: it prints the path and a newline and exits with 0. The
    // doubled backslash leaves the escape for printf itself to turn into a newline.
    o.chooser = [fallback](const std::string&, const std::string&) {
      return std::vector<std::string>{"printf", "%s\\n", fallback.string()};
    };
    // Holds a pointer to the fixture, so the picker must not outlive it; TearDown sees to that.
    o.dataFolder = [this] { return dir.path / "data"; };
    picker = std::make_shared<DesktopPicker>(o);
    PluginHost::Register(picker);
  }
  std::pair<std::string, std::string> Pick(const std::string& title) {
    // An earlier result left in the list would end the wait below at once and be taken for this
    // one.
    recorder->got.clear();
    PluginClassHandle h(DesktopPicker::kClassName);
    EXPECT_TRUE(h.CallStatic("Show", {PluginHost::CurrentActivity(), title, std::string("audio/*"), true,
                                      std::string()})
                    .ok);
    EXPECT_TRUE(servicestest::PumpUntil([&] { return !recorder->got.empty(); }));
    // After a timeout the list is empty and front() would be undefined, so an empty pair is
    // returned and the caller's comparison fails instead.
    return recorder->got.empty() ? std::pair<std::string, std::string>{} : recorder->got.front();
  }
  fs::path Write(const std::string& name) {
    fs::path p = dir.path / "from" / name;
    std::ofstream(p, std::ios::binary) << kMp3;
    return p;
  }

  engine::Engine engine_;
  // Declared before bus and so destroyed after it: the daemon stops before the folder with its
  // socket is removed.
  servicestest::TempDir dir;
  std::unique_ptr<PrivateBus> bus;
  servicestest::Recorder* recorder = nullptr;
  std::shared_ptr<DesktopPicker> picker;
};

// The portal is asked first, with the title as it is and an audio filter that takes
// upper-case names; its answer (a URI) comes back as the copied file's path.
TEST_F(PortalPickerTest, ThePortalIsAskedFirstAndItsChoiceIsCopied) {
  // The name is full of characters a shell would act on. If it passed through a shell on the way,
  // the copied file's name would come out different.
  const fs::path chosen = Write("My Song $(rm -rf ~) 'x'.MP3");
  // Only spaces and the dollar sign are escaped here, so the decoder has to deal with escaped and
  // plain characters side by side.
  const std::string uri = "file://" + (dir.path / "from").string() + "/My%20Song%20%24(rm%20-rf%20~)%20'x'.MP3";
  FakePortal portal(bus->address, {true, 0, {uri}});
  ASSERT_TRUE(portal.ok());
  Install(dir.path / "fallback-was-used.mp3");
  // Set before Show, because the window is sent with the request. The number travels in hex
  // without a prefix, so 0x1a00007 becomes x11:1a00007.
  PluginHost::SetParentWindow(0x1a00007);
  const std::string title = "Select MP3 file; $(touch x) `y` \"z\"";
  auto [method, data] = Pick(title);
  EXPECT_EQ(method, "OnPickerComplete") << data;
  EXPECT_EQ(fs::path(data).filename(), chosen.filename());
  EXPECT_EQ(fs::path(data).parent_path(), dir.path / "data" / "music");

  auto calls = portal.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, title);
  EXPECT_EQ(calls[0].parent, "x11:1a00007") << "the dialog belongs to the game's window";
  EXPECT_TRUE(calls[0].modal);
  EXPECT_FALSE(calls[0].token.empty());
  const std::vector<std::string> expected = {"0:*.mp3", "0:*.MP3", "1:audio/*"};
  // Looks for these rules among those sent, so the picker is free to offer more formats in any
  // order.
  for (const std::string& rule : expected) {
    EXPECT_NE(std::find(calls[0].rules.begin(), calls[0].rules.end(), rule), calls[0].rules.end()) << rule;
  }
}

// Each answer of the portal, and its absence, as the menu hears it.
TEST_F(PortalPickerTest, PortalAnswersAndItsAbsence) {
  const fs::path fallback = Write("fallback.mp3");
  const fs::path picked = Write("picked.mp3");
  const std::string pickedUri = "file://" + picked.string();
  struct Case {
    const char* name;
    bool portal;
    FakePortal::Answer answer;
    std::string method, contains;
  };
  // Code 2 is read in two ways: without a file it counts as the player closing the dialog, with a
  // file named it is a failure. Code 0 is not enough by itself either, since it needs a URI that
  // leads to a local file.
  const Case cases[] = {
      {"no portal on the bus: zenity or kdialog", false, {}, "OnPickerComplete", "fallback.mp3"},
      {"the Cancel button", true, {true, 1, {}}, "OnPickerFailure", "cancelled: "},
      {"Escape or the dialog's close button", true, {true, 2, {}}, "OnPickerFailure", "cancelled: "},
      {"ended otherwise with a file named", true, {true, 2, {pickedUri}}, "OnPickerFailure",
       "failed: the file chooser closed without a file"},
      {"a file elsewhere", true, {true, 0, {"sftp://host/song.mp3"}}, "OnPickerFailure", "failed: the chosen file is not a local file"},
      {"no file", true, {true, 0, {}}, "OnPickerFailure", "failed: the file chooser gave no file"},
      {"an older portal's request name", true, {true, 0, {pickedUri}, true}, "OnPickerComplete", "picked.mp3"},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so its name on the bus is given up before the next case
    // claims it.
    std::unique_ptr<FakePortal> portal;
    if (c.portal) {
      portal = std::make_unique<FakePortal>(bus->address, c.answer);
      ASSERT_TRUE(portal->ok()) << c.name;
    }
    Install(fallback);
    auto [method, data] = Pick("Select MP3 file");
    EXPECT_EQ(method, c.method) << c.name << ": " << data;
    EXPECT_NE(data.find(c.contains), std::string::npos) << c.name << ": " << data;
    PluginHost::Reset();
    picker.reset();
  }
}

// Anyone on the bus may send a signal on the request's path; only the portal's answer
// counts, so another program cannot slip a file of its choosing into the game.
TEST_F(PortalPickerTest, OnlyThePortalItselfIsHeard) {
  const fs::path planted = Write("planted.mp3");
  // The real answer is a cancel and the planted one a success, so the method received shows which
  // of the two was believed.
  FakePortal::Answer answer{true, 1, {}};
  answer.impostorUri = "file://" + planted.string();
  FakePortal portal(bus->address, answer);
  ASSERT_TRUE(portal.ok());
  Install(dir.path / "fallback-was-used.mp3");
  auto [method, data] = Pick("Select MP3 file");
  EXPECT_EQ(method, "OnPickerFailure") << data;
  EXPECT_NE(data.find("cancelled: "), std::string::npos) << data;
  EXPECT_FALSE(fs::exists(dir.path / "data" / "music" / "planted.mp3"));
}

TEST_F(PortalPickerTest, ClosingTheGameClosesAnOpenDialog) {
  FakePortal portal(bus->address, {false, 0, {}});
  ASSERT_TRUE(portal.ok());
  Install(dir.path / "unused.mp3");
  {
    PluginClassHandle h(DesktopPicker::kClassName);
    ASSERT_TRUE(h.CallStatic("Show", {PluginHost::CurrentActivity(), std::string("t"), std::string("audio/*"), true,
                                      std::string()})
                    .ok);
  }
  // Waits until the request has reached the portal; before that there is no open dialog whose
  // closing could be seen.
  ASSERT_TRUE(servicestest::PumpUntil([&] { return !portal.calls().empty(); }));
  PluginHost::Reset();
  picker.reset();  // returns without the player's answer
  // The Close call is counted on the portal's thread some time after the picker is gone, so it is
  // waited for, not read at once.
  EXPECT_TRUE(servicestest::PumpUntil([&] { return portal.closes() == 1; }));
  EXPECT_TRUE(recorder->got.empty()) << "a game that closes hears nothing more";
}

TEST(PortalFileChooserTest, FileUrisBecomePaths) {
  // An empty result means the URI is refused: another scheme, another host, or an encoded zero
  // byte, which would cut the path short in C file functions. A percent sign without two hex
  // digits after it is kept as it stands.
  const std::pair<std::string, std::string> cases[] = {
      {"file:///home/p/Music/My%20Song.mp3", "/home/p/Music/My Song.mp3"},
      {"file://localhost/a/b.ogg", "/a/b.ogg"},
      {"file:///a/%E6%97%A5%E6%9C%AC.flac", "/a/\xE6\x97\xA5\xE6\x9C\xAC.flac"},
      {"file:///a/Caf%E9.mp3", "/a/Caf\xE9.mp3"},  // not UTF-8, still a name
      {"file:///a/100%.mp3", "/a/100%.mp3"},
      {"file:///a/%zz.mp3", "/a/%zz.mp3"},
      {"file:///a/b%00.mp3", ""},
      {"file://otherhost/a.mp3", ""},
      {"https://example.com/a.mp3", ""},
      {"/plain/path.mp3", ""},
      {"", ""},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(PortalFileChooser::PathFromUri(uri), path) << uri;
  // The sender loses its leading colon and its dot becomes an underscore, so :1.42 turns into
  // 1_42.
  EXPECT_EQ(PortalFileChooser::RequestPath(":1.42", "tovo7"), "/org/freedesktop/portal/desktop/request/1_42/tovo7");
}

}  // namespace
