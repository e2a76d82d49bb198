// A program that enables crash capture into the pending-report path it is given, then
// crashes: by reading through a null pointer in CrashChildDereferenceNull (no mode, or
// "thread" for a second thread), or by running out of stack in CrashChildRecurse
// ("overflow" on the main thread, "thread-overflow" on a second thread). "churn" starts
// 10,000 short threads instead, ending in each way a thread can end, and exits 0 when
// each had a signal stack of its own and the address space is back where it was.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "platform/crash/PendingCrash.h"

extern "C" __attribute__((noinline)) int CrashChildDereferenceNull(volatile int* pointer) {
  return *pointer + 1;
}

extern "C" __attribute__((noinline)) int CrashChildRecurse(int depth) {
  if (depth < 0) return 0;  // never: the stack runs out first
  volatile char frame[512];
  frame[0] = char(depth);
  return CrashChildRecurse(depth + 1) + frame[0];
}

namespace {

void* CrashOnThread(void* overflow) {
  volatile int* nothing = nullptr;
  return reinterpret_cast<void*>(intptr_t(overflow ? CrashChildRecurse(0) : CrashChildDereferenceNull(nothing)));
}

bool HasSignalStack() {
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size > 0;
}

void* ReportSignalStack(void* count) {
  if (HasSignalStack()) static_cast<std::atomic<int>*>(count)->fetch_add(1);
  return count;
}

void* EndWithPthreadExit(void* count) {
  ReportSignalStack(count);
  pthread_exit(count);
}

void* WaitForCancel(void* count) {
  ReportSignalStack(count);
  for (;;) pause();
}

struct ThreadRun {
  std::atomic<int>* count;
  std::atomic<bool> done{false};
};

// Cancelled at any instruction: the cancel signal's handler ends the thread.
void* SpinUntilCancelled(void* raw) {
  auto* run = static_cast<ThreadRun*>(raw);
  pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
  ReportSignalStack(run->count);
  run->done.store(true);
  volatile unsigned spin = 0;
  for (;;) spin = spin + 1u;
}

void* RunDetached(void* raw) {
  auto* run = static_cast<ThreadRun*>(raw);
  ReportSignalStack(run->count);
  run->done.store(true);  // the last touch of the caller's record
  return nullptr;
}

long VmSizeKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

// Joined, ended by pthread_exit, cancelled at a cancellation point or at any instruction,
// std::thread, and detached with a small stack.
int Churn() {
  mallopt(M_ARENA_MAX, 1);  // the threads' own allocator arenas would hide what is kept
  constexpr int kThreads = 10000, kWarmUp = 1000;
  std::atomic<int> withStack{0};
  pthread_attr_t detached;
  pthread_attr_init(&detached);
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&detached, 64 * 1024);
  long warm = 0;
  for (int i = 0; i < kThreads; ++i) {
    pthread_t thread;
    void* result = nullptr;
    switch (i % 6) {
      case 0:
        if (pthread_create(&thread, nullptr, ReportSignalStack, &withStack) || pthread_join(thread, &result)) return 10;
        if (result != &withStack) return 11;
        break;
      case 1:
        if (pthread_create(&thread, nullptr, EndWithPthreadExit, &withStack) || pthread_join(thread, &result)) return 12;
        if (result != &withStack) return 13;
        break;
      case 2:
        if (pthread_create(&thread, nullptr, WaitForCancel, &withStack) || pthread_cancel(thread) ||
            pthread_join(thread, &result))
          return 14;
        if (result != PTHREAD_CANCELED) return 15;
        break;
      case 3:
      {
        ThreadRun run{&withStack};
        if (pthread_create(&thread, nullptr, SpinUntilCancelled, &run)) return 18;
        while (!run.done.load()) std::this_thread::yield();
        if (pthread_cancel(thread) || pthread_join(thread, &result)) return 19;
        if (result != PTHREAD_CANCELED) return 20;
        break;
      }
      case 4:
        std::thread([&withStack] { ReportSignalStack(&withStack); }).join();
        break;
      default: {
        ThreadRun run{&withStack};
        if (pthread_create(&thread, &detached, RunDetached, &run)) return 16;
        while (!run.done.load()) std::this_thread::yield();
      }
    }
    if (i == kWarmUp) warm = VmSizeKb();
  }
  std::printf("threads %d, with a signal stack %d, VmSize %ld kB after %d, %ld kB at the end\n", kThreads,
              withStack.load(), warm, kWarmUp, VmSizeKb());
  if (withStack.load() != kThreads) return 17;
  return VmSizeKb() - warm < 32 * 1024 ? 0 : 21;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string reason;
  if (!platform::EnablePendingCrashCapture(argv[1], &reason)) {
    std::fprintf(stderr, "capture not enabled: %s\n", reason.c_str());
    return 3;
  }
  const std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "churn") return Churn();
  if (mode == "overflow") return CrashChildRecurse(0);
  if (mode == "thread" || mode == "thread-overflow") {
    pthread_t thread;
    void* overflow = mode == "thread-overflow" ? argv : nullptr;
    if (pthread_create(&thread, nullptr, CrashOnThread, overflow) != 0) return 4;
    pthread_join(thread, nullptr);
    return 5;
  }
  volatile int* nothing = nullptr;
  return CrashChildDereferenceNull(nothing);
}
