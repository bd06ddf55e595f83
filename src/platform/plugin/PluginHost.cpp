/*
 * Holds one process-wide state: the helper list, the on/off switch, a generation counter and a
 * queue of messages for scene objects. Bridges look helpers up by class name, while helpers answer
 * through the queue, which other threads may fill under its mutex. Once per frame the pump first
 * gives the helpers their turn and then delivers what is queued, so a message sent during that
 * turn still arrives in the same frame. Registry and switch changes raise the generation, by which
 * class handles notice that they are stale.
 */
#include "platform/plugin/PluginHost.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/plugin/MessageReceiver.h"
#include "platform/plugin/PluginClass.h"

namespace engine {
namespace {

constexpr const char* kDefaultBundle = "com.tarvik.tovo";

struct Message {
  std::string object;
  std::string method;
  std::string data;
};

struct HostState {
  // Declared before the helpers, so it outlives their background threads at exit.
  std::mutex queueMutex;
  // Guarded by queueMutex; delivering belongs to the pump and is read without the lock.
  std::vector<Message> queue;
  std::vector<Message> delivering;

  bool enabled = true;
  std::string bundle = kDefaultBundle;
  // Starts at 1, so the 0 in a default-made handle matches no state.
  uint64_t generation = 1;
  std::vector<std::shared_ptr<PluginClass>> helpers;
  // Shared copies for the pump's walk, which keep a helper alive even if it unregisters itself in
  // its own turn.
  std::vector<std::shared_ptr<PluginClass>> updating;

  HostState() {
    queue.reserve(16);
    delivering.reserve(16);
  }
  // Ends the helpers while the other members still exist.
  ~HostState() { helpers.clear(); }
};

// Built on first use, which the language makes thread-safe, so a first call from any thread is
// fine.
HostState& H() {
  static HostState state;
  return state;
}

void Deliver(const Message& m) {
  GameObject* target = Engine::HasCurrent() ? Engine::Current().scene().Find(m.object) : nullptr;
  if (!target) {
    Log::Format("[PluginHost] no object '{}' for {}", m.object, m.method);
    return;
  }
  bool received = false;
  for (const auto& b : target->behaviours()) {
    if (auto* r = dynamic_cast<MessageReceiver*>(b.get())) {
      r->ReceiveMessage(m.method, m.data);
      received = true;
      // One receiver per object: a handler that adds behaviours would move this list.
      break;
    }
  }
  if (!received) Log::Format("[PluginHost] '{}' takes no messages ({})", m.object, m.method);
}

}  // namespace

void PluginHost::SetEnabled(bool enabled) {
  HostState& h = H();
  // Setting the same value again must not raise the generation, or good handles would go stale.
  // Off and on again does: 1 becomes 2, then 3, so a handle from 1 no longer matches.
  if (h.enabled == enabled) return;
  h.enabled = enabled;
  ++h.generation;
  if (!enabled) {
    std::lock_guard lock(h.queueMutex);
    h.queue.clear();
  }
}

bool PluginHost::IsEnabled() { return H().enabled; }

PluginActivity PluginHost::CurrentActivity() { return PluginActivity{H().enabled ? 1 : 0}; }

const std::string& PluginHost::BundleIdentifier() { return H().bundle; }

void PluginHost::SetBundleIdentifier(std::string id) { H().bundle = std::move(id); }

namespace {
std::atomic<unsigned long> parentWindow{0};
}  // namespace

void PluginHost::SetParentWindow(unsigned long x11Window) { parentWindow = x11Window; }
unsigned long PluginHost::ParentWindow() { return parentWindow.load(); }

void PluginHost::Register(std::shared_ptr<PluginClass> helper) {
  if (!helper) return;
  HostState& h = H();
  // Must come before the move below, which empties helper. A replacement goes to the end of the
  // list, and so is offered dropped files last.
  std::erase_if(h.helpers, [&](const auto& c) { return c->className() == helper->className(); });
  h.helpers.push_back(std::move(helper));
  ++h.generation;
}

void PluginHost::Unregister(std::string_view className) {
  HostState& h = H();
  std::erase_if(h.helpers, [&](const auto& c) { return c->className() == className; });
  ++h.generation;
}

std::shared_ptr<PluginClass> PluginHost::Find(std::string_view className) {
  HostState& h = H();
  if (!h.enabled) return nullptr;
  for (const auto& c : h.helpers) {
    if (c->className() == className) return c;
  }
  return nullptr;
}

uint64_t PluginHost::Generation() { return H().generation; }

void PluginHost::SendMessage(std::string objectName, std::string method, std::string data) {
  HostState& h = H();
  std::lock_guard lock(h.queueMutex);
  if (!h.enabled) return;
  h.queue.push_back({std::move(objectName), std::move(method), std::move(data)});
}

void PluginHost::PumpMessages() {
  HostState& h = H();
  if (!h.enabled) return;
  // A helper's turn may register or unregister helpers; walk a copy.
  h.updating = h.helpers;
  for (const auto& c : h.updating) c->Update();
  h.updating.clear();
  {
    std::lock_guard lock(h.queueMutex);
    if (h.queue.empty()) return;
    // Takes the whole batch and leaves the emptied vector as the new queue, so both keep their
    // capacity from frame to frame.
    h.delivering.swap(h.queue);
  }
  // Receivers run without the lock, so they may send messages of their own (next frame).
  for (const Message& m : h.delivering) Deliver(m);
  h.delivering.clear();
}

bool PluginHost::HasReceiver(std::string_view objectName) {
  return Engine::HasCurrent() && Engine::Current().scene().Find(objectName) != nullptr;
}

int PluginHost::QueuedMessages() {
  HostState& h = H();
  std::lock_guard lock(h.queueMutex);
  return static_cast<int>(h.queue.size());
}

void PluginHost::FileDropped(std::string path) {
  HostState& h = H();
  if (!h.enabled) return;
  // Offered in registration order; the first helper to take the file ends the search.
  for (const auto& c : h.helpers) {
    if (c->TakeDroppedFile(path)) return;
  }
  Log::Write("[PluginHost] no helper takes dropped files");
}

void PluginHost::Reset() {
  HostState& h = H();
  // Destroyed outside the queue lock: a helper's background work may still be sending.
  std::vector<std::shared_ptr<PluginClass>> old;
  old.swap(h.helpers);
  old.clear();
  {
    std::lock_guard lock(h.queueMutex);
    // Cleared after the helpers are gone, so messages sent while they were shutting down are
    // dropped too.
    h.queue.clear();
  }
  h.enabled = true;
  h.bundle = kDefaultBundle;
  parentWindow = 0;
  ++h.generation;
}

}  // namespace engine
