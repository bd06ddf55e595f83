/*
 * Lets game scripts ask for a music file and hear the outcome as a message to a callback object
 * they named earlier. Show takes a snapshot of the callbacks and settings on the calling thread,
 * then posts a job to the worker, which tries the desktop portal first and a chooser command
 * second. A chosen path, like a dropped file, ends in Deliver, which checks the content, copies it
 * if asked and reports. One flag, busy_, is held from Show until its job ends, so only one chooser
 * is open at a time.
 */
#include "platform/plugin/DesktopPicker.h"

#include <utility>

#include <fmt/format.h>

#include "platform/engine/Log.h"
#include "platform/plugin/DesktopWindows.h"
#include "platform/plugin/MusicImport.h"
#include "platform/plugin/PickFailure.h"
#include "platform/plugin/PickedFile.h"
#include "platform/plugin/PluginHost.h"
#include "platform/plugin/PortalFileChooser.h"
#include "platform/store/DataFolder.h"

namespace engine {

DesktopPicker::DesktopPicker(Options options) : PluginClass(kClassName), options_(std::move(options)) {
  using T = PluginType;
  Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("desktop"); });
  Define("SetCallbackObject", {T::String}, [this](const PluginArgs& a) {
    callbacks_.object = Str(a, 0);
    return PluginCallResult::Nothing();
  });
  Define("SetCallbackMethodSuccess", {T::String}, [this](const PluginArgs& a) {
    callbacks_.success = Str(a, 0);
    return PluginCallResult::Nothing();
  });
  Define("SetCallbackMethodFailure", {T::String}, [this](const PluginArgs& a) {
    callbacks_.failure = Str(a, 0);
    return PluginCallResult::Nothing();
  });
  // Argument 0 is the activity, which has no use here, so the values read start at index 1.
  Define("Show", {T::Activity, T::String, T::String, T::Bool, T::String},
         [this](const PluginArgs& a) { return Show(Str(a, 1), Str(a, 2), Bool(a, 3), Str(a, 4)); });
}

DesktopPicker::~DesktopPicker() {
  // A chooser left open would keep the worker (and so the game's exit) waiting.
  stopping_ = true;
  // Terminate also refuses later starts, so a job that falls through from the portal to the
  // command cannot open a new dialog during shutdown.
  chooser_.Terminate();
}

std::filesystem::path DesktopPicker::MusicFolder() const {
  std::filesystem::path data = options_.dataFolder ? options_.dataFolder() : DataFolder::Get();
  return data / kMusicFolder;
}

PluginCallResult DesktopPicker::Show(const std::string& title, const std::string& fileType, bool copyToLocal,
                                     const std::string& copyName) {
  // Copied so the worker never reads callbacks_ while a setter writes it; changing the callbacks
  // while a dialog is open affects later calls only.
  const Callbacks to = callbacks_;
  // The exchange tests and claims the flag in one step. When it was already set, this branch must
  // leave it set, because the running job owns it and clears it.
  if (busy_.exchange(true)) {
    // A dialog that went behind the game comes back to the front where the desktop lets
    // it; elsewhere the player hears that it is open.
    if (DesktopWindows::RaiseByTitle(openTitle_)) {
      Log::Write("[Picker] the open file chooser was brought to the front");
      return PluginCallResult::Nothing();
    }
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Busy, "a file chooser is already open"));
    return PluginCallResult::Nothing();
  }
  // Written only after busy_ was claimed, so it stays the title of the open dialog that a second
  // Show tries to raise.
  openTitle_ = title;
  // Built even when the portal will be tried, as the fallback; it may be empty, which the job
  // reports as NoChooser.
  std::vector<std::string> argv =
      options_.chooser ? options_.chooser(title, fileType) : FileChooser::DesktopCommand(title, fileType);
  // Nobody could answer the portal's dialog in a headless run either.
  const bool portal = !options_.portalBus.empty() || (!options_.chooser && !FileChooser::Headless());
  // Resolved here: the data folder belongs to the main thread.
  std::filesystem::path music = MusicFolder();
  std::string parent;
  // The window id is written in hex, so 255 becomes "x11:ff"; with no window the parent stays
  // empty.
  if (const unsigned long window = PluginHost::ParentWindow()) parent = fmt::format("x11:{:x}", window);
  worker_.Post([this, to, argv = std::move(argv), portal, parent, title, fileType, copyToLocal, copyName, music] {
    // Clears busy_ on every way out of the job, after the outcome was sent and any copy has ended.
    struct Done {
      std::atomic<bool>& busy;
      ~Done() { busy = false; }
    } done{busy_};
    if (portal) {
      using Outcome = PortalFileChooser::Result::Outcome;
      PortalFileChooser::Result p = PortalFileChooser::Open(options_.portalBus, parent, title, fileType, stopping_);
      switch (p.outcome) {
        case Outcome::Chosen:
          Deliver(to, p.path, copyToLocal, copyName, music);
          return;
        case Outcome::Cancelled:
          if (stopping_) return;  // closed with the game: nobody to tell
          PluginHost::SendMessage(to.object, to.failure,
                                  PickFailure::Message(PickFailure::Kind::Cancelled, "no file was chosen"));
          return;
        case Outcome::Failed:
          PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Failed, p.error));
          return;
        // The only outcome that goes on to the command; the others return, so a player who
        // cancelled is not shown a second dialog.
        case Outcome::Unavailable:
          Log::Write("[Picker] " + p.error + "; trying zenity and kdialog");
          break;
      }
    }
    if (argv.empty()) {
      PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::NoChooser, "install zenity or kdialog"));
      return;
    }
    ProcessResult run = chooser_.Run(argv);
    if (!run.started) {
      PluginHost::SendMessage(to.object, to.failure,
                              PickFailure::Message(PickFailure::Kind::Failed, "the file chooser could not start: " + run.error));
      return;
    }
    // zenity and kdialog exit with 1 when the player cancels, so this must be tested before the
    // general failure below.
    if (run.exitCode == 1) {
      PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Cancelled, "no file was chosen"));
      return;
    }
    if (run.exitCode != 0) {
      PluginHost::SendMessage(
          to.object, to.failure,
          PickFailure::Message(PickFailure::Kind::Failed,
                               run.signalled ? std::string("the file chooser was stopped")
                                             : "the file chooser failed (exit " + std::to_string(run.exitCode) + ")"));
      return;
    }
    std::string path = std::move(run.output);
    // Takes off one line ending, newline first: "/m/a.ogg\r\n" becomes "/m/a.ogg". Spaces in the
    // name are kept.
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (!path.empty() && path.back() == '\r') path.pop_back();
    if (path.empty()) {
      PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Cancelled, "no file was chosen"));
      return;
    }
    Deliver(to, path, copyToLocal, copyName, music);
  });
  return PluginCallResult::Nothing();
}

// Leaves busy_ alone, so a drop is accepted while a chooser is open. True means only that the job
// was queued; a bad file is reported later through the failure callback.
bool DesktopPicker::TakeDroppedFile(const std::string& path) {
  const Callbacks to = callbacks_;
  std::filesystem::path music = MusicFolder();
  worker_.Post([to, path, music] { Deliver(to, path, true, std::string(), music); });
  return true;
}

// Runs on the worker and needs no picker state, only its arguments. Each path through it sends
// exactly one message.
void DesktopPicker::Deliver(const Callbacks& to, const std::string& path, bool copyToLocal,
                            const std::string& copyName, const std::filesystem::path& musicDir) {
  std::string error;
  std::unique_ptr<PickedFile> file = PickedFile::Open(path, error);
  const std::string name = std::filesystem::path(path).filename().string();
  if (!file) {
    Log::Write("[Picker] cannot open " + path + ": " + error);
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Unreadable, name));
    return;
  }
  // Told from the file's first bytes, never from its name.
  if (file->AudioExtension().empty()) {
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::NotAudio, name));
    return;
  }
  // Without a copy, the player's own path is reported, but only after the audio check above.
  if (!copyToLocal) {
    PluginHost::SendMessage(to.object, to.success, path);
    return;
  }
  MusicImport::Result copy = MusicImport::Copy(*file, musicDir, copyName);
  if (!copy.ok) {
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Failed, copy.error));
    return;
  }
  Log::Write("[Picker] copied into the music folder: " + copy.path);
  PluginHost::SendMessage(to.object, to.success, copy.path);
}

}  // namespace engine
