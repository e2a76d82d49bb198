#pragma once
// Payload security modes of a session: none (0), a fixed XOR word (1), AES-128-ECB (2)
// and SM4-ECB (3). Each mode has one process-wide instance, shared by every session
// and every thread: Encrypt and Decrypt keep their working state on the stack and read
// only the current keys (SessionSecurityKeys.h), so no lock is taken.
//
// Block modes lay a payload of L bytes out as one byte r = L mod 16 followed by
// ceil(L/16) cipher blocks, the last one zero-padded: 16 * ceil(L/16) + 1 bytes.
#include <cstdint>

enum : uint8_t {
  SESSION_SECURITY_NONE = 0,
  SESSION_SECURITY_XOR = 1,
  SESSION_SECURITY_AES_ECB = 2,
  SESSION_SECURITY_SM4_ECB = 3,
};

class ISessionSecurity {
 public:
  virtual uint8_t GetSecurityType() = 0;
  virtual bool Initialize() = 0;
  virtual void Uninitialize() = 0;
  // pbIn and pbOut must not overlap. On success *dwOutUsed is the count written.
  virtual bool Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut,
                       uint32_t dwOutLen, uint32_t* dwOutUsed) = 0;
  virtual bool Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut,
                       uint32_t dwOutLen, uint32_t* dwOutUsed) = 0;
  // Last, so that the operations above keep their places; ReleaseSessionSecurity
  // deletes through this interface.
  virtual ~ISessionSecurity() = default;
};

class CSessionSecurityNone : public ISessionSecurity {
 public:
  uint8_t GetSecurityType() override { return SESSION_SECURITY_NONE; }
  bool Initialize() override { return true; }
  void Uninitialize() override {}
  bool Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
  bool Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
};

class CSessionSecurityXor : public ISessionSecurity {
 public:
  uint8_t GetSecurityType() override { return SESSION_SECURITY_XOR; }
  bool Initialize() override { return true; }
  void Uninitialize() override {}
  bool Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
  bool Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
};

class CSessionSecurityAesEcb : public ISessionSecurity {
 public:
  uint8_t GetSecurityType() override { return SESSION_SECURITY_AES_ECB; }
  bool Initialize() override { return true; }
  void Uninitialize() override {}
  bool Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
  bool Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
};

class CSessionSecuritySM4 : public ISessionSecurity {
 public:
  uint8_t GetSecurityType() override { return SESSION_SECURITY_SM4_ECB; }
  bool Initialize() override { return true; }
  void Uninitialize() override {}
  bool Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
  bool Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut, uint32_t dwOutLen,
               uint32_t* dwOutUsed) override;
};

// The shared mode for the low byte of `type`, null for numbers above 3. Never delete it.
ISessionSecurity* GetSessionSecurity(uint32_t type);
// Deletes `security` unless it is null or one of the shared modes.
void ReleaseSessionSecurity(ISessionSecurity* security);
bool IsValidSecurityType(uint32_t type);
// The most type numbers a session request may offer.
uint32_t GetMaxSecurityTypeCount();
// Writes 0, 1, 2, 3 (at most `capacity` of them); answers how many were written.
uint32_t GetSupportedSecurityTypes(uint8_t* types, uint32_t capacity);

// Output size of a block-mode Encrypt of `inLen` bytes; 0 when it would not fit 32 bits.
uint32_t SessionBlockCipherTextLen(uint32_t inLen);
