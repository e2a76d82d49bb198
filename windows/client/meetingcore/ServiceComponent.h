#pragma once
// The further service component a main meeting creates on first request and, at the
// meeting's end, stops (uninitialise, then stop) and releases. What it serves lies
// outside the client.
#include "gantrel/framework/frameunknown.h"

namespace meetingcore {

// {B1798E81-CA00-462C-A9EB-20A06CD3D414}
inline constexpr CLSID CLSID_ServiceComponent = {
    0xB1798E81, 0xCA00, 0x462C, {0xA9, 0xEB, 0x20, 0xA0, 0x6C, 0xD3, 0xD4, 0x14}};
// {9A3398DD-3ED3-4290-9285-4E073A7998DB}
inline constexpr IID IID_IServiceComponent = {
    0x9A3398DD, 0x3ED3, 0x4290, {0x92, 0x85, 0x4E, 0x07, 0x3A, 0x79, 0x98, 0xDB}};

class IServiceComponent : public IUnknown {
 public:
  virtual void UnInit() = 0;
  virtual void Stop() = 0;

 protected:
  ~IServiceComponent() = default;
};

}  // namespace meetingcore
