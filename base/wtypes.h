#pragma once
// Identifiers and result codes shared by every component and interface.
#include <cstdint>
#include <cstring>

typedef int32_t HRESULT;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

namespace WBASELIB {
// Equal when all 16 bytes are equal.
inline bool IsEqualGuid(const GUID& a, const GUID& b) { return a == b; }
}  // namespace WBASELIB

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
// A send queue or window is full; retry after the ready-to-send notice.
constexpr HRESULT E_PENDING = HRESULT(0x8000000Au);
// A write without a socket (0), as during a reconnect.
constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// The wait code that WSemaphore::Wait answers on a time-out.
constexpr int WAIT_TIMEOUT_CODE = 258;
