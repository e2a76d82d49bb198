#include <gtest/gtest.h>

#include "Sonvix/wmultiavmp/basesession.h"

namespace {

using wmultiavmp::CAddrLinkFilter;
using wmultiavmp::SessionReconnectRecord;

struct FilterCase {
  const char* link;
  bool tcp, kcp, udp;
  const char* expected;
};

TEST(AddrLinkFilter, KeepsTheEntriesOfTheAllowedProtocols) {
  const FilterCase cases[] = {
      // Session type 0 keeps TCP only: the UDP entry goes, the TCP one stays with its ";".
      {"UDP:10.0.0.1:5000;TCP:10.0.0.1:6000;", true, false, false, "TCP:10.0.0.1:6000;"},
      // Session type 2 keeps TCP and KCP; any other type all three.
      {"UDP:a:1;KCP:b:2;TCP:c:3;", true, true, false, "KCP:b:2;TCP:c:3;"},
      {"UDP:a:1;KCP:b:2;TCP:c:3;", true, true, true, "UDP:a:1;KCP:b:2;TCP:c:3;"},
      // Letter case of the protocol does not matter.
      {"tcp:a:1;Udp:b:2;", true, false, false, "tcp:a:1;"},
      // An entry of 4 characters before its ";" is dropped; one of 5 (6 with ";") stays.
      {"TCP:;TCP:a:1;", true, false, false, "TCP:a:1;"},
      {"TCPab;", true, false, false, "TCPab;"},
      // A final entry without ";" needs 6 characters and gets no ";".
      {"TCP:a:1;TCP:b", true, false, false, "TCP:a:1;"},
      {"TCP:a:1;TCP:bc", true, false, false, "TCP:a:1;TCP:bc"},
      // Neither TCP nor UDP allowed: the whole text, unfiltered.
      {"UDP:a:1;xx", false, true, false, "UDP:a:1;xx"},
      {"", true, true, true, ""},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(CAddrLinkFilter().Filter(c.link, c.tcp, c.kcp, c.udp), c.expected) << c.link;
  }
  EXPECT_EQ(CAddrLinkFilter().Filter(nullptr, true, true, true), "");
}

// Each row: the record's operations in order, then NeedReconnect, IsConnected, IsIdle.
struct RecordCase {
  bool onlyAfterSuccess;
  const char* steps;  // c connecting, k connected, l lost, r reset
  bool needReconnect, connected, idle;
};

TEST(SessionReconnectRecord, AsksForAReconnectOnlyWhenLostAndAllowed) {
  const RecordCase cases[] = {
      {false, "", false, false, true},
      {false, "cl", true, false, false},    // lost while connecting
      {true, "cl", false, false, false},    // never connected: not before a first success
      {true, "ckl", true, false, false},    // lost after a success
      {true, "cklc", false, false, false},  // connecting again
      {true, "ck", false, true, false},
      {true, "l", false, false, true},      // idle is not lost
      {true, "cklr", false, false, true},   // reset forgets the success
      {true, "cklrcl", false, false, false},
      {false, "cll", true, false, false},   // lost stays lost
  };
  for (const RecordCase& c : cases) {
    SessionReconnectRecord record;
    record.Init(c.onlyAfterSuccess);
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'c') record.MarkConnecting();
      if (*s == 'k') record.MarkConnected();
      if (*s == 'l') record.MarkLost();
      if (*s == 'r') record.Reset();
    }
    EXPECT_EQ(record.NeedReconnect(), c.needReconnect) << c.onlyAfterSuccess << " " << c.steps;
    EXPECT_EQ(record.IsConnected(), c.connected) << c.steps;
    EXPECT_EQ(record.IsIdle(), c.idle) << c.steps;
  }
}

}  // namespace
