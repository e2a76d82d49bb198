#pragma once
// Stands in for the shell's hidden window: a message procedure run on the process main
// loop. Post queues a message (FIFO with every other main-loop task); Send runs it and
// answers its result: on the window's own thread the loop is pumped until the message
// was handled, on any other thread the caller waits. Timers are kept by id on the loop's
// clock and repeat until killed. Close and Quit end Run once what was queued before them
// has run; from then on posts are dropped and sends from other threads are refused, and
// a sender still waiting is released with a refusal, so that nothing can wait for a loop
// that will never run again.
//
// Threads: Create and Run on the main thread (the one that creates the window); Post,
// Send, SetTimer, KillTimer, Close and Quit from any thread. m_mutex guards the timers,
// the waiting senders and whether Run is running.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/main_loop.h"

namespace winport {

inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr uint32_t kWmDeviceChange = 0x0219;
inline constexpr uintptr_t kDbtDeviceArrival = 0x8000;
inline constexpr uintptr_t kDbtDeviceRemoveComplete = 0x8004;

class MessageWindow {
 public:
  using Procedure = std::function<intptr_t(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  explicit MessageWindow(platform::MainLoop& loop = platform::ProcessMainLoop());
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Binds the procedure; the calling thread becomes the window's thread. False when the
  // loop cannot run or the window exists already.
  bool Create(Procedure procedure);
  bool IsCreated() const { return m_created; }

  // False once the loop has ended (the message is dropped) or before Create.
  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Posts a record as lParam; the procedure takes it back with TakeOwned. A record the
  // window drops (refused now, or queued when the loop ends) is freed here.
  template <class T>
  bool PostOwned(uint32_t message, uintptr_t wParam, std::unique_ptr<T> record) {
    auto held = std::make_shared<std::unique_ptr<T>>(std::move(record));
    return PostWith(message, wParam, [held] { return reinterpret_cast<intptr_t>(held->release()); });
  }
  template <class T>
  static std::unique_ptr<T> TakeOwned(intptr_t lParam) {
    return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
  }
  // The procedure's result in *result; false (nothing run) once the loop has ended for
  // a sender on another thread, or when the loop ended while it waited.
  bool Send(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result = nullptr);

  // A timer fires WM_TIMER with its id every intervalMs until killed; setting an id
  // again restarts it.
  void SetTimer(uintptr_t id, uint32_t intervalMs);
  void KillTimer(uintptr_t id);
  bool HasTimer(uintptr_t id);

  // Ends Run after what was queued before (WM_CLOSE and WM_QUIT to the window do the same).
  void Quit();
  // Ends the window at once, as destroying it would: what is queued is dropped, and
  // every sender, waiting or to come, is refused. For an owner that ends without the
  // loop ever running (or after it), before it waits on a thread that may be sending.
  void Close();
  // Runs the loop until Quit; false when the window was never created or the loop
  // cannot run.
  bool Run();
  bool Ended() const { return m_ended.load(); }

 private:
  struct PendingSend {
    bool done = false;
    bool refused = false;
    intptr_t result = 0;
  };
  void Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
  // lParam is made only when the message is delivered.
  bool PostWith(uint32_t message, uintptr_t wParam, std::function<intptr_t()> lParam);
  // Queues the timer's next firing; m_mutex held.
  void ArmTimer(uintptr_t id, uint64_t generation, uint32_t intervalMs);
  void FireTimer(uintptr_t id, uint64_t generation);
  void End();

  platform::MainLoop& m_loop;
  Procedure m_procedure;
  bool m_created = false;
  std::thread::id m_thread;
  std::atomic<bool> m_ended{false};
  bool m_running = false;  // m_mutex: inside Run
  // Every task the loop holds keeps this alive, so one that runs after the window was
  // destroyed finds it marked gone.
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

  std::mutex m_mutex;
  std::condition_variable m_sendDone;
  std::map<uintptr_t, uint64_t> m_timers;  // m_mutex: id -> generation of the running timer
  uint64_t m_timerGeneration = 0;          // m_mutex
  std::map<PendingSend*, std::shared_ptr<PendingSend>> m_senders;  // m_mutex: waiting on other threads
};

}  // namespace winport
