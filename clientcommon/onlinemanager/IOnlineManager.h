#pragma once
// The "OnlineManager" component: presence and the meeting tunnels over the access
// connection. Slot order is the declaration order.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace onlinemanager {

// 4022BD11-A92F-4F6D-9031-EEB92E998806
inline constexpr CLSID CLSID_OnlineManager = {
    0x4022BD11, 0xA92F, 0x4F6D, {0x90, 0x31, 0xEE, 0xB9, 0x2E, 0x99, 0x88, 0x06}};
// 36E271A8-9587-4184-A36E-4816B33820AA
inline constexpr IID IID_IOnlineManager = {
    0x36E271A8, 0x9587, 0x4184, {0xA3, 0x6E, 0x48, 0x16, 0xB3, 0x38, 0x20, 0xAA}};

class IPaasOnline;
class IMeetingTunnel;

class IOnlineManager : public IUnknown {
 public:
  // webRequest: the process's "WebRequest" component.
  virtual int32_t Initialize(IUnknown* webRequest) = 0;
  // None of the three adds a reference: what they hand out lives until Destroy.
  virtual int32_t GetJwpConnectionForAVMP(IUnknown** out) = 0;
  virtual int32_t GetPaasOnline(IPaasOnline** out) = 0;
  virtual int32_t GetMeetingTunnel(int32_t type, IMeetingTunnel** out) = 0;
  virtual int32_t Destroy() = 0;

 protected:
  ~IOnlineManager() = default;
};

}  // namespace onlinemanager
