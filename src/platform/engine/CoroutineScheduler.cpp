/*
 * Keeps started coroutines in reusable records and resumes each when its wait is over. Starting
 * one registers its frame and runs the first step inside the call. Resume puts the record on a
 * stack, which is how an awaitable reached during the step finds the record to store its wait in.
 * Sequences that end or are stopped pass through Finish, which stops their children, destroys the
 * frame and wakes whoever waited. Records are addressed by index because the vector may grow
 * during any step.
 */
#include "platform/engine/CoroutineScheduler.h"

#include "platform/engine/Engine.h"

namespace engine {

namespace {
// Frame times are sums of fixed steps; a wait that lands a rounding error short of
// its time still counts as due.
constexpr double kTimeSlack = 1e-7;
}  // namespace

CoroutineScheduler::CoroutineScheduler() {
  records_.reserve(256);
  free_.reserve(256);
  stack_.reserve(16);
}

CoroutineScheduler::~CoroutineScheduler() { StopAll(); }

// A reused slot keeps the generation that Finish already raised, so handles to its former sequence
// stay stale.
CoroutineHandle CoroutineScheduler::Register(std::coroutine_handle<> frame, Behaviour* owner, CoroutineHandle parent) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(records_.size());
    records_.emplace_back();
  }
  Record& r = records_[index];
  r.frame = frame;
  r.owner = owner;
  r.live = true;
  r.running = false;
  r.stopRequested = false;
  r.finishing = false;
  r.wait = Wait::None;
  r.waitFor = {};
  r.parent = parent;
  ++running_;
  return HandleOf(index);
}

// The handle is returned even if the first step was also the last; it then reads as not running.
// An empty routine gives the zero handle.
CoroutineHandle CoroutineScheduler::Start(Coroutine routine, Behaviour* owner) {
  auto frame = routine.Release();
  if (!frame) return {};
  CoroutineHandle h = Register(frame, owner, {});
  Resume(h.index);
  return IsRunning(h) ? h : CoroutineHandle{h.index, h.generation};
}

bool CoroutineScheduler::StartChildOfCurrent(Coroutine& child) {
  if (stack_.empty()) return false;
  uint32_t parentIndex = stack_.back();
  auto frame = child.Release();
  if (!frame) return false;
  CoroutineHandle parent = HandleOf(parentIndex);
  // The child takes its parent's owner, so StopAllOwnedBy reaches both.
  CoroutineHandle h = Register(frame, records_[parentIndex].owner, parent);
  Resume(h.index);
  if (!IsRunning(h)) return false;  // it ended at once: the parent goes straight on
  // Looked up only now, since Register and Resume may have grown records_ and moved the parent.
  Record& p = records_[parentIndex];
  p.wait = Wait::Routine;
  p.waitFor = h;
  return true;
}

void CoroutineScheduler::SuspendCurrent(Wait wait, double value, CoroutineHandle target) {
  if (stack_.empty()) return;
  Record& r = records_[stack_.back()];
  r.wait = wait;
  r.until = value;
  r.waitFor = target;
  // ResumeDue skips the record until the next frame: a wait begun in frame 10 ends in frame 11 at
  // the earliest, even for zero seconds.
  r.frameDue = Engine::Current().time().frameCount + 1;
}

void CoroutineScheduler::Resume(uint32_t index) {
  stack_.push_back(index);
  records_[index].running = true;
  records_[index].wait = Wait::None;
  records_[index].frame.resume();
  records_[index].running = false;
  stack_.pop_back();
  Record& r = records_[index];
  // A stop asked for during the step takes effect here, once the coroutine has suspended; a frame
  // must not be destroyed while it is executing.
  if (r.frame.done() || r.stopRequested) Finish(index);
}

void CoroutineScheduler::Finish(uint32_t index) {
  if (records_[index].finishing) return;
  // Stops a second teardown if stopping the children leads back to this record.
  records_[index].finishing = true;
  CoroutineHandle ended = HandleOf(index);
  // Children die with their parent, before the parent's own locals unwind.
  for (uint32_t i = 0; i < records_.size(); ++i) {
    if (records_[i].live && records_[i].parent.index == ended.index &&
        records_[i].parent.generation == ended.generation) {
      Stop(HandleOf(i));
    }
  }
  Record& r = records_[index];
  auto frame = r.frame;
  r.frame = {};
  r.live = false;
  r.owner = nullptr;
  r.wait = Wait::None;
  r.finishing = false;
  // Makes every handle to the ended sequence stale. Zero is skipped on wrap-around because it
  // means no sequence.
  if (++r.generation == 0) r.generation = 1;
  free_.push_back(index);
  --running_;
  // Runs the destructors of the coroutine's locals. The slot is already released, so if they call
  // the scheduler they find this sequence ended.
  if (frame) frame.destroy();
  WakeWaitersOf(ended);
}

// Waiters continue inside this call, not in the next frame. Index and generation must both match,
// or a waiter could be woken by another sequence that used the same slot.
void CoroutineScheduler::WakeWaitersOf(CoroutineHandle ended) {
  for (uint32_t i = 0; i < records_.size(); ++i) {
    Record& r = records_[i];
    if (r.live && !r.running && !r.finishing && !r.stopRequested && r.wait == Wait::Routine &&
        r.waitFor.index == ended.index &&
        r.waitFor.generation == ended.generation) {
      Resume(i);
    }
  }
}

// Stale handles are ignored. A sequence inside its own step is only marked, and Resume finishes it
// afterwards.
void CoroutineScheduler::Stop(CoroutineHandle handle) {
  Record* r = Find(handle);
  if (!r || r->finishing) return;
  if (r->running) {
    r->stopRequested = true;
    return;
  }
  Finish(handle.index);
}

void CoroutineScheduler::StopAllOwnedBy(const Behaviour* owner) {
  // Without this check, null would match the sequences that have no owner.
  if (!owner) return;
  for (uint32_t i = 0; i < records_.size(); ++i) {
    if (records_[i].live && records_[i].owner == owner) Stop(HandleOf(i));
  }
}

void CoroutineScheduler::StopAll() {
  for (uint32_t i = 0; i < records_.size(); ++i) {
    if (records_[i].live) Stop(HandleOf(i));
  }
}

// A sequence marked for stopping already counts as ended, although its frame still exists.
bool CoroutineScheduler::IsRunning(CoroutineHandle handle) const {
  const Record* r = Find(handle);
  return r && !r->stopRequested && !r->finishing;
}

CoroutineScheduler::Record* CoroutineScheduler::Find(CoroutineHandle h) {
  if (h.generation == 0 || h.index >= records_.size()) return nullptr;
  Record& r = records_[h.index];
  return (r.live && r.generation == h.generation) ? &r : nullptr;
}

const CoroutineScheduler::Record* CoroutineScheduler::Find(CoroutineHandle h) const {
  return const_cast<CoroutineScheduler*>(this)->Find(h);
}

void CoroutineScheduler::ResumeDue(int64_t frame, double time, double unscaledTime) {
  frame_ = frame;
  time_ = time;
  unscaledTime_ = unscaledTime;
  // Records appended during the pass are left for a later one.
  const uint32_t count = static_cast<uint32_t>(records_.size());
  for (uint32_t i = 0; i < count; ++i) {
    Record& r = records_[i];
    if (!r.live || r.running || r.finishing || r.stopRequested || r.frameDue > frame) continue;
    bool due = false;
    switch (r.wait) {
      case Wait::Frame: due = true; break;
      // With until at 1.0, a time of 0.99999995 is due and 0.9999 is not.
      case Wait::Seconds: due = time + kTimeSlack >= r.until; break;
      case Wait::Realtime: due = unscaledTime + kTimeSlack >= r.until; break;
      // A sequence waiting on another that is gone (stopped elsewhere) goes on.
      case Wait::Routine: due = !IsRunning(r.waitFor); break;
      default: break;
    }
    if (due) Resume(i);
  }
}

void CoroutineScheduler::ResumeEndOfFrame() {
  const uint32_t count = static_cast<uint32_t>(records_.size());
  for (uint32_t i = 0; i < count; ++i) {
    Record& r = records_[i];
    // frameDue is not checked, so a wait begun earlier in the frame ends in that same frame.
    if (r.live && !r.running && !r.finishing && !r.stopRequested && r.wait == Wait::EndOfFrame) Resume(i);
  }
}

}  // namespace engine
