#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/winport/TcpListeners.h"
#include "tests/support/TempDir.h"

namespace {

constexpr char kTitles[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// One table row: local address and port (hex as the kernel prints them), state, uid.
std::string Row(const std::string& local, const std::string& state, int uid) {
  return "   0: " + local + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000 " +
         std::to_string(uid) + " 0 12345 1 0000000000000000 100 0 0 10 0\n";
}

TEST(LoopbackListener, TheOwnerOfWhatA127ConnectionReaches) {
  struct Case {
    const char* what;
    std::string tcp, tcp6;
    int64_t uid;
  };
  // Port 9096 is 2388 in hex.
  const Case cases[] = {
      {"a listener on 127.0.0.1", Row("0100007F:2388", "0A", 1000), "", 1000},
      {"a listener on any address", Row("00000000:2388", "0A", 1001), "", 1001},
      {"an IPv6 listener on any address", "", Row("00000000000000000000000000000000:2388", "0A", 1002), 1002},
      {"nobody listens: only a connection", Row("0100007F:2388", "01", 1000), "", -1},
      {"another port", Row("0100007F:2389", "0A", 1000), "", -1},
      {"another address", Row("0200A8C0:2388", "0A", 1000), "", -1},
      {"two users on the same port", Row("0100007F:2388", "0A", 1000),
       Row("00000000000000000000000000000000:2388", "0A", 0), -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::ofstream(dir.path() + "/tcp") << kTitles << c.tcp;
    std::ofstream(dir.path() + "/tcp6") << kTitles << c.tcp6;
    EXPECT_EQ(winport::LoopbackListenerUid(9096, dir.path()), c.uid);
  }
}

}  // namespace
