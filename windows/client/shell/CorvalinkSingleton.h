#pragma once
// The single-instance guard. Init claims the instance (winport::SingleInstance::Take, held
// until the process ends) and opens the instance event, the named semaphore
// "Singleton_<name>". A second instance writes its message into the shared block
// "SharedMemory_<name>" when one is set, calls its second-instance callback, signals
// the event and ends with status 34 (the Windows code 1314 does not fit an exit status;
// the log line names 1314). The first instance, given a message callback, runs a worker
// that waits for the event and hands each message to the callback on that worker thread.
// A guard that cannot be set up for another reason than a running instance logs why and
// lets the process run as the first instance.
//
// Block layout (little-endian): u32 byte length of the text with its terminator
// (UTF-16 units x 2 + 2), then the UTF-16 text ending in a 0 unit. A message that does
// not fit is refused (length 0 is written), never cut.
//
// Threads: configured and Init'ed on one thread, destroyed on it; the worker alone reads
// the block in the first instance, always under the block's mutex.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/SharedMemory.h"

class CorvalinkSingleton {
 public:
  static constexpr int kSecondInstanceCode = 1314;
  static constexpr int kSecondInstanceStatus = kSecondInstanceCode % 256;

  CorvalinkSingleton();
  ~CorvalinkSingleton();
  CorvalinkSingleton(const CorvalinkSingleton&) = delete;
  CorvalinkSingleton& operator=(const CorvalinkSingleton&) = delete;

  // Setters, before Init. The guard makes the block itself when Init runs.
  void SetSharedMemory(uint32_t size) { m_sharedSize = size; }
  void SetMessage(const std::wstring& message) { m_message = message; }
  void SetSecondInstanceCallback(std::function<void()> callback) { m_secondInstance = std::move(callback); }
  void SetMessageCallback(std::function<void(const std::wstring&)> callback) { m_onMessage = std::move(callback); }
  // What ends a second instance; std::exit by default (tests replace it).
  void SetExitFunction(std::function<void(int)> exitFunction) { m_exit = std::move(exitFunction); }

  // Runs the check; in a second instance it ends the process through the exit function.
  void Init(const std::wstring& name, const wchar_t* message);

  // For tests: the block once Init made it (null without one).
  winport::SharedMemory* SharedBlock() const { return m_shared.get(); }

  // The block's text layout, shared by both sides. Write refuses (false) a text that
  // does not fit; Read takes at most the block less 4 bytes of the stored length.
  static bool WriteMessage(void* view, uint32_t size, const std::wstring& text);
  static std::wstring ReadMessage(const void* view, uint32_t size);

 private:
  void SecondInstance();
  void WaitLoop();
  void Receive();

  std::thread m_worker;
  std::function<void()> m_secondInstance;
  std::function<void(const std::wstring&)> m_onMessage;
  std::function<void(int)> m_exit;
  winport::NamedSemaphore m_event;
  std::atomic<bool> m_stopping{false};  // set before the stop post
  std::wstring m_message;
  winport::SharedMemoryPtr m_shared;
  uint32_t m_sharedSize = 0;
};
