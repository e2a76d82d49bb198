#pragma once
// The whiteboard's graphics service ("MultiWBGraphicsHelper"), bound to one whiteboard.
// The whiteboard core completes the interface; the operation here keeps its place among
// its others. Results are HRESULT-style codes.
//
// Threads: main thread.
#include "gantrel/framework/frameunknown.h"

class IWMultiWhiteBoard;

// 1A4C2E6F-8B3D-4F51-A2C7-9D0E3F5B6A18
inline constexpr CLSID CLSID_MultiWBGraphicsHelper = {
    0x1A4C2E6F, 0x8B3D, 0x4F51, {0xA2, 0xC7, 0x9D, 0x0E, 0x3F, 0x5B, 0x6A, 0x18}};
// 2B5D3F70-9C4E-4062-B3D8-AE1F406C7B29
inline constexpr IID IID_IMultiWBGraphicsHelper = {
    0x2B5D3F70, 0x9C4E, 0x4062, {0xB3, 0xD8, 0xAE, 0x1F, 0x40, 0x6C, 0x7B, 0x29}};

class IMultiWBGraphicsHelper : public IUnknown {
 public:
  virtual HRESULT Initialize(IWMultiWhiteBoard* whiteBoard) = 0;

 protected:
  ~IMultiWBGraphicsHelper() = default;
};
