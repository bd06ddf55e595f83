/*
 * Asks the Java helper to show a file chooser and passes its answer on as an event. PickFile only
 * starts the request; the answer comes later as a named message to the scene object, where
 * ReceiveMessage routes it to the completed or failed event. SetListener registers the names used
 * for that return path, so it has to run before an answer can arrive under them.
 */
#include "native/PickerHelper.h"

#include "native/PluginHelper.h"
#include "platform/engine/Log.h"

namespace tovo {

PickerHelper* PickerHelper::instance = nullptr;
engine::PluginClassHandle PickerHelper::ajc;
// Both events are static, so listeners stay subscribed when the scene object is replaced.
engine::Event<const std::string&> PickerHelper::OnPickCompleted = engine::Event<const std::string&>::WithEmptyHandler();
engine::Event<const std::string&> PickerHelper::OnPickFailed = engine::Event<const std::string&>::WithEmptyHandler();

const engine::PluginClassHandle& PickerHelper::Ajc() { return PluginHelper::CachedHandle(ajc, javaClass); }

void PickerHelper::Awake() { instance = this; }

// A newer helper may already have taken the pointer in its Awake; then it is left alone.
void PickerHelper::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool PickerHelper::PickFile(const std::string& title, const std::string& fileType, bool copyToLocal,
                            const std::string& fileNameCopyToLocal) {
  // Needs a live instance as well, since the answer is delivered to the scene object.
  if (!PluginHelper::IsNativePlatform() || !Ajc() || !instance) return false;
  engine::PluginCallResult r =
      Ajc().CallStatic("Show", {PluginHelper::Activity(), title, fileType, copyToLocal, fileNameCopyToLocal});
  if (!r.ok) {
    engine::Log::Error(std::string(TAG) + "PickFile: " + r.error);
    return false;
  }
  // True means the request was accepted, not that a file was picked.
  return true;
}

void PickerHelper::OnPickerComplete(const std::string& data) {
  if (OnPickCompleted.Count() > 0) OnPickCompleted.Raise(data);
  engine::Log::Write("[PluginHelper] " + data);
}

void PickerHelper::OnPickerFailure(const std::string& data) {
  if (OnPickFailed.Count() > 0) OnPickFailed.Raise(data);
  engine::Log::Write("[PluginHelper] " + data);
}

// The object name and both method names must match the scene object and the strings tested in
// ReceiveMessage.
void PickerHelper::SetListener() {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return;
  Ajc().CallStatic("SetCallbackObject", {std::string("PickerHelper")});
  Ajc().CallStatic("SetCallbackMethodSuccess", {std::string("PickeCompleted")});
  Ajc().CallStatic("SetCallbackMethodFailure", {std::string("PickerFailed")});
}

std::string PickerHelper::TrimNameFromPath(std::string_view pathFile) {
  // A text of only white space has no name (and holds no "." either).
  if (pathFile.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) return {};
  const size_t slash = pathFile.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? pathFile : pathFile.substr(slash + 1);
  // The dot is searched in the last piece only, so "/a.b/song" gives an empty name.
  // "/music/my.song.mp3" gives "my.song", and ".mp3" gives an empty one.
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(last.substr(0, dot));
}

// Unknown names are logged and raise no event.
void PickerHelper::ReceiveMessage(std::string_view method, const std::string& data) {
  if (method == "OnPickerComplete" || method == "PickeCompleted") {
    OnPickerComplete(data);
  } else if (method == "OnPickerFailure" || method == "PickerFailed") {
    OnPickerFailure(data);
  } else {
    engine::Log::Write(std::string(TAG) + "no receiver for " + std::string(method));
  }
}

}  // namespace tovo
