/*
 * Stores a callable in an internal buffer and reaches it through a static table of functions made
 * for its type. `ops_` is both the link to that table and the sign of being filled: null means the
 * buffer holds no live object. Copy, move and destroy go through the table, since the wrapper no
 * longer knows the type.
 */
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

// A callable kept inline in a fixed buffer, so tweens and timers made during play
// never touch the heap. A capture that does not fit is a compile error, not a hidden
// allocation.
template <typename Sig, std::size_t Size = 48>
class SmallFunction;

template <typename R, typename... Args, std::size_t Size>
class SmallFunction<R(Args...), Size> {
 public:
  SmallFunction() = default;
  SmallFunction(std::nullptr_t) {}

  // Without this condition, copying a non-const SmallFunction would pick this constructor and wrap
  // it inside another.
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SmallFunction>>>
  SmallFunction(F&& f) {  // NOLINT: implicit like std::function
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= Size, "capture too large for SmallFunction");
    static_assert(alignof(Fn) <= alignof(std::max_align_t));
    // The noexcept moves below rely on this.
    static_assert(std::is_nothrow_move_constructible_v<Fn>);
    new (buf_) Fn(std::forward<F>(f));
    ops_ = &OpsFor<Fn>::table;
  }

  SmallFunction(const SmallFunction& o) {
    if (o.ops_) { o.ops_->copy(buf_, o.buf_); ops_ = o.ops_; }
  }
  SmallFunction(SmallFunction&& o) noexcept {
    // A move leaves the source empty, its moved-from callable destroyed.
    if (o.ops_) { o.ops_->move(buf_, o.buf_); ops_ = o.ops_; o.reset(); }
  }
  SmallFunction& operator=(const SmallFunction& o) {
    // `ops_` is set after the copy, so if the copy throws, this object is left empty.
    if (this != &o) { reset(); if (o.ops_) { o.ops_->copy(buf_, o.buf_); ops_ = o.ops_; } }
    return *this;
  }
  SmallFunction& operator=(SmallFunction&& o) noexcept {
    if (this != &o) { reset(); if (o.ops_) { o.ops_->move(buf_, o.buf_); ops_ = o.ops_; o.reset(); } }
    return *this;
  }
  SmallFunction& operator=(std::nullptr_t) { reset(); return *this; }
  ~SmallFunction() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  // Call only when filled, as an empty one has no table. The const_cast lets a mutable lambda
  // change its state through a const wrapper.
  R operator()(Args... args) const { return ops_->call(const_cast<unsigned char*>(buf_), std::forward<Args>(args)...); }

  void reset() {
    if (ops_) { ops_->destroy(buf_); ops_ = nullptr; }
  }

 private:
  struct Ops {
    R (*call)(void*, Args&&...);
    void (*copy)(void*, const void*);
    void (*move)(void*, void*);
    void (*destroy)(void*);
  };
  template <typename Fn>
  struct OpsFor {
    static R Call(void* p, Args&&... a) { return (*static_cast<Fn*>(p))(std::forward<Args>(a)...); }
    // The table refers to this for each type, so move-only captures don't compile.
    static void Copy(void* d, const void* s) { new (d) Fn(*static_cast<const Fn*>(s)); }
    static void Move(void* d, void* s) { new (d) Fn(std::move(*static_cast<Fn*>(s))); }
    static void Destroy(void* p) { static_cast<Fn*>(p)->~Fn(); }
    static constexpr Ops table{&Call, &Copy, &Move, &Destroy};
  };

  alignas(std::max_align_t) unsigned char buf_[Size]{};
  const Ops* ops_ = nullptr;
};

}  // namespace engine
