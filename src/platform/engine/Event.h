#pragma once

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

// A multicast event. Subscribers are called in subscription order. A raise calls the
// subscribers present when it began: one added meanwhile is called from the next raise
// on, one removed meanwhile is not called again. A handler may raise the event again;
// that nested raise reaches every subscriber before the outer one goes on.
template <typename... Args>
class Event {
 public:
  Event() = default;
  // Starts holding one empty handler, so raising never finds it empty.
  static Event WithEmptyHandler() {
    Event e;
    e.Subscribe([](Args...) {});
    return e;
  }

  template <typename T>
  void Subscribe(T* owner, void (T::*method)(Args...)) {
    Entry e;
    e.owner = owner;
    e.key = KeyOf(method);
    e.fn = [owner, method](Args... a) { (owner->*method)(std::forward<Args>(a)...); };
    entries_.push_back(std::move(e));
  }
  // A handler that is not a member function; `owner` (optional) lets it be removed.
  void Subscribe(std::function<void(Args...)> fn, const void* owner = nullptr) {
    Entry e;
    e.owner = owner;
    e.fn = std::move(fn);
    entries_.push_back(std::move(e));
  }

  template <typename T>
  void Unsubscribe(T* owner, void (T::*method)(Args...)) {
    auto key = KeyOf(method);
    for (auto& e : entries_) {
      if (!e.removed && e.owner == owner && e.key == key) {
        e.removed = true;
        break;
      }
    }
    Compact();
  }
  // Removes every handler of `owner`.
  void UnsubscribeAll(const void* owner) {
    for (auto& e : entries_) {
      if (e.owner == owner) e.removed = true;
    }
    Compact();
  }

  void Raise(Args... args) {
    const size_t count = entries_.size();
    ++depth_;
    for (size_t i = 0; i < count; ++i) {
      if (entries_[i].removed) continue;
      // The list is a deque, so a nested subscribe never moves this entry.
      if (entries_[i].fn) entries_[i].fn(args...);
    }
    --depth_;
    Compact();
  }
  void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

  int Count() const {
    int n = 0;
    for (auto& e : entries_) n += e.removed ? 0 : 1;
    return n;
  }
  void Clear() {
    for (auto& e : entries_) e.removed = true;
    Compact();
  }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    const void* owner = nullptr;
    Key key{};
    std::function<void(Args...)> fn;
    bool removed = false;
  };

  template <typename M>
  static Key KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }

  void Compact() {
    if (depth_ != 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
  }

  std::deque<Entry> entries_;
  int depth_ = 0;
};

}  // namespace engine
