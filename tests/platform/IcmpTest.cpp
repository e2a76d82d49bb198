// ICMP echo parsing in both forms, the checksum, and a real echo over each socket form
// (the datagram form inside a namespace of the test that allows it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/icmp.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kLoopback = 0x0100007F;

// Builds the 8-byte ICMP header and appends the payload. Code and checksum stay zero; id and seq
// are copied in host order, so a parser that returns the stored bytes unswapped gives back the
// same numbers.
std::string Echo(uint8_t type, uint16_t id, uint16_t seq, const std::string& payload) {
  std::string m(8, '\0');
  m[0] = char(type);
  std::memcpy(&m[4], &id, 2);
  std::memcpy(&m[6], &seq, 2);
  return m + payload;
}

// The low four bits of the first byte count 4-byte words: 0x45 makes a 20-byte header, 0x47 one of
// 28 with options, 0x44 one of 16. The other header bytes stay zero.
std::string WithIpHeader(const std::string& icmp, uint8_t versionAndLength = 0x45) {
  std::string header(size_t(versionAndLength & 0x0F) * 4, '\0');
  if (header.empty()) header.assign(1, '\0');
  header[0] = char(versionAndLength);
  return header + icmp;
}

// The sum is taken while the checksum field is still zero, then stored there at offset 2. Summing
// again adds the complement of the first sum, which gives all ones, and its complement is 0.
TEST(Icmp, ChecksumOfAPacketWithItsChecksumIsZero) {
  std::string packet = Echo(8, 0x1234, 7, std::string(36, 'E'));
  const uint16_t sum = platform::InternetChecksum(packet.data(), packet.size());
  std::memcpy(&packet[2], &sum, 2);
  EXPECT_EQ(platform::InternetChecksum(packet.data(), packet.size()), 0);
  // Odd lengths sum the last byte as a word padded with zero.
  const uint8_t odd[3] = {0x01, 0x02, 0x03};
  const uint8_t even[4] = {0x01, 0x02, 0x03, 0x00};
  EXPECT_EQ(platform::InternetChecksum(odd, 3), platform::InternetChecksum(even, 4));
}

// The shortest message with an IP header is 20 + 8 = 28 bytes, so the cut at 27 loses the last
// byte of the sequence number. The sender comes from the address passed in, since the built IP
// header carries none.
TEST(Icmp, ParsesRepliesOfBothForms) {
  const std::string reply = Echo(0, 0xBEEF, 2, "payload");
  struct Case {
    const char* name;
    bool withHeader;
    std::string message;
    bool parsed;
  } cases[] = {
      {"raw", true, WithIpHeader(reply), true},
      {"raw with options", true, WithIpHeader(reply, 0x47), true},
      {"datagram", false, reply, true},
      {"header length below 20", true, WithIpHeader(reply, 0x44), false},
      {"cut inside the ICMP header", true, WithIpHeader(reply).substr(0, 27), false},
      {"request, not a reply", false, Echo(8, 0xBEEF, 2, "x"), false},
      {"destination unreachable", true, WithIpHeader(Echo(3, 0xBEEF, 2, "x")), false},
      {"empty", false, "", false},
  };
  for (const Case& c : cases) {
    platform::EchoReply parsed;
    const bool ok = platform::ParseEchoReply(c.withHeader, reinterpret_cast<const uint8_t*>(c.message.data()),
                                             c.message.size(), kLoopback, &parsed);
    EXPECT_EQ(ok, c.parsed) << c.name;
    if (!ok) continue;
    EXPECT_EQ(parsed.identifier, 0xBEEF) << c.name;
    EXPECT_EQ(parsed.sequence, 2) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parsed.payload), parsed.payloadLength), "payload") << c.name;
    EXPECT_EQ(parsed.from, kLoopback);
  }
}

// A failed ASSERT here returns from this helper only, so callers keep it as their last step.
void ExpectEchoOfLoopback(platform::IcmpSocket& socket) {
  const std::string payload = "echo me";
  ASSERT_TRUE(socket.SendEcho(kLoopback, 5, reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
  uint8_t buffer[1024];
  platform::EchoReply reply;
  int got = 0;
  // One receive may not bring the reply: a raw socket on loopback also sees the outgoing request.
  // Any result but 1 is therefore tried again, up to 100 times.
  for (int i = 0; i < 100 && got != 1; ++i) got = socket.RecvReply(buffer, sizeof buffer, 20, &reply);
  ASSERT_EQ(got, 1);
  EXPECT_EQ(reply.from, kLoopback);
  // Compared with the socket's own identifier, not the number given to Open, because Linux puts
  // its own identifier into echoes sent through a datagram socket.
  EXPECT_EQ(reply.identifier, socket.Identifier());
  EXPECT_EQ(reply.sequence, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.payload), reply.payloadLength), payload);
}

TEST(Icmp, RawSocketEchoesLoopback) {
  if (geteuid() != 0) GTEST_SKIP() << "raw sockets need root";
  platform::IcmpSocket socket;
  ASSERT_TRUE(socket.Open(0x4242));
  EXPECT_EQ(socket.Form(), platform::IcmpForm::Raw);
  EXPECT_TRUE(socket.HasIpHeader());
  ExpectEchoOfLoopback(socket);
}

TEST(Icmp, DatagramSocketEchoesLoopbackWhereTheGroupMayPing) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  // The group range belongs to the network namespace, so widening it here leaves the host's
  // setting alone.
  ASSERT_EQ(testsupport::Shell("ip netns exec " + ns.name() +
                               " sh -c 'echo 0 2147483647 > /proc/sys/net/ipv4/ping_group_range'"),
            0);
  ASSERT_TRUE(ns.RunInside([] {
    platform::IcmpSocket socket;
    // With false as second argument the datagram form is expected, even though the test runs as
    // root and could open a raw socket.
    ASSERT_TRUE(socket.Open(0x4243, false));
    EXPECT_EQ(socket.Form(), platform::IcmpForm::Datagram);
    EXPECT_FALSE(socket.HasIpHeader());
    ExpectEchoOfLoopback(socket);
  }));
}

}  // namespace
