#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on the session
// bus): the desktop's own dialog on GNOME, KDE and others, and the only one a sandboxed
// game may open. OpenFile answers with a request object at once; the player's choice
// comes later as that object's Response signal. Blocks until then: meant for a
// background thread.
class PortalFileChooser {
 public:
  struct Result {
    enum class Outcome {
      Chosen,       // `path` is the picked file
      Cancelled,    // the player closed the dialog
      Unavailable,  // no bus, or no portal on it: try another chooser
      Failed,       // the portal answered but gave no file; `error` says why
    };
    Outcome outcome = Outcome::Unavailable;
    std::string path;
    std::string error;
  };

  // `busAddress` empty: the session bus. `parent` is the game's window as the portal
  // names windows ("x11:1a00007"), or empty. `fileType` "audio/*" limits the dialog to
  // the audio files the game plays (by name pattern, both cases, and by type). `stop`
  // set from another thread closes the dialog and returns Cancelled. Only the portal
  // that took the call is heard: an answer from any other sender is ignored.
  static Result Open(const std::string& busAddress, const std::string& parent, const std::string& title,
                     const std::string& fileType, const std::atomic<bool>& stop);

  // The local path of a "file://" URI, percent escapes decoded; empty for any other URI.
  static std::string PathFromUri(std::string_view uri);
  // The request object the portal makes for a caller's unique bus name and token.
  static std::string RequestPath(std::string_view uniqueName, std::string_view token);
};

}  // namespace engine
