#include "platform/winport/ThreadAltStack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <mutex>
#include <new>

#include "platform/winport/CrashHandlerBuild.h"

namespace winport {

#if !CRASH_HANDLER_UNDER_SANITIZER
namespace {

constexpr size_t kThreadSignalStackBytes = 256 * 1024;

std::atomic<bool> g_threadStacksOn{false};
pthread_key_t g_threadStackKey;

struct ThreadLaunch {
  void* (*start)(void*);
  void* arg;
};

// At the thread's end (its key's destructor): off, then unmapped.
void ReleaseThreadSignalStack(void* memory) {
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(memory, kThreadSignalStackBytes);
}

void SetUpThreadSignalStack() {
  void* memory =
      mmap(nullptr, kThreadSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kThreadSignalStackBytes;
  if (sigaltstack(&stack, nullptr) != 0 || pthread_setspecific(g_threadStackKey, memory) != 0) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, kThreadSignalStackBytes);
  }
}

void* StartWithSignalStack(void* raw) {
  const ThreadLaunch launch = *static_cast<ThreadLaunch*>(raw);
  delete static_cast<ThreadLaunch*>(raw);
  SetUpThreadSignalStack();
  return launch.start(launch.arg);
}

}  // namespace
#endif

bool EnableThreadAltStacks() {
#if CRASH_HANDLER_UNDER_SANITIZER
  return true;
#else
  static std::once_flag once;
  static bool made = false;
  std::call_once(once, [] { made = pthread_key_create(&g_threadStackKey, ReleaseThreadSignalStack) == 0; });
  if (made) g_threadStacksOn.store(true, std::memory_order_release);
  return made;
#endif
}

}  // namespace winport

#if !CRASH_HANDLER_UNDER_SANITIZER
// Every thread of the process starts here once enabled; the C library's own start does
// the rest.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (!winport::g_threadStacksOn.load(std::memory_order_acquire)) return real(thread, attributes, start, arg);
  auto* launch = new (std::nothrow) winport::ThreadLaunch{start, arg};
  if (!launch) return real(thread, attributes, start, arg);
  const int result = real(thread, attributes, winport::StartWithSignalStack, launch);
  if (result != 0) delete launch;
  return result;
}
#endif
