#include "gantrel/sessionmanager/LockOrder.h"

#if CORVA_DEBUG_CHECKS

#include <cstdio>
#include <cstdlib>

namespace lockorder {

namespace {

struct Held {
  const void* lock;
  Rank rank;
  const char* name;
  int depth;
};

// The ranked locks this thread holds, in the order taken. A thread holds a handful at
// most, so a fixed array keeps the check free of allocation.
constexpr int kMaxHeld = 16;
thread_local Held t_held[kMaxHeld];
thread_local int t_count = 0;

[[noreturn]] void Breach(const char* what, const char* name, const Held& held) {
  std::fprintf(stderr, "Lock order breach: %s %s while holding %s (rank %d).\n", what, name, held.name,
               int(held.rank));
  std::fflush(stderr);
  std::abort();
}

Held* Find(const void* lock) {
  for (int i = t_count - 1; i >= 0; --i)
    if (t_held[i].lock == lock) return &t_held[i];
  return nullptr;
}

}  // namespace

void WillAcquire(const void* lock, Rank rank, const char* name, bool recursive) {
  if (Held* again = Find(lock)) {
    if (recursive) return;
    Breach("taking again", name, *again);
  }
  for (int i = 0; i < t_count; ++i)
    if (t_held[i].rank >= rank) Breach("taking", name, t_held[i]);
}

void Acquired(const void* lock, Rank rank, const char* name) {
  if (Held* again = Find(lock)) {
    ++again->depth;
    return;
  }
  if (t_count == kMaxHeld) {
    std::fprintf(stderr, "Lock order: more than %d locks held, taking %s.\n", kMaxHeld, name);
    std::abort();
  }
  t_held[t_count++] = Held{lock, rank, name, 1};
}

void Released(const void* lock) {
  for (int i = t_count - 1; i >= 0; --i) {
    if (t_held[i].lock != lock) continue;
    if (--t_held[i].depth > 0) return;
    for (int j = i; j + 1 < t_count; ++j) t_held[j] = t_held[j + 1];
    --t_count;
    return;
  }
}

void CheckNoticeDelivery(const char* what) {
  for (int i = 0; i < t_count; ++i)
    if (t_held[i].rank != Rank::kNotice) Breach("telling the owner of", what, t_held[i]);
}

void CheckNothingHeld(const char* what) {
  if (t_count > 0) Breach("joining", what, t_held[t_count - 1]);
}

int HeldCount() { return t_count; }

}  // namespace lockorder

#endif
