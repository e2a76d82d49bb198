#pragma once
// A render manager: draws video into windows by render id. The video device answers it
// as the local preview of its camera; the "VideoRenderManager" and "VNCRenderManager"
// components draw remote video and shared screens. The video engine completes the
// interface; the operations here keep their order among its others.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

// 03663AB5-FBFA-43D8-B16A-0FDF52BB9BB7
inline constexpr CLSID CLSID_VideoRenderManager = {
    0x03663AB5, 0xFBFA, 0x43D8, {0xB1, 0x6A, 0x0F, 0xDF, 0x52, 0xBB, 0x9B, 0xB7}};
// 0BD30380-54BF-4C48-849B-DD410C63C9F1
inline constexpr IID IID_IVideoRenderManager = {
    0x0BD30380, 0x54BF, 0x4C48, {0x84, 0x9B, 0xDD, 0x41, 0x0C, 0x63, 0xC9, 0xF1}};

class IVideoRenderManager : public IUnknown {
 public:
  virtual HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) = 0;
  virtual HRESULT RemoveRender(uint32_t renderId) = 0;

 protected:
  ~IVideoRenderManager() = default;
};
