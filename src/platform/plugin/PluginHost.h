#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/plugin/PluginValue.h"

namespace engine {

class PluginClass;

// The desktop home of the native helpers that a phone build would reach through its
// Java bridge: a registry of helper classes by fully qualified name, the activity and
// bundle identifier the calls carry, and the queue of messages the helpers send back,
// delivered on the main thread to scene objects by name.
//
// The desktop counts as a platform whose helpers are present; switching the native
// layer off (--no-native) makes every bridge find nothing and delivers nothing.
class PluginHost {
 public:
  static void SetEnabled(bool enabled);
  static bool IsEnabled();

  // Empty while the native layer is off.
  static PluginActivity CurrentActivity();
  static const std::string& BundleIdentifier();
  static void SetBundleIdentifier(std::string id);
  // The X11 id of the game's window (0: none known), so the helpers' dialogs open above
  // it. Any thread may read it.
  static void SetParentWindow(unsigned long x11Window);
  static unsigned long ParentWindow();

  // Main thread. A class registered under a name already taken replaces it.
  static void Register(std::shared_ptr<PluginClass> helper);
  static void Unregister(std::string_view className);
  // Null while the native layer is off or when nothing has that name.
  static std::shared_ptr<PluginClass> Find(std::string_view className);
  // Changes whenever the registry or the switch changes; class handles compare it.
  static uint64_t Generation();

  // Any thread: queues `method(data)` for the receivers on the scene object `objectName`.
  static void SendMessage(std::string objectName, std::string method, std::string data);
  // Main thread, once per frame: the helpers' per-frame turn, then every queued message.
  // A message for an object not in the scene is dropped with a log line.
  static void PumpMessages();
  // Main thread: whether a message to `objectName` would find its object now.
  static bool HasReceiver(std::string_view objectName);
  static int QueuedMessages();

  // The window's file drop: handed to the picker helper, as if chosen in its dialog.
  static void FileDropped(std::string path);

  // Unregisters every helper (their background work stops), drops queued messages and
  // turns the layer back on with the default bundle identifier. Tests and shutdown.
  static void Reset();
};

}  // namespace engine
