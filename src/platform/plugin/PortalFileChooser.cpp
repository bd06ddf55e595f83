#include "platform/plugin/PortalFileChooser.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>

#include "platform/engine/Log.h"
#include "platform/plugin/FileChooserCommand.h"

namespace engine {
namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Long enough for the portal to be started on demand.
constexpr int kCallTimeoutMs = 25000;

using Result = PortalFileChooser::Result;
using Outcome = Result::Outcome;

// An empty result means that no bus was found, and Open then stops before calling libdbus to
// connect. With XDG_RUNTIME_DIR set to /run/user/1000 the fallback is
// "unix:path=/run/user/1000/bus", given only if a socket exists there.
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  // Without the variable, the bus of a systemd user session sits in the runtime folder.
  // (libdbus would otherwise start a bus of its own through X11.)
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + socket;
}

// libdbus refuses (and may abort on) strings that are not UTF-8.
std::string ValidUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A zero byte is refused as well, since AppendString passes a C string and the text would end
    // there.
    bool ok = len > 0 && i + len <= s.size() && c != 0;
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    // The lead bytes 0xC0 and 0xC1 could only spell code points below 0x80, which have a one-byte
    // form.
    if (ok && len == 2) ok = c >= 0xC2;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      // Only the one bad byte is replaced, and the scan resumes right after it: the bytes C3 41
      // become "?A", keeping the letter.
      out += '?';
      ++i;
    }
  }
  return out;
}

// Owns a private connection, which libdbus wants closed before its last reference is dropped. In
// Open it is declared before the messages, so they are released first.
struct Connection {
  DBusConnection* c = nullptr;
  ~Connection() {
    if (!c) return;
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};

// Owns one reference to a message, or none when null; copying is deleted because two owners would
// release the same reference twice.
struct Message {
  DBusMessage* m = nullptr;
  explicit Message(DBusMessage* msg) : m(msg) {}
  ~Message() {
    if (m) dbus_message_unref(m);
  }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
};

// Pairs the init and free of a DBusError. libdbus expects an unset error on entry to a call; Open
// can reuse one object because it returns as soon as a call has set it.
struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
  bool set() const { return dbus_error_is_set(&e); }
  std::string text() const { return set() ? std::string(e.name) + ": " + (e.message ? e.message : "") : "unknown"; }
};

// libdbus takes the address of the value, which for a string is the address of the char pointer,
// not the pointer itself.
void AppendString(DBusMessageIter* it, const std::string& s) {
  const char* p = s.c_str();
  dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// One "{sv}" entry whose value `fill` writes inside a variant of signature `sig`.
template <typename Fill>
void AppendOption(DBusMessageIter* dict, const char* key, const char* sig, Fill fill) {
  // Containers nest, so they close from the inside out: the variant first, then the entry that
  // holds it.
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  AppendString(&entry, key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, sig, &variant);
  fill(&variant);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// One filter "(sa(us))": a name and its rules, 0 = name pattern, 1 = media type.
void AppendAudioFilter(DBusMessageIter* it) {
  DBusMessageIter filter, rules;
  dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &filter);
  AppendString(&filter, "Audio files");
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &rules);
  auto rule = [&](uint32_t kind, const std::string& text) {
    DBusMessageIter r;
    dbus_message_iter_open_container(&rules, DBUS_TYPE_STRUCT, nullptr, &r);
    dbus_message_iter_append_basic(&r, DBUS_TYPE_UINT32, &kind);
    AppendString(&r, text);
    dbus_message_iter_close_container(&rules, &r);
  };
  for (const std::string& pattern : FileChooser::AudioPatterns()) rule(0, pattern);
  rule(1, "audio/*");
  dbus_message_iter_close_container(&filter, &rules);
  dbus_message_iter_close_container(it, &filter);
}

DBusMessage* OpenFileCall(const std::string& parent, const std::string& title, const std::string& fileType,
                          const std::string& token) {
  DBusMessage* m = dbus_message_new_method_call(kService, kObject, kChooser, "OpenFile");
  if (!m) return nullptr;
  DBusMessageIter it, options;
  dbus_message_iter_init_append(m, &it);
  // The game's window, so the dialog stays above it and a click on the game cannot bury it.
  AppendString(&it, ValidUtf8(parent));
  AppendString(&it, ValidUtf8(title));
  dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &options);
  AppendOption(&options, "handle_token", "s", [&](DBusMessageIter* v) { AppendString(v, token); });
  AppendOption(&options, "modal", "b", [](DBusMessageIter* v) {
    dbus_bool_t yes = TRUE;
    dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &yes);
  });
  if (fileType.rfind("audio/", 0) == 0) {
    AppendOption(&options, "filters", "a(sa(us))", [](DBusMessageIter* v) {
      DBusMessageIter list;
      dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list);
      AppendAudioFilter(&list);
      dbus_message_iter_close_container(v, &list);
    });
    AppendOption(&options, "current_filter", "(sa(us))", [](DBusMessageIter* v) { AppendAudioFilter(v); });
  }
  dbus_message_iter_close_container(&it, &options);
  return m;
}

// The first of the results' "uris", reading on from the response code at `it`.
std::string FirstUri(DBusMessageIter it) {
  std::string uri;
  if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
    DBusMessageIter dict;
    for (dbus_message_iter_recurse(&it, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, value, uris;
      dbus_message_iter_recurse(&dict, &entry);
      const char* key = nullptr;
      dbus_message_iter_get_basic(&entry, &key);
      if (!key || std::string_view(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
      dbus_message_iter_recurse(&entry, &value);
      if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY) continue;
      dbus_message_iter_recurse(&value, &uris);
      if (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
        const char* first = nullptr;
        dbus_message_iter_get_basic(&uris, &first);
        if (first) uri = first;
      }
    }
  }
  return uri;
}

// The Response signal's (u response, a{sv} results): the first of results["uris"].
Result ReadResponse(DBusMessage* signal) {
  Result r;
  r.outcome = Outcome::Failed;
  DBusMessageIter it;
  if (!dbus_message_iter_init(signal, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32) {
    r.error = "the portal's answer could not be read";
    return r;
  }
  uint32_t code = 0;
  dbus_message_iter_get_basic(&it, &code);
  std::string uri = FirstUri(it);
  // 1 is the Cancel button; 2 is how the dialog ends by Escape or its window's close
  // button: both are a player who chose nothing.
  if (code == 1 || (code == 2 && uri.empty())) {
    r.outcome = Outcome::Cancelled;
    return r;
  }
  if (code != 0) {
    r.error = "the file chooser closed without a file";
    return r;
  }
  r.path = PortalFileChooser::PathFromUri(uri);
  if (r.path.empty()) {
    r.error = uri.empty() ? "the file chooser gave no file" : "the chosen file is not a local file";
    return r;
  }
  r.outcome = Outcome::Chosen;
  return r;
}

// The generator is shared by all callers, hence the mutex. The token is made of letters and digits
// only, because it becomes an element of a D-Bus object path.
std::string NewToken() {
  static std::mutex mutex;
  static std::mt19937 rng{std::random_device{}()};
  std::lock_guard lock(mutex);
  return "tovo" + std::to_string(rng() % 1000000000u);
}

}  // namespace

// Object path elements cannot hold ':' or '.', so the name ":1.42" with the token "tovo7" gives
// "/org/freedesktop/portal/desktop/request/1_42/tovo7".
std::string PortalFileChooser::RequestPath(std::string_view uniqueName, std::string_view token) {
  std::string sender(uniqueName.substr(uniqueName.starts_with(':') ? 1 : 0));
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kObject) + "/request/" + sender + "/" + std::string(token);
}

std::string PortalFileChooser::PathFromUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return {};
  uri.remove_prefix(kScheme.size());
  // "file://host/path": only this machine's files ("localhost" or no host) are paths here.
  const size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return {};
  uri.remove_prefix(slash);
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string path;
  path.reserve(uri.size());
  for (size_t i = 0; i < uri.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands, so a name such as "100%.ogg"
    // comes through whole.
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // A name may hold any byte but the end of a string.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

PortalFileChooser::Result PortalFileChooser::Open(const std::string& busAddress, const std::string& parent,
                                                  const std::string& title, const std::string& fileType,
                                                  const std::atomic<bool>& stop) {
  static std::once_flag threads;
  std::call_once(threads, [] { dbus_threads_init_default(); });
  Result result;
  const std::string address = busAddress.empty() ? SessionBusAddress() : busAddress;
  if (address.empty()) {
    result.error = "no session bus";
    return result;
  }
  Error err;
  Connection bus;
  bus.c = dbus_connection_open_private(address.c_str(), &err.e);
  if (!bus.c) {
    result.error = "no session bus: " + err.text();
    return result;
  }
  dbus_connection_set_exit_on_disconnect(bus.c, FALSE);
  if (!dbus_bus_register(bus.c, &err.e)) {
    result.error = "the session bus refused us: " + err.text();
    return result;
  }
  const char* unique = dbus_bus_get_unique_name(bus.c);
  const std::string token = NewToken();
  std::string handle = RequestPath(unique ? unique : "", token);
  // Listening before asking: the answer may come before the call returns.
  auto listen = [&](const std::string& path) {
    std::string rule = "type='signal',interface='" + std::string(kRequest) + "',member='Response',path='" + path + "'";
    dbus_bus_add_match(bus.c, rule.c_str(), nullptr);
  };
  listen(handle);

  Message call(OpenFileCall(parent, title, fileType, token));
  if (!call.m) {
    result.error = "out of memory";
    return result;
  }
  Message reply(dbus_connection_send_with_reply_and_block(bus.c, call.m, kCallTimeoutMs, &err.e));
  if (!reply.m) {
    // No portal, or one without a file chooser: another chooser may serve.
    result.error = "no desktop portal: " + err.text();
    return result;
  }
  // Only the portal that took the call may answer it: anyone on the bus can send a
  // signal with the request's path, but not from the portal's unique name.
  const char* replier = dbus_message_get_sender(reply.m);
  if (!replier || !*replier) {
    result.outcome = Outcome::Failed;
    result.error = "the portal's answer named no sender";
    return result;
  }
  const std::string portal = replier;
  const char* returned = nullptr;
  if (dbus_message_get_args(reply.m, nullptr, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) && returned &&
      handle != returned) {
    // An older portal names the request its own way.
    handle = returned;
    listen(handle);
  }

  while (!stop.load()) {
    if (!dbus_connection_read_write(bus.c, 100)) {
      result.outcome = Outcome::Failed;
      result.error = "the session bus went away";
      return result;
    }
    while (DBusMessage* raw = dbus_connection_pop_message(bus.c)) {
      Message msg(raw);
      const char* path = dbus_message_get_path(msg.m);
      const char* sender = dbus_message_get_sender(msg.m);
      if (!dbus_message_is_signal(msg.m, kRequest, "Response") || !path || handle != path) continue;
      if (!sender || portal != sender) {
        Log::Write(std::string("[Picker] ignored a file chooser answer from ") + (sender ? sender : "nobody") +
                   ", which is not the portal " + portal);
        continue;
      }
      return ReadResponse(msg.m);
    }
  }
  // The game is closing: take the dialog away with it.
  Message close(dbus_message_new_method_call(kService, handle.c_str(), kRequest, "Close"));
  if (close.m) {
    dbus_message_set_no_reply(close.m, TRUE);
    dbus_connection_send(bus.c, close.m, nullptr);
    dbus_connection_flush(bus.c);
  }
  result.outcome = Outcome::Cancelled;
  result.error = "closed";
  return result;
}

}  // namespace engine
