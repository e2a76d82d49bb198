#include "gantrel/wnetwork/ntlmauth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/CBase64.h"
#include "base/charset.h"
#include "gantrel/wnetwork/des.h"
#include "gantrel/wnetwork/md4.h"
#include "gantrel/wnetwork/md5.h"
#include "gantrel/wnetwork/secrettext.h"
#include "platform/clock.h"

using namespace WNET_NETWORK;

namespace {



constexpr uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr uint32_t kType1Flags = 0x0000B207;
constexpr uint32_t kType3Flags = 2726330885u;
constexpr uint32_t kNegotiateUnicode = 0x00000001;
constexpr int kType1Area = 256;
constexpr int kHeaderSize = 64;
constexpr int kMaxNameUnits = 200;
constexpr int kMaxPasswordUnits = 256;
// The challenge text is at most 1,023 characters (its header buffer), so at most 767 bytes.
constexpr int kChallengeArea = 1024;
constexpr uint16_t kAvTimestamp = 7;
// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t(Get16(p + 2)) << 16; }
void PutBuffer(uint8_t* field, size_t length, size_t offset) {
  Put16(field, uint32_t(length));
  Put16(field + 2, uint32_t(length));
  Put32(field + 4, uint32_t(offset));
}

// 8-bit text of an explicit length to UTF-16LE bytes, at most maxUnits units. The
// text may be a password: the copies made on the way are wiped.
bool ToUtf16(const char* text, int length, int maxUnits, std::vector<uint8_t>* out) {
  out->clear();
  if (length <= 0) return true;
  if (!text || length > maxUnits) return false;
  SecretText copy(std::string_view(text, size_t(length)));
  std::vector<uint16_t> units(size_t(maxUnits) + 1, 0);
  const bool converted = WBASELIB::AsciiToUnicode(copy.c_str(), units.data(), uint32_t(units.size())) != 0;
  const uint32_t count = converted ? WBASELIB::Utf16Length(units.data()) : 0;
  // An embedded zero or a byte outside ASCII gives another count.
  const bool whole = converted && count == uint32_t(length);
  if (whole) {
    out->resize(size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i) Put16(out->data() + 2 * i, units[i]);
  }
  WipeBytes(units.data(), units.size() * sizeof units[0]);
  return whole;
}

struct Challenge {
  uint32_t flags = 0;
  uint8_t serverChallenge[8] = {};
  std::vector<uint8_t> targetName;
  std::vector<uint8_t> targetInfo;
};

// A security buffer of the message: false when it points outside the decoded bytes.
bool ReadBuffer(const uint8_t* message, size_t size, size_t fieldOffset, std::vector<uint8_t>* out) {
  const size_t length = Get16(message + fieldOffset);
  const size_t offset = Get32(message + fieldOffset + 4);
  out->clear();
  if (length == 0) return true;
  if (offset > size || length > size - offset) return false;
  out->assign(message + offset, message + offset + length);
  return true;
}

bool ParseChallenge(const char* text, int length, Challenge* challenge) {
  if (!text || length <= 0 || length >= kChallengeArea) return false;
  std::array<uint8_t, kChallengeArea> decoded{};
  const int size = CBase64::Decode(text, length, decoded.data(), int(decoded.size()));
  // Signature, type, target name buffer, flags and the server challenge: 32 bytes at least.
  if (size < 32) return false;
  if (std::memcmp(decoded.data(), kSignature, sizeof kSignature) != 0 || Get32(decoded.data() + 8) != 2) {
    return false;
  }
  challenge->flags = Get32(decoded.data() + 20);
  std::memcpy(challenge->serverChallenge, decoded.data() + 24, 8);
  if (!ReadBuffer(decoded.data(), size_t(size), 12, &challenge->targetName)) return false;
  challenge->targetInfo.clear();
  if (size >= 48 && !ReadBuffer(decoded.data(), size_t(size), 40, &challenge->targetInfo)) return false;
  return true;
}

// The server's time stamp from the target information, when it sends one.
bool FindTimestamp(const std::vector<uint8_t>& info, uint64_t* timestamp) {
  size_t at = 0;
  while (at + 4 <= info.size()) {
    const uint16_t id = Get16(info.data() + at);
    const size_t length = Get16(info.data() + at + 2);
    if (id == 0 || length > info.size() - at - 4) return false;
    if (id == kAvTimestamp && length == 8) {
      *timestamp = uint64_t(Get32(info.data() + at + 4)) | uint64_t(Get32(info.data() + at + 8)) << 32;
      return true;
    }
    at += 4 + length;
  }
  return false;
}

int EncodeMessage(const uint8_t* message, size_t length, char* out, int outSize) {
  if (!out || CBase64::GetEncodeLength(int(length)) > outSize) return -1;
  return CBase64::Encode(message, int(length), out, outSize);
}

}  // namespace

int CNtlmAuth::MakeType1Msg(const char* domain, int domainLength, const char* workstation, int workstationLength,
                            char* out, int outSize) {
  domainLength = std::max(domainLength, 0);
  workstationLength = std::max(workstationLength, 0);
  if (domainLength > kType1Area || workstationLength > kType1Area - 32 - domainLength) return 0;
  if ((domainLength > 0 && !domain) || (workstationLength > 0 && !workstation)) return 0;
  uint8_t message[kType1Area] = {};
  std::memcpy(message, kSignature, sizeof kSignature);
  Put32(message + 8, 1);
  Put32(message + 12, kType1Flags);
  PutBuffer(message + 16, size_t(domainLength), domainLength > 0 ? 32 : 0);
  PutBuffer(message + 24, size_t(workstationLength), workstationLength > 0 ? 32 + size_t(domainLength) : 0);
  if (domainLength > 0) std::memcpy(message + 32, domain, size_t(domainLength));
  if (workstationLength > 0) std::memcpy(message + 32 + domainLength, workstation, size_t(workstationLength));
  const int length = 32 + domainLength + workstationLength;
  const int written = EncodeMessage(message, size_t(length), out, outSize);
  return written > 0 ? written : 0;
}

int CNtlmAuth::MakeType3Msg(const char* user, int userLength, const char* password, int passwordLength,
                            const char* domain, int domainLength, const char* workstation, int workstationLength,
                            const char* challenge, int challengeLength, char* out, int outSize) {
  Challenge parsed;
  if (!ParseChallenge(challenge, challengeLength, &parsed)) return 0;
  uint64_t timestamp = 0;
  if (!FindTimestamp(parsed.targetInfo, &timestamp)) {
    timestamp = platform::WallUs() * 10 + kFileTimeUnixEpoch;
  }
  uint8_t clientChallenge[8];
  std::random_device random;
  for (int i = 0; i < 8; i += 4) Put32(clientChallenge + i, random());
  return MakeType3MsgWith(user, userLength, password, passwordLength, domain, domainLength, workstation,
                          workstationLength, challenge, challengeLength, clientChallenge, timestamp, out,
                          outSize);
}

int CNtlmAuth::MakeType3MsgWith(const char* user, int userLength, const char* password, int passwordLength,
                                const char* domain, int domainLength, const char* workstation,
                                int workstationLength, const char* challenge, int challengeLength,
                                const uint8_t clientChallenge[8], uint64_t timestamp, char* out, int outSize) {
  Challenge parsed;
  if (!ParseChallenge(challenge, challengeLength, &parsed)) return 0;

  std::vector<uint8_t> domainBytes;
  if (domainLength > 0) {
    if (!ToUtf16(domain, domainLength, kMaxNameUnits, &domainBytes)) return 0;
  } else if (parsed.flags & kNegotiateUnicode) {
    if (parsed.targetName.size() > size_t(2 * kMaxNameUnits)) return 0;
    domainBytes = parsed.targetName;  // already UTF-16LE, kept as the proxy sent it
  } else {
    // An OEM target name: widen it, so that the message and the hash agree on UTF-16.
    if (parsed.targetName.size() > size_t(kMaxNameUnits)) return 0;
    for (uint8_t byte : parsed.targetName) {
      domainBytes.push_back(byte);
      domainBytes.push_back(0);
    }
  }
  std::vector<uint8_t> userBytes, workstationBytes;
  if (!ToUtf16(user, userLength, kMaxNameUnits, &userBytes)) return 0;
  if (!ToUtf16(workstation, workstationLength, kMaxNameUnits, &workstationBytes)) return 0;

  uint8_t ntowf[16];
  if (NtowfV2(password, passwordLength, user, userLength, domainBytes.data(), domainBytes.size(), ntowf) != 0) {
    return 0;
  }
  std::vector<uint8_t> ntResponse(16 + 28 + parsed.targetInfo.size() + 4);
  const size_t ntLength = NtlmV2Response(ntowf, parsed.serverChallenge, clientChallenge, timestamp,
                                         parsed.targetInfo.data(), parsed.targetInfo.size(), ntResponse.data(),
                                         ntResponse.size());
  WipeBytes(ntowf, sizeof ntowf);
  if (ntLength == 0) return 0;

  std::vector<uint8_t> message(kHeaderSize, 0);
  std::memcpy(message.data(), kSignature, sizeof kSignature);
  Put32(message.data() + 8, 3);
  auto append = [&message](const std::vector<uint8_t>& bytes, size_t length) {
    const size_t offset = message.size();
    message.insert(message.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
    return offset;
  };
  // Each append may move the message, so the field is written only after it.
  auto field = [&message, &append](size_t at, const std::vector<uint8_t>& bytes, size_t length) {
    const size_t offset = append(bytes, length);
    PutBuffer(message.data() + at, length, offset);
  };
  field(28, domainBytes, domainBytes.size());
  if (!userBytes.empty()) field(36, userBytes, userBytes.size());
  if (!workstationBytes.empty()) field(44, workstationBytes, workstationBytes.size());
  // No LM response: an empty buffer where it would stand, then the NTLMv2 response.
  PutBuffer(message.data() + 12, 0, message.size());
  field(20, ntResponse, ntLength);
  PutBuffer(message.data() + 52, 0, message.size());
  Put32(message.data() + 60, kType3Flags);
  return EncodeMessage(message.data(), message.size(), out, outSize);
}

int CNtlmAuth::LmPasswordHash(const char* password, int length, uint8_t* out, int outSize) {
  if (!out || outSize <= 15) return 1;
  uint8_t upper[14] = {};
  const int used = password ? std::clamp(length, 0, 14) : 0;
  for (int i = 0; i < used; ++i) {
    const char c = password[i];
    upper[i] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  static constexpr uint8_t kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  for (int half = 0; half < 2; ++half) {
    uint8_t key[8];
    MakeDesKey(upper + 7 * half, key);
    DES_SCHEDULE schedule;
    DesSetKey(&schedule, key);
    DesEncryptBlock(&schedule, kMagic, out + 8 * half);
  }
  WipeBytes(upper, sizeof upper);
  return 0;
}

int CNtlmAuth::NtPasswordHash(const char* password, int length, uint8_t* out, int outSize) {
  if (!out || length <= 0 || outSize < 16) return -1;
  std::vector<uint8_t> unicode;
  if (!ToUtf16(password, length, kMaxPasswordUnits, &unicode)) return -1;
  MD4_CTX context;
  MD4Init(&context);
  MD4Update(&context, unicode.data(), unicode.size());
  MD4Final(out, &context);
  WipeBytes(unicode.data(), unicode.size());
  return 0;
}

void CNtlmAuth::ChallengeResponse(const uint8_t hash[21], const uint8_t challenge[8], uint8_t response[24]) {
  for (int part = 0; part < 3; ++part) {
    uint8_t key[8];
    MakeDesKey(hash + 7 * part, key);
    DES_SCHEDULE schedule;
    DesSetKey(&schedule, key);
    DesEncryptBlock(&schedule, challenge, response + 8 * part);
  }
}

void CNtlmAuth::MakeDesKey(const uint8_t key[7], uint8_t desKey[8]) {
  desKey[0] = key[0] & 0xFE;
  for (int i = 1; i < 7; ++i) desKey[i] = uint8_t((key[i - 1] << (8 - i)) | (key[i] >> i)) & 0xFE;
  desKey[7] = uint8_t(key[6] << 1);
}

int CNtlmAuth::NtowfV2(const char* password, int passwordLength, const char* user, int userLength,
                       const uint8_t* domainUtf16, size_t domainBytes, uint8_t out[16]) {
  uint8_t ntHash[16];
  if (NtPasswordHash(password, passwordLength, ntHash, sizeof ntHash) != 0) return -1;
  std::string upperUser(user ? user : "", user ? size_t(std::max(userLength, 0)) : 0);
  WBASELIB::StrToUpper(upperUser.data());
  std::vector<uint8_t> userBytes;
  const bool converted = ToUtf16(upperUser.data(), int(upperUser.size()), kMaxNameUnits, &userBytes);
  if (converted) {
    HmacMd5Context hmac(ntHash, sizeof ntHash);
    hmac.Update(userBytes.data(), userBytes.size());
    if (domainBytes > 0) hmac.Update(domainUtf16, domainBytes);
    hmac.Final(out);
  }
  WipeBytes(ntHash, sizeof ntHash);
  return converted ? 0 : -1;
}

size_t CNtlmAuth::NtlmV2Response(const uint8_t ntowfV2[16], const uint8_t serverChallenge[8],
                                 const uint8_t clientChallenge[8], uint64_t timestamp, const uint8_t* targetInfo,
                                 size_t targetInfoLength, uint8_t* out, size_t outSize) {
  const size_t blobLength = 28 + targetInfoLength + 4;
  if (!out || outSize < 16 || blobLength > outSize - 16) return 0;
  uint8_t* blob = out + 16;
  std::memset(blob, 0, blobLength);
  blob[0] = 1;  // response version
  blob[1] = 1;  // highest response version understood
  Put32(blob + 8, uint32_t(timestamp));
  Put32(blob + 12, uint32_t(timestamp >> 32));
  std::memcpy(blob + 16, clientChallenge, 8);
  if (targetInfoLength > 0) std::memcpy(blob + 28, targetInfo, targetInfoLength);
  HmacMd5Context hmac(ntowfV2, 16);
  hmac.Update(serverChallenge, 8);
  hmac.Update(blob, blobLength);
  hmac.Final(out);
  return 16 + blobLength;
}
