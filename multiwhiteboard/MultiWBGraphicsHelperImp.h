/*
 * Declares a component with two bases: CFrameUnknown, which receives the outer object and the
 * factory, and the helper interface, whose methods are overridden here. CreateInstance makes the
 * object, and NonDelegatingQueryInterface gives access to the helper interface. Initialize
 * supplies the whiteboard, but the allocating, modifying and default methods do not read it and so
 * do not depend on that call.
 */
#pragma once
// The "MultiWBGraphicsHelper" component: the graphics-object functions behind
// IMultiWBGraphicsHelper. It keeps the whiteboard it was given and nothing else.
//
// Threads: any.
#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/IMultiWBGraphicsHelper.h"

class IComponentFactory;

namespace multiwhiteboard {

class IMultiWBGraphicsHelperImp final : public FRAMEWORKSDK::CFrameUnknown, public IMultiWBGraphicsHelper {
 public:
  IMultiWBGraphicsHelperImp(IUnknown* outer, IComponentFactory* factory);
  ~IMultiWBGraphicsHelperImp() override;

  // Nothing without a result pointer; E_FAIL without the framework.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Initialize(IWMultiWhiteBoard* whiteBoard) override;
  HRESULT Destroy() override;
  // The helper keeps no pointer to an object it hands out. The caller answers for it until it goes
  // to FreeWBGraphincsObj or to a method that takes ownership, as the whiteboard's AddObject does.
  WBGraphicsObj* AllocEmptyWBGraphicsObj(uint32_t type) override;
  WBGraphicsObj* AllocWBGraphicsObj(const WBGraphicsObj* source) override;
  HRESULT FreeWBGraphincsObj(WBGraphicsObj** object) override;
  WBGraphicsObj* ModifyPointAttributes(WBGraphicsObj** object, const std::vector<WBPoint>* points,
                                       const uint32_t* width, const uint32_t* colour) override;
  WBGraphicsObj* ModifyLineAttributes(WBGraphicsObj** object, const int32_t* style) override;
  WBGraphicsObj* ModifyPlaneAttributes(WBGraphicsObj** object, const int32_t* fillMode, const uint32_t* brushColour,
                                       const int32_t* brushStyle) override;
  WBGraphicsObj* ModifyTextAttributes(WBGraphicsObj** object, const char* text, const uint32_t* textColour,
                                      const WBLogFont* font) override;
  WBGraphicsObj* ModifyPictureAttributes(WBGraphicsObj** object, const char* fileName, const uint32_t* position,
                                         const uint32_t* length) override;
  int32_t GetDefaultLineStyle() override;
  int32_t GetDefaultLineWidth() override;
  HRESULT GetDefaultLineColor(uint32_t* out) override;
  int32_t GetDefaultFillMode() override;
  int32_t GetDefaultFillStyle() override;
  HRESULT GetDefaultFillColor(uint32_t* out) override;
  HRESULT GetDefaultTextColor(uint32_t* out) override;
  HRESULT GetDefaultFont(WBLogFont* out) override;

 private:
  // Replaced by a later successful Initialize and released in the destructor, not in Destroy; null
  // until the first success.
  IWMultiWhiteBoard* m_whiteBoard = nullptr;  // a reference held
};

}  // namespace multiwhiteboard
