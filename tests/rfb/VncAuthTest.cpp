// VncAuth's DES against the openssl command line, the stored password form read from a
// file made with openssl, and the blacklist's schedule on the test clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "rfb/Blacklist.h"
#include "rfb/CSecurity.h"
#include "rfb/Password.h"
#include "rfb/SSecurityVncAuth.h"
#include "rfb/ServerCore.h"

namespace {

uint8_t Mirror(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= uint8_t(0x80 >> i);
  return r;
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", p[i]);
    s += buf;
  }
  return s;
}

// openssl enc -des-ecb with the key's bytes mirrored, as an independent DES.
std::vector<uint8_t> OpensslDes(const uint8_t key[8], const std::vector<uint8_t>& in) {
  uint8_t mirrored[8];
  for (int i = 0; i < 8; ++i) mirrored[i] = Mirror(key[i]);
  char path[] = "/tmp/vncauth-des-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, in.data(), in.size()), ssize_t(in.size()));
  close(fd);
  const std::string cmd = "openssl enc -des-ecb -nopad -provider legacy -provider default -K " + Hex(mirrored, 8) +
                          " -in " + path + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<uint8_t> out(in.size());
  const size_t got = p ? std::fread(out.data(), 1, out.size(), p) : 0;
  if (p) pclose(p);
  unlink(path);
  EXPECT_EQ(got, in.size());
  return out;
}

TEST(VncAuthDes, ResponseEqualsOpensslForRandomChallenges) {
  std::mt19937 rng(116);
  const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#";
  for (int round = 0; round < 12; ++round) {
    std::string password;
    const int len = 1 + int(rng() % 12);  // also longer than 8: only 8 count
    for (int i = 0; i < len; ++i) password += alphabet[rng() % (sizeof alphabet - 1)];
    std::vector<uint8_t> challenge(16);
    for (auto& b : challenge) b = uint8_t(rng());
    SCOPED_TRACE(password);

    rfb::PlainPasswd plain(password.c_str());
    uint8_t response[16];
    rfb::CSecurityVncAuth::Respond(plain, challenge.data(), response);

    uint8_t key[8] = {};
    for (int i = 0; i < 8 && i < len; ++i) key[i] = uint8_t(password[size_t(i)]);
    EXPECT_EQ(std::vector<uint8_t>(response, response + 16), OpensslDes(key, challenge));
  }
}

// The stored form is the padded password enciphered under the key common VNC password
// files use; a file written that way (here by openssl) is read back.
TEST(VncAuthDes, PasswordFileMadeByOpensslIsRead) {
  const uint8_t storedKey[8] = {23, 82, 107, 6, 35, 78, 88, 7};
  const std::string password = "s3cret";
  std::vector<uint8_t> padded(8, 0);
  for (size_t i = 0; i < password.size(); ++i) padded[i] = uint8_t(password[i]);
  const std::vector<uint8_t> stored = OpensslDes(storedKey, padded);

  rfb::PlainPasswd plain(password.c_str());
  rfb::ObfuscatedPasswd ours(plain);
  EXPECT_EQ(ours.bytes, stored);

  char path[] = "/tmp/vncauth-passwd-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, stored.data(), stored.size()), ssize_t(stored.size()));
  close(fd);
  rfb::Server::password.setParam(nullptr, 0);
  rfb::Server::passwordFile.setParam(path);
  rfb::VncAuthPasswdParameter getter;
  rfb::PlainPasswd read;
  EXPECT_TRUE(getter.fetchPassword(&read));
  EXPECT_STREQ(read.get(), "s3cret");

  // Too short a file is no password at all.
  ASSERT_EQ(truncate(path, 5), 0);
  EXPECT_FALSE(getter.fetchPassword(&read));
  unlink(path);
  EXPECT_FALSE(getter.fetchPassword(&read));
  rfb::Server::passwordFile.setParam("");
  EXPECT_FALSE(getter.fetchPassword(&read));
}

class BlacklistClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::FreezeClockForTest(); }
  void TearDown() override { platform::ResetClockForTest(); }
  static void Advance(int seconds) { platform::AdvanceClockForTest(int64_t(seconds) * 1000000); }
};

TEST_F(BlacklistClock, BlocksDoubleAndSuccessClears) {
  rfb::Blacklist bl;
  const char* host = "192.0.2.7";
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(bl.isBlocked(host)) << "attempt " << i + 1;
  EXPECT_TRUE(bl.isBlocked(host));  // sixth, within 10 s
  Advance(9);
  EXPECT_TRUE(bl.isBlocked(host));
  Advance(1);
  EXPECT_FALSE(bl.isBlocked(host));  // after 10 s one try, then 20 s
  Advance(19);
  EXPECT_TRUE(bl.isBlocked(host));
  Advance(1);
  EXPECT_FALSE(bl.isBlocked(host));  // then 40 s
  Advance(39);
  EXPECT_TRUE(bl.isBlocked(host));
  EXPECT_FALSE(bl.isBlocked("198.51.100.1"));  // other hosts are not touched

  bl.clearBlackmark(host);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(bl.isBlocked(host));
}

// A flood of addresses keeps the list at its size: the host seen first is forgotten
// (and may try again), the hosts seen later stay blocked.
TEST_F(BlacklistClock, ForgetsTheHostSeenFirstPastItsSize) {
  rfb::Blacklist bl(3);
  const char* hosts[3] = {"192.0.2.1", "192.0.2.2", "192.0.2.3"};
  for (const char* host : hosts) {
    for (int i = 0; i < 5; ++i) bl.isBlocked(host);
    EXPECT_TRUE(bl.isBlocked(host)) << host;
  }
  bl.clearBlackmark("192.0.2.9");  // never seen: nothing changes
  EXPECT_EQ(bl.size(), 3u);
  for (int n = 0; n < 1000; ++n) {
    const std::string flood = "203.0.113." + std::to_string(n % 250) + "." + std::to_string(n);
    bl.isBlocked(flood.c_str());
    ASSERT_LE(bl.size(), 3u);
  }
  EXPECT_FALSE(bl.isBlocked(hosts[0]));

  rfb::Blacklist small(3);
  for (const char* host : hosts) {
    for (int i = 0; i < 6; ++i) small.isBlocked(host);
  }
  small.isBlocked("198.51.100.4");
  EXPECT_FALSE(small.isBlocked(hosts[0]));  // forgotten
  EXPECT_TRUE(small.isBlocked(hosts[2]));   // still blocked
  // A cleared host leaves its place, so the host after it is not forgotten early.
  small.clearBlackmark("198.51.100.4");
  EXPECT_EQ(small.size(), 2u);
  small.isBlocked("198.51.100.5");
  EXPECT_TRUE(small.isBlocked(hosts[2]));
}

}  // namespace

namespace {

// Two connections authenticating at once: each answer must stay that of its own key.
TEST(VncAuthThreads, ConcurrentResponsesKeepTheirKeys) {
  const uint8_t challenge[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const char* passwords[2] = {"alpha", "omega99"};
  uint8_t expected[2][16];
  for (int i = 0; i < 2; ++i) {
    rfb::PlainPasswd pw(passwords[i]);
    rfb::CSecurityVncAuth::Respond(pw, challenge, expected[i]);
  }
  std::atomic<int> mismatches{0};
  auto work = [&](int which) {
    rfb::PlainPasswd pw(passwords[which]);
    for (int n = 0; n < 3000; ++n) {
      uint8_t r[16];
      rfb::CSecurityVncAuth::Respond(pw, challenge, r);
      if (std::memcmp(r, expected[which], 16) != 0) ++mismatches;
    }
  };
  std::thread a(work, 0);
  std::thread b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
