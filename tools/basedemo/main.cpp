// Shows the base library at work: two worker threads pass a counter back and forth
// through their message queues, and a notify record turns a call into a message.
#include <cstdio>

#include "base/WClock.h"
#include "base/WThread.h"

namespace {

constexpr uint32_t kBall = 1000;
constexpr uint32_t kNotified = 1001;

class Player : public WBASELIB::WThread {
 public:
  explicit Player(const char* name) : m_name(name) {}
  ~Player() override { StopThread(); }
  void SetPeer(Player* peer) { m_peer = peer; }
  int ThreadProcEx() override {
    WBASE_MSG msg;
    while (GetMessage(0xFFFFFFFFu, &msg) != 0) {
      if (msg.type == kNotified) {
        std::printf("%s: notified with %llu, %llu\n", m_name, (unsigned long long)reinterpret_cast<uintptr_t>(msg.data),
                    (unsigned long long)msg.value);
      } else if (msg.type == kBall) {
        std::printf("%s: got the ball, count %llu\n", m_name, (unsigned long long)msg.value);
        if (msg.value < 5) m_peer->PostMessage(kBall, nullptr, msg.value + 1);
        else done = true;
      }
    }
    return 0;
  }
  volatile bool done = false;

 private:
  const char* m_name;
  Player* m_peer = nullptr;
};

}  // namespace

int main() {
  using namespace WBASELIB;
  Player ping("ping"), pong("pong");
  ping.SetPeer(&pong);
  pong.SetPeer(&ping);
  ping.StartThread();
  pong.StartThread();

  const uint32_t start = WGetTickCount();
  ping.PostMessage(kBall, nullptr, 0);
  while (!ping.done && !pong.done) WSleep(1);

  WBASE_NOTIFY notify;
  pong.GetThreadNotify(&notify, kNotified);
  WBaseNotifyDeliver(&notify, 7, 9, 0);
  WSleep(20);

  ping.StopThread();
  pong.StopThread();
  std::printf("main: both threads stopped after %u ms\n", WGetTickCount() - start);
  return 0;
}
