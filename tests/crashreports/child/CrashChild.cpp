// A program that enables crash capture into the pending-report path it is given, then
// crashes by reading through a null pointer in CrashChildDereferenceNull.
#include <cstdio>
#include <string>

#include "platform/crash/PendingCrash.h"

extern "C" __attribute__((noinline)) int CrashChildDereferenceNull(volatile int* pointer) {
  return *pointer + 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string reason;
  if (!platform::EnablePendingCrashCapture(argv[1], &reason)) {
    std::fprintf(stderr, "capture not enabled: %s\n", reason.c_str());
    return 3;
  }
  volatile int* nothing = nullptr;
  return CrashChildDereferenceNull(nothing);
}
