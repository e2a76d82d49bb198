#pragma once
// NTLM proxy authentication: the negotiate (type 1) and authenticate (type 3) messages,
// as Base64 text to follow "NTLM " in a Proxy-Authorization header. The authenticate
// message carries an NTLMv2 response and an empty LM response; the password never
// leaves in a form that can be cracked offline as easily as the LM or NTLMv1 forms.
// No state between calls: any thread, also concurrently.
#include <cstddef>
#include <cstdint>

class CNtlmAuth {
 public:
  virtual ~CNtlmAuth() = default;

  // Base64 characters written (no terminating zero); 0 when the message would exceed
  // 256 bytes or its text does not fit the output.
  int MakeType1Msg(const char* domain, int domainLength, const char* workstation, int workstationLength,
                   char* out, int outSize);
  // Base64 characters written (no terminating zero); 0 for a missing password, an
  // undecodable or malformed challenge or a name that cannot be converted; -1 when the
  // text does not fit the output.
  int MakeType3Msg(const char* user, int userLength, const char* password, int passwordLength,
                   const char* domain, int domainLength, const char* workstation, int workstationLength,
                   const char* challenge, int challengeLength, char* out, int outSize);

  // LM one-way function: 0, or 1 when the output is 15 bytes or less.
  int LmPasswordHash(const char* password, int length, uint8_t* out, int outSize);
  // NT one-way function (MD4 of the UTF-16LE password): 0, or -1 for an empty or
  // over-long password or an output below 16 bytes.
  int NtPasswordHash(const char* password, int length, uint8_t* out, int outSize);
  // NTLMv1 response: the challenge encrypted under the three 7-byte parts of a 21-byte hash.
  void ChallengeResponse(const uint8_t hash[21], const uint8_t challenge[8], uint8_t response[24]);
  // Spreads 56 key bits over 8 bytes, 7 bits each in the upper bits.
  void MakeDesKey(const uint8_t key[7], uint8_t desKey[8]);

  // NTOWFv2: HMAC-MD5 under the NT hash of upper-cased user name and domain (UTF-16LE).
  // 0, or -1 when the password or the user name cannot be converted.
  int NtowfV2(const char* password, int passwordLength, const char* user, int userLength,
              const uint8_t* domainUtf16, size_t domainBytes, uint8_t out[16]);
  // The NTLMv2 response: NTProofStr followed by the client blob (version, time stamp in
  // 100 ns since 1601, client challenge, the challenge's target information). Answers its
  // length, or 0 when it does not fit the output.
  size_t NtlmV2Response(const uint8_t ntowfV2[16], const uint8_t serverChallenge[8],
                        const uint8_t clientChallenge[8], uint64_t timestamp, const uint8_t* targetInfo,
                        size_t targetInfoLength, uint8_t* out, size_t outSize);

  // MakeType3Msg with the client challenge and time stamp given instead of drawn.
  int MakeType3MsgWith(const char* user, int userLength, const char* password, int passwordLength,
                       const char* domain, int domainLength, const char* workstation, int workstationLength,
                       const char* challenge, int challengeLength, const uint8_t clientChallenge[8],
                       uint64_t timestamp, char* out, int outSize);
};
