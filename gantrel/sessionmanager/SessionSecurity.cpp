/*
 * Turns session payloads into their wire form and back for four security modes, and hands out the
 * mode object for a type number. The None and Xor classes each use one helper for both directions,
 * while the AES and SM4 classes share a pair of block routines and supply their cipher through a
 * function pointer. Those routines check sizes and layout; the classes turn the result into a bool
 * and, for some failures, a log line. Keys are fetched at each call that needs them, so a change
 * takes effect with the next call.
 */
#include "gantrel/sessionmanager/SessionSecurity.h"

#include <cstring>

#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionSecurityKeys.h"

namespace {

// GetSessionSecurity gives out the addresses of these four objects and ReleaseSessionSecurity
// compares against them, so a mode added here needs an entry in both.
CSessionSecurityNone g_none;
CSessionSecurityXor g_xor;
CSessionSecurityAesEcb g_aes;
CSessionSecuritySM4 g_sm4;

constexpr uint32_t kBlock = 16;

// The log formats print pointers with %x, which takes an unsigned int, so a 64-bit pointer shows
// only its low 32 bits.
unsigned PtrLow(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Refuses a null pointer or an output shorter than the input before anything is written. inUsed
// may be null, outUsed may not.
bool CopyMode(const uint8_t* in, uint32_t inLen, uint32_t* inUsed, uint8_t* out, uint32_t outLen,
              uint32_t* outUsed) {
  if (in == nullptr || out == nullptr || outUsed == nullptr || outLen < inLen) return false;
  std::memcpy(out, in, inLen);
  if (inUsed) *inUsed = inLen;
  *outUsed = inLen;
  return true;
}

// XOR with the same word twice gives the first value back, so Encrypt and Decrypt both come here.
bool XorMode(const uint8_t* in, uint32_t inLen, uint32_t* inUsed, uint8_t* out, uint32_t outLen,
             uint32_t* outUsed) {
  if (in == nullptr || out == nullptr || outUsed == nullptr || outLen < inLen) return false;
  const uint32_t key = CurrentSessionSecurityKeys().xorKey;
  // The word is split most significant byte first, so the result does not depend on the machine's
  // byte order: 0x01020304 gives 1, 2, 3, 4.
  const uint8_t k[4] = {uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
  // Only whole groups of four bytes are changed. With inLen = 10, whole is 8, and bytes 8 and 9
  // are copied as they are.
  const uint32_t whole = inLen & ~3u;
  for (uint32_t i = 0; i < whole; ++i) out[i] = in[i] ^ k[i & 3];
  std::memcpy(out + whole, in + whole, inLen - whole);
  if (inUsed) *inUsed = inLen;
  *outUsed = inLen;
  return true;
}

// Tells the calling class why a block routine stopped, so that it can choose the log line.
// BlockEncrypt does not answer kMalformed.
enum class BlockResult { kOk, kNullPointer, kOutputTooSmall, kMalformed };

// Keeps the block routines independent of the cipher: each wrapper below picks its own key from
// the set. `blocks` counts 16-byte blocks, not bytes.
typedef void (*BlockFn)(const SessionSecurityKeys& keys, const uint8_t* in, uint8_t* out, size_t blocks);

void AesEnc(const SessionSecurityKeys& k, const uint8_t* in, uint8_t* out, size_t n) {
  sessionsecurity::Aes128EncryptBlocks(k.aes, in, out, n);
}
void AesDec(const SessionSecurityKeys& k, const uint8_t* in, uint8_t* out, size_t n) {
  sessionsecurity::Aes128DecryptBlocks(k.aes, in, out, n);
}
void Sm4Enc(const SessionSecurityKeys& k, const uint8_t* in, uint8_t* out, size_t n) {
  sessionsecurity::Sm4EncryptBlocks(k.sm4, in, out, n);
}
void Sm4Dec(const SessionSecurityKeys& k, const uint8_t* in, uint8_t* out, size_t n) {
  sessionsecurity::Sm4DecryptBlocks(k.sm4, in, out, n);
}

// r, then the whole blocks, then the last r bytes zero-padded to a block.
BlockResult BlockEncrypt(BlockFn encipher, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outLen,
                         uint32_t* outUsed) {
  if (in == nullptr || out == nullptr || outUsed == nullptr) return BlockResult::kNullPointer;
  const uint32_t r = inLen % kBlock;
  const uint32_t whole = inLen / kBlock;
  // Computed in 64 bits because padding and the length byte can carry the size past 32: inLen =
  // 0xFFFFFFFF needs 0x100000001 bytes and is refused. An inLen of 20 needs 16 * 2 + 1 = 33, an
  // empty input 1.
  const uint64_t need = uint64_t(kBlock) * (whole + (r > 0 ? 1 : 0)) + 1;
  // Reported before the capacity check so that the caller learns the size it needs.
  *outUsed = need > UINT32_MAX ? UINT32_MAX : uint32_t(need);
  if (need > UINT32_MAX || outLen < need) return BlockResult::kOutputTooSmall;
  // One reference serves both encipher calls. Fetching the keys again for the last block could mix
  // two key sets in one message if they change in between.
  const SessionSecurityKeys& keys = CurrentSessionSecurityKeys();
  out[0] = uint8_t(r);
  encipher(keys, in, out + 1, whole);
  if (r > 0) {
    // Enciphering the tail straight from `in` would read past its end. For inLen = 20, bytes 16 to
    // 19 are copied into `last`, and out[0] = 4 tells the receiver how many of its bytes count.
    uint8_t last[kBlock] = {};
    std::memcpy(last, in + size_t(whole) * kBlock, r);
    encipher(keys, last, out + 1 + size_t(whole) * kBlock, 1);
  }
  return BlockResult::kOk;
}

// A well-formed input is 1 + 16m bytes with r <= 15, and r > 0 only when m >= 1;
// anything else is refused before a byte is deciphered.
BlockResult BlockDecrypt(BlockFn decipher, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outLen,
                         uint32_t* outUsed) {
  if (in == nullptr || out == nullptr || outUsed == nullptr) return BlockResult::kNullPointer;
  // The output must hold every deciphered block, padding included, which is inLen - 1 bytes. The 1
  // is added on the left because inLen - 1 would wrap for an empty input.
  if (uint64_t(outLen) + 1 < inLen) return BlockResult::kOutputTooSmall;
  if (inLen == 0 || (inLen - 1) % kBlock != 0) return BlockResult::kMalformed;
  const uint32_t r = in[0];
  const uint32_t blocks = (inLen - 1) / kBlock;
  // With r > 0 and no block, the length computed below would be 0 - (16 - r) and wrap.
  if (r >= kBlock || (r > 0 && blocks == 0)) return BlockResult::kMalformed;
  // Whole blocks are written: 33 input bytes with r = 4 fill 32 bytes of out, and *outUsed becomes
  // 32 - 12 = 20. What lies beyond that is padding.
  decipher(CurrentSessionSecurityKeys(), in + 1, out, blocks);
  *outUsed = r == 0 ? inLen - 1 : inLen - 1 - (kBlock - r);
  return BlockResult::kOk;
}

}  // namespace

bool CSessionSecurityNone::Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut,
                                   uint32_t dwOutLen, uint32_t* dwOutUsed) {
  return CopyMode(pbIn, dwInLen, dwInUsed, pbOut, dwOutLen, dwOutUsed);
}

bool CSessionSecurityNone::Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut,
                                   uint32_t dwOutLen, uint32_t* dwOutUsed) {
  return CopyMode(pbIn, dwInLen, dwInUsed, pbOut, dwOutLen, dwOutUsed);
}

bool CSessionSecurityXor::Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut,
                                  uint32_t dwOutLen, uint32_t* dwOutUsed) {
  return XorMode(pbIn, dwInLen, dwInUsed, pbOut, dwOutLen, dwOutUsed);
}

bool CSessionSecurityXor::Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t* dwInUsed, uint8_t* pbOut,
                                  uint32_t dwOutLen, uint32_t* dwOutUsed) {
  return XorMode(pbIn, dwInLen, dwInUsed, pbOut, dwOutLen, dwOutUsed);
}

// The block modes leave the consumed-length parameter unwritten, so a caller cannot rely on it.
bool CSessionSecurityAesEcb::Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t*, uint8_t* pbOut,
                                     uint32_t dwOutLen, uint32_t* dwOutUsed) {
  switch (BlockEncrypt(AesEnc, pbIn, dwInLen, pbOut, dwOutLen, dwOutUsed)) {
    case BlockResult::kOk:
      return true;
    case BlockResult::kNullPointer:
      SESS_LOG_GANTREL(SESS_LOG_ERROR, "AES-ECB encrypt invalid pointer, pbIn = %x, pbOut = %x\n", PtrLow(pbIn),
                       PtrLow(pbOut));
      return false;
    // *dwOutUsed can be read here: BlockEncrypt has ruled out a null pointer and stored the needed
    // size before giving this answer.
    case BlockResult::kOutputTooSmall:
      SESS_LOG_GANTREL(SESS_LOG_WARN, "AES-ECB: dwOutLen = %u is less than dwOutUsed = %u.\n", dwOutLen,
                       *dwOutUsed);
      return false;
    case BlockResult::kMalformed:
      return false;
  }
  return false;
}

bool CSessionSecurityAesEcb::Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t*, uint8_t* pbOut,
                                     uint32_t dwOutLen, uint32_t* dwOutUsed) {
  switch (BlockDecrypt(AesDec, pbIn, dwInLen, pbOut, dwOutLen, dwOutUsed)) {
    case BlockResult::kOk:
      return true;
    case BlockResult::kNullPointer:
      SESS_LOG_GANTREL(SESS_LOG_ERROR, "AES-ECB decrypt invalid pointer, pbIn = %x, pbOut = %x.\n", PtrLow(pbIn),
                       PtrLow(pbOut));
      return false;
    // Unlike in Encrypt, *dwOutUsed has not been set on this path, so the line prints the caller's
    // two lengths.
    case BlockResult::kOutputTooSmall:
      SESS_LOG_GANTREL(SESS_LOG_ERROR, "AES-ECB: dwOutLen = %u is too little, dwInLen = %u.\n", dwOutLen, dwInLen);
      return false;
    case BlockResult::kMalformed:
      return false;
  }
  return false;
}

// Only null pointers are logged here. Too small an output shows as false, with the needed size in
// *dwOutUsed.
bool CSessionSecuritySM4::Encrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t*, uint8_t* pbOut,
                                  uint32_t dwOutLen, uint32_t* dwOutUsed) {
  const BlockResult result = BlockEncrypt(Sm4Enc, pbIn, dwInLen, pbOut, dwOutLen, dwOutUsed);
  if (result == BlockResult::kNullPointer) {
    SESS_LOG_GANTREL(SESS_LOG_ERROR, "SM4 encrypt invalid pointer, pbIn = %x, pbOut = %x\n", PtrLow(pbIn),
                     PtrLow(pbOut));
  }
  return result == BlockResult::kOk;
}

bool CSessionSecuritySM4::Decrypt(const uint8_t* pbIn, uint32_t dwInLen, uint32_t*, uint8_t* pbOut,
                                  uint32_t dwOutLen, uint32_t* dwOutUsed) {
  const BlockResult result = BlockDecrypt(Sm4Dec, pbIn, dwInLen, pbOut, dwOutLen, dwOutUsed);
  if (result == BlockResult::kNullPointer) {
    SESS_LOG_GANTREL(SESS_LOG_ERROR, "SM4 decrypt invalid pointer, pbIn = %x, pbOut = %x.\n", PtrLow(pbIn),
                     PtrLow(pbOut));
  }
  return result == BlockResult::kOk;
}

// Bits above the low byte are ignored, so 0x0102 selects AES-ECB.
ISessionSecurity* GetSessionSecurity(uint32_t type) {
  switch (type & 0xff) {
    case SESSION_SECURITY_NONE:
      return &g_none;
    case SESSION_SECURITY_XOR:
      return &g_xor;
    case SESSION_SECURITY_AES_ECB:
      return &g_aes;
    case SESSION_SECURITY_SM4_ECB:
      return &g_sm4;
    default:
      return nullptr;
  }
}

void ReleaseSessionSecurity(ISessionSecurity* security) {
  // The shared modes have static storage, and deleting one would be undefined behaviour.
  if (security == nullptr || security == &g_none || security == &g_xor || security == &g_aes ||
      security == &g_sm4) {
    return;
  }
  delete security;
}

// Uses the same mask as GetSessionSecurity, so it is true exactly for the numbers that function
// answers with an object.
bool IsValidSecurityType(uint32_t type) { return (type & 0xff) < 4; }

uint32_t GetMaxSecurityTypeCount() { return 5; }

uint32_t GetSupportedSecurityTypes(uint8_t* types, uint32_t capacity) {
  if (types == nullptr) return 0;
  static constexpr uint8_t kSupported[] = {SESSION_SECURITY_NONE, SESSION_SECURITY_XOR, SESSION_SECURITY_AES_ECB,
                                           SESSION_SECURITY_SM4_ECB};
  const uint32_t count = capacity < 4 ? capacity : 4;
  std::memcpy(types, kSupported, count);
  return count;
}

// Must give the same size as `need` in BlockEncrypt, since senders check limits with it
// beforehand: 16 gives 17, 17 gives 33. A real size is at least 1, which leaves 0 free to report
// overflow.
uint32_t SessionBlockCipherTextLen(uint32_t inLen) {
  const uint64_t need = uint64_t(kBlock) * ((uint64_t(inLen) + kBlock - 1) / kBlock) + 1;
  return need > UINT32_MAX ? 0 : uint32_t(need);
}
