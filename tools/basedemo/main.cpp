// Shows the base library at work: two worker threads pass a counter back and forth
// through their message queues, a notify record turns a call into a message, text is
// converted between character sets, and an XML command is built and read back.
#include <atomic>
#include <cstdio>
#include <sstream>

#include "base/WClock.h"
#include "base/WThread.h"
#include "base/WXmlParser.h"
#include "base/charset.h"
#include "base/guid_text.h"

namespace {

// The loop in ThreadProcEx tells messages apart by these two values alone, so they must stay
// different.
constexpr uint32_t kBall = 1000;
constexpr uint32_t kNotified = 1001;

// Each player runs ThreadProcEx on its own thread and answers a ball by posting one with the count
// raised to its peer's queue. The two threads share no other data, apart from the done flags that
// main polls.
class Player : public WBASELIB::WThread {
 public:
  explicit Player(const char* name) : m_name(name) {}
  // The thread runs this class's override and uses its members, so it has to be stopped before
  // they are destroyed.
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
        // Main serves 0 to ping, so ping sees 0, 2 and 4 and pong sees 1, 3 and 5. At 5 pong posts
        // nothing more and sets its own done, which is why main watches both flags.
        if (msg.value < 5) m_peer->PostMessage(kBall, nullptr, msg.value + 1);
        else
          done = true;
      }
    }
    return 0;
  }
  // Written on the worker thread and polled by main, hence atomic.
  std::atomic<bool> done{false};

 private:
  // Only the pointer is kept, so the text must outlive the player; main passes string literals.
  const char* m_name;
  Player* m_peer = nullptr;
};

}  // namespace

int main() {
  using namespace WBASELIB;
  Player ping("ping"), pong("pong");
  // Both peers are set before either thread starts, because the loop uses m_peer without a lock or
  // a null check.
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
  // Nothing reports back that the notification was handled, so this pause gives pong time to print
  // it before the threads are stopped.
  WSleep(20);

  ping.StopThread();
  pong.StopThread();
  std::printf("main: both threads stopped after %u ms\n", WGetTickCount() - start);

  // Text: UTF-8 -> wide -> GB2312 and back.
  const char* greeting = "会议 meeting";
  wchar_t wide[64];
  // The size here counts wchar_t elements, while the char buffers below pass their size in bytes.
  const uint32_t chars = Utf8ToWide(greeting, wide, 64);
  char gb[64];
  const uint32_t gbBytes = Utf8ToGb2312(greeting, gb, sizeof gb);
  char back[64];
  const uint32_t utf8Bytes = WideToUtf8(wide, back, sizeof back);
  std::printf("text: \"%s\" is %u wide characters, %u GB2312 bytes, %u UTF-8 bytes again\n", back, chars, gbBytes,
              utf8Bytes);

  // XML command: build, print, parse back.
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6501);
  WXmlParser_SetVersion(&cmd, "1.0");
  WXmlParser_AddIntValue(&cmd, "roomid", 1024);
  WXmlParser_AddWStringValue(&cmd, "nickname", wide);
  GUID id{};
  CreateGuid(&id);
  WXmlParser_AddGuidValue(&cmd, "session", &id);
  std::ostringstream printed;
  printed << cmd;
  std::printf("xml: %s\n", printed.str().c_str());

  // The command is read back from the printed text alone, so the values shown below have been
  // through both the printer and the parser.
  TiXmlElement parsed("cmd");
  if (!WXmlParser_LoadCommand(&parsed, printed.str().c_str(), int(printed.str().size()))) {
    std::printf("xml: could not read the command back\n");
    return 1;
  }
  uint16_t code = 0;
  int room = 0;
  char nick[64];
  WXmlParser_GetCommand(&parsed, &code);
  WXmlParser_GetIntValue(&parsed, "roomid", &room);
  WXmlParser_GetStringValue(&parsed, "nickname", nick, sizeof nick);
  std::printf("xml: read back command %u, roomid %d, nickname \"%s\"\n", code, room, nick);
  return 0;
}
