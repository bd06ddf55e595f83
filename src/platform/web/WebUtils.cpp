/*
 * Registers plugin calls that pass text or a PNG from the game to the browser's JavaScript. The
 * scripts turn the C strings into JavaScript ones before any asynchronous work starts. Sharing
 * settles later through promises, so the calls return without its outcome, and only a failed file
 * read reaches the caller.
 */
#include "platform/web/WebUtils.h"

#include <emscripten.h>

#include "platform/engine/Log.h"

namespace engine {
namespace {

EM_JS(void, tovo_share_text, (const char* title, const char* text), {
  var t = UTF8ToString(title), body = UTF8ToString(text);
  if (navigator.share) {
    // A rejected share, a cancelled one included, is only logged; the clipboard is not tried after
    // it.
    navigator.share({title: t, text: body}).catch(function(e) { console.log("tovo: share: " + e); });
  } else if (navigator.clipboard) {
    navigator.clipboard.writeText(body).catch(function(e) { console.log("tovo: clipboard: " + e); });
  }
});

// Returns 0 when the file cannot be read from the page's file system.
EM_JS(int, tovo_share_png, (const char* title, const char* path), {
  var t = UTF8ToString(title), p = UTF8ToString(path);
  var bytes;
  try { bytes = FS.readFile(p); } catch (e) { return 0; }
  // A copy outside the module's shared memory: the browser keeps it after the call.
  var blob = new Blob([bytes.slice()], {type: "image/png"});
  var name = p.substring(p.lastIndexOf("/") + 1) || "tovo.png";
  var download = function() {
    var a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    // The URL keeps the picture's data alive until revoked; the second's delay gives the clicked
    // download time to start.
    setTimeout(function() { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  };
  var file = (typeof File === "function") ? new File([blob], name, {type: "image/png"}) : null;
  if (file && navigator.canShare && navigator.canShare({files: [file]})) {
    navigator.share({title: t, files: [file]}).catch(function(e) {
      // AbortError means the player closed the share sheet, so no download follows; other
      // rejections fall back to one.
      if (e && e.name !== "AbortError") download();
    });
  } else {
    download();
  }
  return 1;
});

}  // namespace

WebUtils::WebUtils() : PluginClass(kClassName) {
  using T = PluginType;
  Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("web"); });
  // Only arguments 2 (title) and 3 (text) are used.
  Define("ShareText", {T::Activity, T::String, T::String, T::String}, [](const PluginArgs& a) {
    Log::Format("[Utils] ShareText {}: {}", Str(a, 2), Str(a, 3));
    tovo_share_text(Str(a, 2).c_str(), Str(a, 3).c_str());
    return PluginCallResult::Nothing();
  });
  Define("ShareImage", {T::Activity, T::String, T::String, T::String}, [](const PluginArgs& a) {
    const std::string& path = Str(a, 3);
    // 0 comes back before anything is shown; 1 means a share or download was begun, not that it
    // finished.
    if (tovo_share_png(Str(a, 2).c_str(), path.c_str()) == 0) {
      return PluginCallResult::Failure("cannot read the picture " + path);
    }
    Log::Format("[Utils] ShareImage {}: {}", Str(a, 2), path);
    return PluginCallResult::Text("");
  });
}

}  // namespace engine
