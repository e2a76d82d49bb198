#pragma once
// The address configuration's two views: this machine's IPv4 addresses (found and
// configured) rendered as one ";"-separated text.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// BD2ADAB4-34E7-4EBB-B4EA-5AD2CF4129AA
inline constexpr IID IID_IIPConfig = {0xBD2ADAB4, 0x34E7, 0x4EBB, {0xB4, 0xEA, 0x5A, 0xD2, 0xCF, 0x41, 0x29, 0xAA}};
// 09399B94-A7E9-4659-AA64-40BB81CDA637
inline constexpr IID IID_IAddrConfig = {0x09399B94, 0xA7E9, 0x4659, {0xAA, 0x64, 0x40, 0xBB, 0x81, 0xCD, 0xA6, 0x37}};

// Mode argument of the setters.
enum AddrConfigMode : uint32_t {
  ADDRCONFIG_ADD = 1,
  ADDRCONFIG_REMOVE = 2,
  ADDRCONFIG_REPLACE = 3,
};

class IIPConfig : public IUnknown {
 public:
  // text: addresses separated by ";". An address is accepted when it is an IPv4 address
  // or contains a "."; E_INVALIDARG when none is, or for an unknown mode.
  virtual HRESULT SetIPList(const char* text, uint32_t mode) = 0;
  // Local then configured addresses, each followed by ";", without ports. Entries that do
  // not fit are left out; the text always fits with its terminating zero.
  virtual HRESULT GetIPListWithoutPort(char* buffer, uint32_t capacity) = 0;

 protected:
  ~IIPConfig() = default;
};

class IAddrConfig : public IUnknown {
 public:
  virtual HRESULT SetIPList(const char* text, uint32_t mode) = 0;
  virtual HRESULT GetIPListWithoutPort(char* buffer, uint32_t capacity) = 0;
  // Adds (or re-ports), removes, or replaces the list with one configured address.
  virtual HRESULT SetAddr(const char* address, uint32_t port, uint32_t mode) = 0;
  // As GetIPListWithoutPort, configured entries with a port written as "address:port".
  virtual HRESULT GetIPList(char* buffer, uint32_t capacity) = 0;

 protected:
  ~IAddrConfig() = default;
};
