// Digest, cipher and NTLM arithmetic against published test vectors, and the layout of
// the negotiate and authenticate messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/CBase64.h"
#include "gantrel/wnetwork/des.h"
#include "gantrel/wnetwork/md4.h"
#include "gantrel/wnetwork/md5.h"
#include "gantrel/wnetwork/ntlmauth.h"

using namespace WNET_NETWORK;

namespace {

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    if (text[i] == ' ') {
      --i;
      continue;
    }
    bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const uint8_t* data, size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}
std::string ToHex(const std::vector<uint8_t>& data) { return ToHex(data.data(), data.size()); }

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Md4(const std::string& text) {
  MD4_CTX context;
  MD4Init(&context);
  MD4Update(&context, text.data(), text.size());
  uint8_t digest[16];
  MD4Final(digest, &context);
  return ToHex(digest, 16);
}

std::string Md5(const std::string& text) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, text.data(), text.size());
  uint8_t digest[16];
  MD5Final(digest, &context);
  return ToHex(digest, 16);
}

uint16_t Get16(const std::vector<uint8_t>& m, size_t at) { return uint16_t(m[at] | m[at + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& m, size_t at) { return Get16(m, at) | uint32_t(Get16(m, at + 2)) << 16; }

std::vector<uint8_t> Decode(const std::string& text) {
  std::vector<uint8_t> out(text.size());
  const int n = CBase64::Decode(text.data(), int(text.size()), out.data(), int(out.size()));
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

std::string Encode(const std::vector<uint8_t>& bytes) {
  std::string out(size_t(CBase64::GetEncodeLength(int(bytes.size()))), '\0');
  CBase64::Encode(bytes.data(), int(bytes.size()), out.data(), int(out.size()));
  return out;
}

const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

}  // namespace

TEST(Md4, MatchesRfc1320Vectors) {
  const struct {
    std::string input, digest;
  } cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
      {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {"message digest", "d9130a8164549fe818874806e1c7014b"},
      {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
      {kLetters, "043f8582f241db351ce627e153e7f0e4"},
      {kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md4(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Md4, PiecewiseUpdatesEqualOneUpdate) {
  MD4_CTX context;
  MD4Init(&context);
  for (size_t at = 0; at < kDigits80.size(); at += 7) {
    MD4Update(&context, kDigits80.data() + at, std::min<size_t>(7, kDigits80.size() - at));
  }
  uint8_t digest[16];
  MD4Final(digest, &context);
  EXPECT_EQ(ToHex(digest, 16), "e33b4ddc9c38f2199c3e7b164fcc0536");
}

TEST(Md5, MatchesRfc1321Vectors) {
  const struct {
    std::string input, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {kLetters, "d174ab98d277d9f5a5611c2c9f419d9f"},
      {kDigits80, "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5(c.input), c.digest) << '"' << c.input << '"';
}

TEST(HmacMd5, MatchesRfc2202Vectors) {
  const struct {
    std::vector<uint8_t> key, data;
    std::string digest;
  } cases[] = {
      {std::vector<uint8_t>(16, 0x0b), Bytes("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
      {std::vector<uint8_t>(16, 0xaa), std::vector<uint8_t>(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
      {Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
       "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::vector<uint8_t>(16, 0x0c), Bytes("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
      {std::vector<uint8_t>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  for (const auto& c : cases) {
    uint8_t digest[16];
    HmacMd5(c.key.data(), c.key.size(), c.data.data(), c.data.size(), digest);
    EXPECT_EQ(ToHex(digest, 16), c.digest);
  }
}

TEST(Des, EncryptsPublishedBlocks) {
  const struct {
    std::string key, plain, cipher;
  } cases[] = {
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // "Now is t"
      {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
  };
  for (const auto& c : cases) {
    DES_SCHEDULE schedule;
    DesSetKey(&schedule, Hex(c.key).data());
    uint8_t out[8];
    DesEncryptBlock(&schedule, Hex(c.plain).data(), out);
    EXPECT_EQ(ToHex(out, 8), c.cipher) << c.key;
  }
  // Parity bits do not matter: the same key with every low bit flipped.
  DES_SCHEDULE a, b;
  DesSetKey(&a, Hex("133457799bbcdff1").data());
  DesSetKey(&b, Hex("123556789abcdef0").data());
  EXPECT_EQ(0, std::memcmp(a.keys, b.keys, sizeof a.keys));
  for (int round = 0; round < 16; ++round) {
    EXPECT_EQ(a.keys[32 + 2 * round], a.keys[30 - 2 * round]);
    EXPECT_EQ(a.keys[33 + 2 * round], a.keys[31 - 2 * round]);
  }
}

// MS-NLMP 4.2.2 and 4.2.4: user "User", domain "Domain", password "Password",
// server challenge 0123456789abcdef, client challenge aa × 8, time stamp 0.
TEST(NtlmArithmetic, MatchesNlmpVersion1Vectors) {
  CNtlmAuth ntlm;
  const auto challenge = Hex("0123456789abcdef");
  uint8_t ntHash[21] = {};
  ASSERT_EQ(ntlm.NtPasswordHash("Password", 8, ntHash, sizeof ntHash), 0);
  EXPECT_EQ(ToHex(ntHash, 16), "a4f49c406510bdcab6824ee7c30fd852");
  uint8_t lmHash[21] = {};
  ASSERT_EQ(ntlm.LmPasswordHash("Password", 8, lmHash, sizeof lmHash), 0);
  EXPECT_EQ(ToHex(lmHash, 16), "e52cac67419a9a224a3b108f3fa6cb6d");

  uint8_t response[24];
  ntlm.ChallengeResponse(ntHash, challenge.data(), response);
  EXPECT_EQ(ToHex(response, 24), "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
  ntlm.ChallengeResponse(lmHash, challenge.data(), response);
  EXPECT_EQ(ToHex(response, 24), "98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13");
}

TEST(NtlmArithmetic, HashRulesForCaseAndLength) {
  CNtlmAuth ntlm;
  uint8_t lower[21] = {}, upper[21] = {}, ntLower[21] = {}, ntUpper[21] = {};
  ASSERT_EQ(ntlm.LmPasswordHash("password", 8, lower, 21), 0);
  ASSERT_EQ(ntlm.LmPasswordHash("PASSWORD", 8, upper, 21), 0);
  EXPECT_EQ(ToHex(lower, 16), ToHex(upper, 16));
  ASSERT_EQ(ntlm.NtPasswordHash("password", 8, ntLower, 21), 0);
  ASSERT_EQ(ntlm.NtPasswordHash("PASSWORD", 8, ntUpper, 21), 0);
  EXPECT_NE(ToHex(ntLower, 16), ToHex(ntUpper, 16));

  uint8_t fourteen[21] = {}, longer[21] = {};
  ASSERT_EQ(ntlm.LmPasswordHash("ABCDEFGHIJKLMN", 14, fourteen, 21), 0);
  ASSERT_EQ(ntlm.LmPasswordHash("ABCDEFGHIJKLMNOP", 16, longer, 21), 0);
  EXPECT_EQ(ToHex(fourteen, 16), ToHex(longer, 16));
  ASSERT_EQ(ntlm.NtPasswordHash("ABCDEFGHIJKLMN", 14, fourteen, 21), 0);
  ASSERT_EQ(ntlm.NtPasswordHash("ABCDEFGHIJKLMNOP", 16, longer, 21), 0);
  EXPECT_NE(ToHex(fourteen, 16), ToHex(longer, 16));

  EXPECT_EQ(ntlm.LmPasswordHash("x", 1, lower, 15), 1);
  EXPECT_EQ(ntlm.NtPasswordHash("", 0, lower, 21), -1);
  EXPECT_EQ(ntlm.NtPasswordHash("x", 1, lower, 15), -1);
}

TEST(NtlmArithmetic, MatchesNlmpVersion2Vectors) {
  CNtlmAuth ntlm;
  const auto domain = Hex("44006f006d00610069006e00");  // "Domain" in UTF-16LE
  uint8_t ntowf[16];
  ASSERT_EQ(ntlm.NtowfV2("Password", 8, "User", 4, domain.data(), domain.size(), ntowf), 0);
  EXPECT_EQ(ToHex(ntowf, 16), "0c868a403bfd7a93a3001ef22ef02e3f");

  const auto targetInfo = Hex(
      "02000c0044006f006d00610069006e00"
      "01000c00530065007200760065007200"
      "00000000");
  const auto serverChallenge = Hex("0123456789abcdef");
  const std::vector<uint8_t> clientChallenge(8, 0xaa);
  std::vector<uint8_t> response(200);
  const size_t length = ntlm.NtlmV2Response(ntowf, serverChallenge.data(), clientChallenge.data(), 0,
                                            targetInfo.data(), targetInfo.size(), response.data(), response.size());
  ASSERT_EQ(length, 16 + 28 + targetInfo.size() + 4);
  EXPECT_EQ(ToHex(response.data(), 16), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_EQ(ToHex(response.data() + 16, 28), "0101000000000000" "0000000000000000" "aaaaaaaaaaaaaaaa" "00000000");
  // Too small an output gives nothing.
  EXPECT_EQ(ntlm.NtlmV2Response(ntowf, serverChallenge.data(), clientChallenge.data(), 0, targetInfo.data(),
                                targetInfo.size(), response.data(), length - 1),
            0u);
}

TEST(NtlmArithmetic, MakesDesKeysFromSevenBytes) {
  CNtlmAuth ntlm;
  uint8_t key[8];
  ntlm.MakeDesKey(Hex("ffffffffffffff").data(), key);
  EXPECT_EQ(ToHex(key, 8), "fefefefefefefefe");
  ntlm.MakeDesKey(Hex("80000000000001").data(), key);
  EXPECT_EQ(ToHex(key, 8), "8000000000000002");
}

TEST(NtlmNegotiate, LaysOutHeaderAndWorkstation) {
  CNtlmAuth ntlm;
  char text[100] = {};
  const int length = ntlm.MakeType1Msg("", 0, "HOST1", 5, text, sizeof text);
  ASSERT_EQ(length, 52);
  const auto message = Decode(std::string(text, size_t(length)));
  ASSERT_EQ(message.size(), 37u);
  EXPECT_EQ(0, std::memcmp(message.data(), "NTLMSSP", 8));
  EXPECT_EQ(Get32(message, 8), 1u);
  EXPECT_EQ(Get32(message, 12), 0xB207u);
  for (size_t i = 16; i < 24; ++i) EXPECT_EQ(message[i], 0) << i;
  EXPECT_EQ(Get16(message, 24), 5);
  EXPECT_EQ(Get16(message, 26), 5);
  EXPECT_EQ(Get32(message, 28), 32u);
  EXPECT_EQ(std::string(message.begin() + 32, message.end()), "HOST1");
}

TEST(NtlmNegotiate, RefusesMoreThan256BytesAndSmallOutputs) {
  CNtlmAuth ntlm;
  const std::string names(113, 'D');
  char text[400];
  // 32 + 112 + 112 = 256 fits exactly: 344 characters of Base64.
  EXPECT_EQ(ntlm.MakeType1Msg(names.data(), 112, names.data(), 112, text, sizeof text), 344);
  EXPECT_EQ(ntlm.MakeType1Msg(names.data(), 113, names.data(), 112, text, sizeof text), 0);
  EXPECT_EQ(ntlm.MakeType1Msg(names.data(), 112, names.data(), 113, text, sizeof text), 0);
  // An output of exactly the encoded length is enough; one less is not.
  EXPECT_EQ(ntlm.MakeType1Msg("", 0, "HOST1", 5, text, 52), 52);
  EXPECT_EQ(ntlm.MakeType1Msg("", 0, "HOST1", 5, text, 51), 0);
}

namespace {

// A challenge message as a proxy would send it.
std::string MakeChallenge(const std::vector<uint8_t>& targetName, const std::vector<uint8_t>& targetInfo,
                          uint32_t flags = 0x00828201) {
  std::vector<uint8_t> m(48, 0);
  std::memcpy(m.data(), "NTLMSSP", 8);
  m[8] = 2;
  auto put16 = [&m](size_t at, size_t v) {
    m[at] = uint8_t(v);
    m[at + 1] = uint8_t(v >> 8);
  };
  put16(12, targetName.size());
  put16(14, targetName.size());
  put16(16, 48);
  put16(20, flags & 0xFFFF);
  put16(22, flags >> 16);
  const auto server = Hex("0123456789abcdef");
  std::copy(server.begin(), server.end(), m.begin() + 24);
  put16(40, targetInfo.size());
  put16(42, targetInfo.size());
  put16(44, 48 + targetName.size());
  m.insert(m.end(), targetName.begin(), targetName.end());
  m.insert(m.end(), targetInfo.begin(), targetInfo.end());
  return Encode(m);
}

struct Buffer {
  size_t length, offset;
};
Buffer Field(const std::vector<uint8_t>& m, size_t at) { return {Get16(m, at), Get32(m, at + 4)}; }

}  // namespace

TEST(NtlmAuthenticate, CarriesNtlmV2ResponseAndNoLmResponse) {
  CNtlmAuth ntlm;
  const auto targetName = Hex("44006f006d00610069006e00");
  const auto targetInfo = Hex("02000c0044006f006d00610069006e0001000c00530065007200760065007200" "00000000");
  const std::string challenge = MakeChallenge(targetName, targetInfo);
  const std::vector<uint8_t> client(8, 0xaa);
  char text[1019];
  const int length = ntlm.MakeType3MsgWith("User", 4, "Password", 8, "", 0, "", 0, challenge.data(),
                                           int(challenge.size()), client.data(), 0, text, sizeof text);
  ASSERT_GT(length, 0);
  const auto m = Decode(std::string(text, size_t(length)));
  EXPECT_EQ(0, std::memcmp(m.data(), "NTLMSSP", 8));
  EXPECT_EQ(Get32(m, 8), 3u);
  EXPECT_EQ(Get32(m, 60), 2726330885u);

  // No domain given: the challenge's target name bytes, unchanged, at 64.
  const Buffer domain = Field(m, 28);
  EXPECT_EQ(domain.offset, 64u);
  ASSERT_EQ(domain.length, targetName.size());
  EXPECT_TRUE(std::equal(targetName.begin(), targetName.end(), m.begin() + 64));
  // A 4-character user name: 8 bytes right after the domain; no workstation.
  const Buffer user = Field(m, 36);
  EXPECT_EQ(user.length, 8u);
  EXPECT_EQ(user.offset, 64 + targetName.size());
  for (size_t i = 44; i < 52; ++i) EXPECT_EQ(m[i], 0) << i;
  // The LM response is empty and stands where the user name ends.
  const Buffer lm = Field(m, 12);
  EXPECT_EQ(lm.length, 0u);
  EXPECT_EQ(Get16(m, 14), 0);
  EXPECT_EQ(lm.offset, user.offset + user.length);
  // The NT response is the NTLMv2 response of the published example.
  const Buffer nt = Field(m, 20);
  EXPECT_EQ(nt.offset, lm.offset);
  ASSERT_EQ(nt.length, 16 + 28 + targetInfo.size() + 4);
  ASSERT_EQ(nt.offset + nt.length, m.size());
  EXPECT_EQ(ToHex(m.data() + nt.offset, 16), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_TRUE(std::equal(targetInfo.begin(), targetInfo.end(), m.begin() + long(nt.offset) + 44));
  // The session key buffer is empty and points at the end.
  EXPECT_EQ(Get16(m, 52), 0);
  EXPECT_EQ(Get32(m, 56), m.size());
}

TEST(NtlmAuthenticate, UsesGivenDomainAndWorkstationInUnicode) {
  CNtlmAuth ntlm;
  const std::string challenge = MakeChallenge(Hex("5800"), {});
  char text[1019];
  const int length =
      ntlm.MakeType3Msg("bob", 3, "secret", 6, "Corp", 4, "HOST1", 5, challenge.data(), int(challenge.size()),
                        text, sizeof text);
  ASSERT_GT(length, 0);
  const auto m = Decode(std::string(text, size_t(length)));
  const Buffer domain = Field(m, 28), user = Field(m, 36), ws = Field(m, 44);
  EXPECT_EQ(domain.offset, 64u);
  EXPECT_EQ(ToHex(std::vector<uint8_t>(m.begin() + 64, m.begin() + 64 + long(domain.length))), "43006f0072007000");
  EXPECT_EQ(user.offset, 72u);
  EXPECT_EQ(user.length, 6u);
  EXPECT_EQ(ws.offset, 78u);
  EXPECT_EQ(ws.length, 10u);
  EXPECT_EQ(Field(m, 20).length, 16 + 28 + 4u);
}

TEST(NtlmAuthenticate, RefusesBadInputsWithoutReadingOutside) {
  CNtlmAuth ntlm;
  char text[1019];
  const std::string good = MakeChallenge(Hex("5800"), {});
  auto make = [&](const std::string& challenge, const char* password = "secret") {
    return ntlm.MakeType3Msg("bob", 3, password, int(std::strlen(password)), "", 0, "H", 1, challenge.data(),
                             int(challenge.size()), text, sizeof text);
  };
  EXPECT_GT(make(good), 0);
  EXPECT_EQ(make(good, ""), 0);  // no password
  EXPECT_EQ(make(""), 0);        // no challenge

  auto mutate = [&](size_t at, std::vector<uint8_t> bytes) {
    auto m = Decode(good);
    if (m.size() < at + bytes.size()) m.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), m.begin() + long(at));
    return Encode(m);
  };
  const struct {
    const char* what;
    std::string challenge;
  } bad[] = {
      {"too short", Encode(Hex("4e544c4d53535000020000000000"))},
      {"wrong signature", mutate(0, Bytes("XTLMSSP"))},
      {"wrong type", mutate(8, {1})},
      {"target name past the end", mutate(12, {0xff, 0x00, 0xff, 0x00})},
      {"target name offset past the end", mutate(16, {0xff, 0xff, 0xff, 0x7f})},
      {"target info past the end", mutate(40, {0x10, 0x00, 0x10, 0x00, 0x30, 0x00, 0x00, 0x00})},
      {"target info offset wraps", mutate(40, {0x04, 0x00, 0x04, 0x00, 0xff, 0xff, 0xff, 0xff})},
      {"text longer than its buffer", std::string(1500, 'A')},
  };
  for (const auto& c : bad) EXPECT_EQ(make(c.challenge), 0) << c.what;

  // An output too small for the message answers a negative count.
  EXPECT_LT(ntlm.MakeType3Msg("bob", 3, "secret", 6, "", 0, "H", 1, good.data(), int(good.size()), text, 20), 0);
}
