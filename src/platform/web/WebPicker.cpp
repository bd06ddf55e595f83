/*
 * Lets the player pick a music file through the page's file input. Show opens the input and
 * returns at once; the page later calls one of the exported C functions at the end, which reach
 * the live picker through current_. Deliver then opens the file, checks that it is audio, copies
 * it to the music folder if asked, and sends the outcome to the callback object. busy_ spans the
 * time from Show to the page's answer, so each path in the script must report back.
 */
#include "platform/web/WebPicker.h"

#include <emscripten.h>

#include <memory>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/plugin/MusicImport.h"
#include "platform/plugin/PickFailure.h"
#include "platform/plugin/PickedFile.h"
#include "platform/plugin/PluginHost.h"
#include "platform/store/DataFolder.h"

namespace engine {
namespace {

// The page's file input, made once. The chosen file is copied into /tmp/picked under a
// name without folders, then reported; closing the dialog without a file reports none.
EM_JS(void, tovo_open_file_input, (const char* accept), {
  var input = Module.tovoFileInput;
  if (!input) {
    input = document.createElement("input");
    input.type = "file";
    input.style.display = "none";
    document.body.appendChild(input);
    Module.tovoFileInput = input;
    input.addEventListener("change", function() {
      var file = input.files && input.files[0];
      // Clearing the value lets the same file be chosen twice in a row, as the input would
      // otherwise see no change. The file is taken out first because clearing empties the list.
      input.value = "";
      if (!file) { _tovo_web_pick_cancelled(); return; }
      Module.tovoStoreFile(file, "/tmp/picked", function(path) {
        // A copy that yields no path ends as a cancelled pick, so busy_ is released either way.
        if (path) Module.ccall("tovo_web_pick_chosen", null, ["string"], [path]);
        else _tovo_web_pick_cancelled();
      });
    });
    // Without this, closing the dialog would leave busy_ set and later calls to Show would be
    // refused.
    input.addEventListener("cancel", function() { _tovo_web_pick_cancelled(); });
  }
  input.accept = UTF8ToString(accept);
  input.click();
});

}  // namespace

WebPicker* WebPicker::current_ = nullptr;

WebPicker::WebPicker() : PluginClass(kClassName) {
  using T = PluginType;
  Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("web"); });
  // The callback names outlive a single pick and are read when the result is sent, so a change
  // made while the dialog is open applies to that pick too.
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
  Define("Show", {T::Activity, T::String, T::String, T::Bool, T::String},
         [this](const PluginArgs& a) { return Show(Str(a, 2), Bool(a, 3), Str(a, 4)); });
  current_ = this;
}

WebPicker::~WebPicker() {
  // A newer picker may have taken over; an older one must not clear its pointer.
  if (current_ == this) current_ = nullptr;
}

PluginCallResult WebPicker::Show(const std::string& fileType, bool copyToLocal, const std::string& copyName) {
  // The refusal goes to the failure callback and leaves the settings of the open pick untouched.
  if (busy_) {
    PluginHost::SendMessage(callbacks_.object, callbacks_.failure,
                            PickFailure::Message(PickFailure::Kind::Busy, "a file chooser is already open"));
    return PluginCallResult::Nothing();
  }
  busy_ = true;
  // Kept for Chosen, which runs after this call has returned.
  copyToLocal_ = copyToLocal;
  copyName_ = copyName;
  // The input filters nothing by type: the bytes decide, as on the desktop.
  (void)fileType;
  tovo_open_file_input("audio/*,.mp3,.ogg,.oga,.flac,.wav");
  return PluginCallResult::Nothing();
}

void WebPicker::Chosen(const std::string& path) {
  busy_ = false;
  Deliver(path, copyToLocal_, copyName_);
}

void WebPicker::Cancelled() {
  // A cancel with no pick open is dropped, so the game gets no stray failure message.
  if (!busy_) return;
  busy_ = false;
  PluginHost::SendMessage(callbacks_.object, callbacks_.failure,
                          PickFailure::Message(PickFailure::Kind::Cancelled, "no file was chosen"));
}

bool WebPicker::TakeDroppedFile(const std::string& path) {
  // A dropped file is always copied and carries no chosen name. It leaves busy_ alone, so a pick
  // in progress goes on.
  Deliver(path, true, std::string());
  return true;
}

void WebPicker::Deliver(const std::string& path, bool copyToLocal, const std::string& copyName) {
  const Callbacks& to = callbacks_;
  const std::string name = std::filesystem::path(path).filename().string();
  std::string error;
  std::unique_ptr<PickedFile> file = PickedFile::Open(path, error);
  if (!file) {
    Log::Write("[Picker] cannot open " + path + ": " + error);
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Unreadable, name));
    return;
  }
  if (file->AudioExtension().empty()) {
    // The file is let go before its copy under /tmp is deleted. The error_code overload keeps a
    // failed removal from throwing.
    file.reset();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::NotAudio, name));
    return;
  }
  // The page's copy lives in memory only: a song that is to last goes to the music folder.
  if (!copyToLocal) {
    // The receiver gets the temporary path itself, so the file must stay in place here.
    PluginHost::SendMessage(to.object, to.success, path);
    return;
  }
  MusicImport::Result copy = MusicImport::Copy(*file, DataFolder::Get() / kMusicFolder, copyName);
  file.reset();
  std::error_code ec;
  // Removed whether or not the copy worked; after a failure the player has to pick the file again.
  std::filesystem::remove(path, ec);
  if (!copy.ok) {
    PluginHost::SendMessage(to.object, to.failure, PickFailure::Message(PickFailure::Kind::Failed, copy.error));
    return;
  }
  Log::Write("[Picker] copied into the music folder: " + copy.path);
  PluginHost::SendMessage(to.object, to.success, copy.path);
}

}  // namespace engine

extern "C" {

EMSCRIPTEN_KEEPALIVE void tovo_web_pick_chosen(const char* path) {
  // The string from ccall lives only during this call; Chosen takes a std::string, which copies
  // it.
  if (engine::WebPicker* picker = engine::WebPicker::Current()) picker->Chosen(path);
}

EMSCRIPTEN_KEEPALIVE void tovo_web_pick_cancelled() {
  if (engine::WebPicker* picker = engine::WebPicker::Current()) picker->Cancelled();
}

EMSCRIPTEN_KEEPALIVE void tovo_web_file_dropped(const char* path) { engine::PluginHost::FileDropped(path); }

}
