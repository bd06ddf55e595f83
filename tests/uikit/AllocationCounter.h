#pragma once

namespace uitest {

// Counts heap allocations made while a scope is alive, through a replaced global
// operator new; only the counting thread is watched.
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  long count() const;
};

}  // namespace uitest
