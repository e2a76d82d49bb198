#pragma once
// The payload keys of the session ciphers. Both ends of a session must hold the same
// values, so the defaults are the values every installation is built with; the setting
// "SessionSecurityKeys" of the configuration centre, read when a session manager
// starts, may replace them (for instance a deployment whose servers agree on other
// keys). Its text is the Xor key word and the block key in hex, with a comma between:
// "5d31e9b6,9d04c6e8f13b7a52e0c98d4f61b27a35" are the defaults.
//
// These keys are the same on every installation and the modes carry no integrity
// check: they obscure, they do not protect.
//
// Any thread may read the current keys without a lock. A change publishes a new
// immutable key set; packets enciphered before the change keep the old one, so set
// the keys at start-up, before sessions run.
#include <cstdint>

#include "gantrel/sessionmanager/Aes128.h"
#include "gantrel/sessionmanager/Sm4.h"

inline constexpr uint32_t kDefaultSessionXorKey = 0x5d31e9b6;
inline constexpr uint8_t kDefaultSessionBlockKey[16] = {0x9d, 0x04, 0xc6, 0xe8, 0xf1, 0x3b, 0x7a, 0x52,
                                                       0xe0, 0xc9, 0x8d, 0x4f, 0x61, 0xb2, 0x7a, 0x35};

struct SessionSecurityKeys {
  uint32_t xorKey;
  uint8_t blockKey[16];
  sessionsecurity::Aes128Key aes;  // expanded from blockKey
  sessionsecurity::Sm4Key sm4;     // derived from blockKey
};

// The keys in force.
const SessionSecurityKeys& CurrentSessionSecurityKeys();

// Replaces both keys; the expanded AES key and the SM4 round keys are derived here.
void SetSessionSecurityKeys(uint32_t xorKey, const uint8_t blockKey[16]);

// Back to the built-in defaults.
void ResetSessionSecurityKeys();

inline constexpr const char* kSessionSecurityKeysSetting = "SessionSecurityKeys";

// Reads the setting's text (8 hex digits, a comma, 32 hex digits; surrounding blanks
// allowed); false when it is not of that form.
bool ParseSessionSecurityKeys(const char* text, uint32_t* xorKey, uint8_t blockKey[16]);
