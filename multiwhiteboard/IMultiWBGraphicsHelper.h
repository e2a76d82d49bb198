#pragma once
// The whiteboard's graphics service ("MultiWBGraphicsHelper"), bound to one whiteboard:
// the user interface allocates, copies, edits and frees graphics objects through it,
// and reads the defaults new objects start with. Slot order is the declaration order.
// Results are HRESULT-style codes.
//
// Threads: any; it keeps no state of its own.
#include <cstdint>
#include <vector>

#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/WBGraphicsObj.h"

class IWMultiWhiteBoard;

// 1A4C2E6F-8B3D-4F51-A2C7-9D0E3F5B6A18
inline constexpr CLSID CLSID_MultiWBGraphicsHelper = {
    0x1A4C2E6F, 0x8B3D, 0x4F51, {0xA2, 0xC7, 0x9D, 0x0E, 0x3F, 0x5B, 0x6A, 0x18}};
// 2B5D3F70-9C4E-4062-B3D8-AE1F406C7B29
inline constexpr IID IID_IMultiWBGraphicsHelper = {
    0x2B5D3F70, 0x9C4E, 0x4062, {0xB3, 0xD8, 0xAE, 0x1F, 0x40, 0x6C, 0x7B, 0x29}};

class IMultiWBGraphicsHelper : public IUnknown {
 public:
  using WBGraphicsObj = multiwhiteboard::WBGraphicsObj;

  // 1 for a null whiteboard.
  virtual HRESULT Initialize(IWMultiWhiteBoard* whiteBoard) = 0;
  virtual HRESULT Destroy() = 0;
  // Types 1 to 10; null for any other.
  virtual WBGraphicsObj* AllocEmptyWBGraphicsObj(uint32_t type) = 0;
  // A copy of every field, the id included; null for a null source.
  virtual WBGraphicsObj* AllocWBGraphicsObj(const WBGraphicsObj* source) = 0;
  // Deletes the object; the caller's pointer is left as it is.
  virtual HRESULT FreeWBGraphincsObj(WBGraphicsObj** object) = 0;
  // The Modify operations: null for a null handle; the object unchanged without an
  // attribute or when it is not of the class carrying them; else the given ones set.
  // A width is taken only from 2 to 8.
  virtual WBGraphicsObj* ModifyPointAttributes(WBGraphicsObj** object, const std::vector<multiwhiteboard::WBPoint>* points,
                                               const uint32_t* width, const uint32_t* colour) = 0;
  // Style 0 leaves the style.
  virtual WBGraphicsObj* ModifyLineAttributes(WBGraphicsObj** object, const int32_t* style) = 0;
  virtual WBGraphicsObj* ModifyPlaneAttributes(WBGraphicsObj** object, const int32_t* fillMode,
                                               const uint32_t* brushColour, const int32_t* brushStyle) = 0;
  virtual WBGraphicsObj* ModifyTextAttributes(WBGraphicsObj** object, const char* text, const uint32_t* textColour,
                                              const multiwhiteboard::WBLogFont* font) = 0;
  virtual WBGraphicsObj* ModifyPictureAttributes(WBGraphicsObj** object, const char* fileName,
                                                 const uint32_t* position, const uint32_t* length) = 0;
  virtual int32_t GetDefaultLineStyle() = 0;
  virtual int32_t GetDefaultLineWidth() = 0;
  // The getters with an out pointer write nothing for a null one and answer 0.
  virtual HRESULT GetDefaultLineColor(uint32_t* out) = 0;
  virtual int32_t GetDefaultFillMode() = 0;
  virtual int32_t GetDefaultFillStyle() = 0;
  virtual HRESULT GetDefaultFillColor(uint32_t* out) = 0;
  virtual HRESULT GetDefaultTextColor(uint32_t* out) = 0;
  virtual HRESULT GetDefaultFont(multiwhiteboard::WBLogFont* out) = 0;

 protected:
  ~IMultiWBGraphicsHelper() = default;
};
