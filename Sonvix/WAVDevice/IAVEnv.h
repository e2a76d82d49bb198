#pragma once
// The process's AV environment ("AVEnv"): the root through which the device and render
// managers reach the device manager, the audio engine and the screen-capture service,
// and from which the quality reporter reads the host description.
#include <cstdint>

#include "Sonvix/WAVDevice/IJwpMds.h"
#include "gantrel/framework/frameunknown.h"

// CDA3D81E-70EE-4A63-A6D7-87A09125B3FE
inline constexpr CLSID CLSID_AVEnv = {0xCDA3D81E, 0x70EE, 0x4A63, {0xA6, 0xD7, 0x87, 0xA0, 0x91, 0x25, 0xB3, 0xFE}};
// 2F755A3F-FC3B-4004-97E3-A2ED563F46CB
inline constexpr IID IID_IAVEnv = {0x2F755A3F, 0xFC3B, 0x4004, {0x97, 0xE3, 0xA2, 0xED, 0x56, 0x3F, 0x46, 0xCB}};
// 8400C289-6A95-4CF5-94AE-415DE324AEB6
inline constexpr IID IID_IMonitor = {0x8400C289, 0x6A95, 0x4CF5, {0x94, 0xAE, 0x41, 0x5D, 0xE3, 0x24, 0xAE, 0xB6}};

// NUL-terminated texts describing the machine; a value longer than its field is cut.
struct HardwareInfo {
  char cpuInfo[64];
  char memInfo[16];
  char gpuInfo[128];
  char vendor[64];
  char osType[16];
  char osVer[64];
  char model[64];
};

class IAVEnv : public IUnknown {
 public:
  // Attaches the reporter's monitor and hands it the sinks added so far; null detaches.
  virtual HRESULT RegisterListener(IJwpMds* provider) = 0;
  // False for a null pointer; the machine is probed once per process.
  virtual bool GetHardwareInfo(HardwareInfo* info) = 0;
  virtual void SetForbidRender(bool forbid) = 0;
  // IID_IVideoFrameParser makes a new frame parser holding one reference for the caller.
  virtual bool CreateObject(REFIID iid, void** out) = 0;

 protected:
  ~IAVEnv() = default;
};
