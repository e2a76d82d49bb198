// A program that enables crash capture into the pending-report path it is given, then
// crashes: by reading through a null pointer in CrashChildDereferenceNull (no mode, or
// "thread" for a second thread), or by running out of stack in CrashChildRecurse
// ("overflow" on the main thread, "thread-overflow" on a second thread).
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string reason;
  if (!platform::EnablePendingCrashCapture(argv[1], &reason)) {
    std::fprintf(stderr, "capture not enabled: %s\n", reason.c_str());
    return 3;
  }
  const std::string mode = argc > 2 ? argv[2] : "";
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
