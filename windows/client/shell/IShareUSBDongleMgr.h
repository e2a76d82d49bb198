#pragma once
// The terminal's manager of USB share dongles as the shell and the UI modules call it,
// and the callback through which it tells of dongle events. Slot order is the
// declaration order.
#include <cstdint>

class IComponentFactory;
namespace meetingcore {
class IMeetingApplication;
}

// Dongle events as OnEvent tells them.
inline constexpr uint32_t kDongleEventPairRequest = 4097;  // 0x1001: a dongle asks to pair
inline constexpr uint32_t kDongleEventArrived = 4101;      // 0x1005: number, kind
inline constexpr uint32_t kDongleEventLeft = 4102;         // 0x1006: number (0 unknown), kind
inline constexpr uint32_t kDongleEventApDown = 65552;      // 0x10010: no access point to pair with

class IShareUSBDongleNotify {
 public:
  virtual ~IShareUSBDongleNotify() = default;
  // On the device manager's thread.
  virtual void OnEvent(uint32_t event, uint32_t number, uint32_t kind) {
    (void)event;
    (void)number;
    (void)kind;
  }
  // Never called.
  virtual void OnReserved(uint32_t, uint32_t) {}
};

class IShareUSBDongleMgr {
 public:
  virtual ~IShareUSBDongleMgr() = default;
  // True when the AV environment answers the dongle device manager.
  virtual bool Init(IComponentFactory* factory) = 0;
  // True when the meeting's audio device was found and handed on.
  virtual bool InitAudio(meetingcore::IMeetingApplication* meeting) = 0;
  // Null unregisters; once it returns, no event reaches the notify given before.
  virtual void SetNotify(IShareUSBDongleNotify* notify) = 0;
  // False without a device manager, else true once the pairing has started.
  virtual bool MakePair(int32_t channel, const char* ssid, const char* password, const char* address) = 0;
  // The render id, or 0 (already rendering, or no device manager).
  virtual uint32_t AddLocalRender(int32_t number, void* window, int32_t option) = 0;
  virtual bool RemoveLocalRender(int32_t number) = 0;
  virtual bool HasLocalRender(int32_t number) = 0;
  virtual bool StartScreenShare(int32_t value) = 0;
  virtual bool StopScreenShare(int32_t value) = 0;
};
