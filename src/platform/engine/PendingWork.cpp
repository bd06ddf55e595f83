/*
 * Counts unfinished background work in one atomic.
 */
#include "platform/engine/PendingWork.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<int> pending{0};

}  // namespace

void PendingWork::Add() { pending.fetch_add(1, std::memory_order_relaxed); }
// Pairs with the acquire in Count: seeing this decrement also shows the work's earlier writes.
void PendingWork::Remove() { pending.fetch_sub(1, std::memory_order_release); }
int PendingWork::Count() { return pending.load(std::memory_order_acquire); }

}  // namespace engine
