/*
 * Checks how the owner of a loopback TCP socket is found from the kernel's socket tables. Each
 * case writes made-up `tcp` and `tcp6` tables into a folder of its own and passes that folder to
 * the lookup, so no real sockets are needed. One test asks who listens on a port, the other who
 * holds the connecting end of an established connection. Both expect a uid, or a negative number
 * when there is no single answer.
 */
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

// -1 means no matching listener; -2 means listeners of different users, where choosing one uid
// would be a guess.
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
    // The temporary stream closes at the end of the statement, so the table is complete before the
    // lookup opens it.
    std::ofstream(dir.path() + "/tcp") << kTitles << c.tcp;
    std::ofstream(dir.path() + "/tcp6") << kTitles << c.tcp6;
    EXPECT_EQ(winport::LoopbackListenerUid(9096, dir.path()), c.uid);
  }
}

// A connected row: both ends (hex address:port as the kernel prints them), state, uid.
std::string Link(const std::string& local, const std::string& remote, const std::string& state, int uid) {
  return "   1: " + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000 " +
         std::to_string(uid) + " 0 23456 1 0000000000000000 20 4 30 10 -1\n";
}

// A loopback connection has two rows, one for each end. The wanted uid is in the row whose local
// port is the peer's: in the first case 1000, not the listener's 0.
TEST(LoopbackPeer, TheOwnerOfTheSocketThatConnectedFromThatPort) {
  struct Case {
    const char* what;
    std::string tcp, tcp6;
    int64_t uid;
  };
  // The peer's port 40000 is 9C40, the listener's 9096 is 2388.
  const std::string peer4 = "0100007F:9C40", listen4 = "0100007F:2388";
  const std::string mapped = "0000000000000000FFFF00000100007F";
  const Case cases[] = {
      {"the peer's end of the connection", Link(peer4, listen4, "01", 1000) + Link(listen4, peer4, "01", 0), "",
       1000},
      {"an IPv4 peer as a dual-stack table prints it", "", Link(mapped + ":9C40", mapped + ":2388", "01", 1001), 1001},
      {"only the listener's end: the peer's row is missing", Link(listen4, peer4, "01", 0), "", -1},
      {"an IPv6 loopback peer", "",
       Link("00000000000000000000000001000000:9C40", "00000000000000000000000001000000:2388", "01", 1000), -1},
      {"a peer on another loopback address", Link("0200007F:9C40", listen4, "01", 1000), "", -1},
      {"a connection that is no longer established", Link(peer4, listen4, "06", 1000), "", -1},
      {"a connection to another port", Link(peer4, "0100007F:2389", "01", 1000), "", -1},
      {"no table at all", "", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    // With both tables empty no file is written, so the last case covers a folder without tables.
    if (!c.tcp.empty() || !c.tcp6.empty()) {
      std::ofstream(dir.path() + "/tcp") << kTitles << c.tcp;
      std::ofstream(dir.path() + "/tcp6") << kTitles << c.tcp6;
    }
    EXPECT_EQ(winport::LoopbackPeerUid(40000, 9096, dir.path()), c.uid);
  }
}

}  // namespace
