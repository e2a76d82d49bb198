/*
 * Creates, copies, frees and edits whiteboard graphics objects and hands out drawing defaults,
 * mostly by forwarding to free functions of the same namespace. Each Modify method runs Check
 * first, narrows the object with dynamic_cast and then writes the attributes whose pointers are
 * given, so a null pointer means "leave this one as it is". The object is edited in place and its
 * pointer comes back even when nothing changed, so the result does not tell whether an edit took
 * place. The whiteboard reference is taken in Initialize and released in the destructor; the other
 * methods do not use it.
 */
#include "multiwhiteboard/MultiWBGraphicsHelperImp.h"

#include <new>

#include "gantrel/framework/framecreate.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

// Steps 1 and 2 of every Modify: the handle and at least one attribute. Null when the
// operation goes no further; `proceed` tells whether the object's class is to be tried.
WBGraphicsObj* Check(const char* name, WBGraphicsObj** object, bool anyAttribute, bool* proceed) {
  *proceed = false;
  // Without a handle there is no object to give back, so the caller gets null. The next refusal
  // differs: there the handle is usable and its object is returned untouched.
  if (object == nullptr) {
    WBLog("IMultiWBGraphicsHelperImp::%s Fail .\n", name);
    return nullptr;
  }
  // A call with no attribute is logged but still returns the object, so a caller that assigns the
  // result back to its own pointer does not lose it.
  if (!anyAttribute) {
    WBLog("IMultiWBGraphicsHelperImp::%s Fail2 .\n", name);
    return *object;
  }
  *proceed = *object != nullptr;
  // A handle that holds a null object is not logged: `proceed` stays false and the null goes back
  // to the caller.
  return *object;
}

}  // namespace

IMultiWBGraphicsHelperImp::IMultiWBGraphicsHelperImp(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("MultiWhiteBoard", outer, factory) {}

// Gives back the reference obtained by QueryInterface in Initialize; the pointer is still null if
// Initialize never succeeded.
IMultiWBGraphicsHelperImp::~IMultiWBGraphicsHelperImp() {
  if (m_whiteBoard != nullptr) m_whiteBoard->Release();
}

FRAMEWORKSDK::INonDelegatingUnknown* IMultiWBGraphicsHelperImp::CreateInstance(IUnknown* outer,
                                                                              IComponentFactory* factory,
                                                                              HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<IMultiWBGraphicsHelperImp>(outer, factory, hr, E_FAIL);
}

HRESULT IMultiWBGraphicsHelperImp::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  // The cast selects the interface's own base part. With two bases its address can differ from
  // that of the whole object, and a void pointer carries no type to correct that later.
  if (WBASELIB::IsEqualGuid(iid, IID_IMultiWBGraphicsHelper))
    return FrameGetInterface(static_cast<IMultiWBGraphicsHelper*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// May be called again. The new board is obtained before the old one is released, so a failed call
// leaves the previous board in place, and passing the same board twice does not drop its last
// reference in between.
HRESULT IMultiWBGraphicsHelperImp::Initialize(IWMultiWhiteBoard* whiteBoard) {
  if (whiteBoard == nullptr) {
    WBLog("IMultiWBGraphicsHelperImp::Initialize Fail.\n");
    return 1;
  }
  void* board = nullptr;
  // By the COM rules a successful QueryInterface adds a reference; that one becomes the reference
  // m_whiteBoard owns, so no further AddRef is needed.
  const HRESULT hr = whiteBoard->QueryInterface(IID_IWMultiWhiteBoard, &board);
  if (FAILED(hr) || board == nullptr) {
    WBLog("IMultiWBGraphicsHelperImp::Initialize Fail2.\n");
    // A query that reports success but yields a null pointer is turned into E_FAIL, so S_OK is
    // returned only with a board stored.
    return FAILED(hr) ? hr : E_FAIL;
  }
  if (m_whiteBoard != nullptr) m_whiteBoard->Release();
  m_whiteBoard = static_cast<IWMultiWhiteBoard*>(board);
  return S_OK;
}

// Logs only; the whiteboard stays held until the destructor runs.
HRESULT IMultiWBGraphicsHelperImp::Destroy() {
  WBLog("IMultiWBGraphicsHelperImp::Destroy .\n");
  return S_OK;
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::AllocEmptyWBGraphicsObj(uint32_t type) {
  WBLog("IMultiWBGraphicsHelperImp::AllocEmptyWBGraphicsObj .\n");
  return CreateWBGraphicsObj(type);
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::AllocWBGraphicsObj(const WBGraphicsObj* source) {
  WBLog("IMultiWBGraphicsHelperImp::AllocWBGraphicsObj .\n");
  if (source == nullptr) return nullptr;
  // Creating the copy from the source's own type tag gives CopyWBGraphicsObj a target made for the
  // same type as the source. If that type cannot be created, the result is null and nothing is
  // copied.
  WBGraphicsObj* copy = CreateWBGraphicsObj(source->m_obj_type);
  if (copy == nullptr) return nullptr;
  CopyWBGraphicsObj(copy, source);
  return copy;
}

HRESULT IMultiWBGraphicsHelperImp::FreeWBGraphincsObj(WBGraphicsObj** object) {
  WBLog("IMultiWBGraphicsHelperImp::FreeWBGraphincsObj .\n");
  if (object != nullptr) FreeWBGraphicsObj(*object);
  return S_OK;
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::ModifyPointAttributes(WBGraphicsObj** object,
                                                                const std::vector<WBPoint>* points,
                                                                const uint32_t* width, const uint32_t* colour) {
  bool proceed = false;
  WBGraphicsObj* obj = Check("ModifyPointAttributes", object, points || width || colour, &proceed);
  // An object of another class makes the cast null and comes back unchanged, without a log line.
  auto* point = proceed ? dynamic_cast<WBPointGraphics*>(obj) : nullptr;
  if (point == nullptr) return obj;
  // Replaces the whole list rather than appending, so an empty vector clears the points.
  if (points != nullptr) point->m_point = *points;
  // A width outside 2 to 8 is ignored, not clamped: 8 is stored, while 9 keeps the old width and
  // the points and colour of the same call still apply. The range also lets the value fit uint8_t
  // without loss.
  if (width != nullptr && *width >= 2 && *width <= 8) point->m_point_width = static_cast<uint8_t>(*width);
  if (colour != nullptr) point->m_point_color = *colour;
  return obj;
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::ModifyLineAttributes(WBGraphicsObj** object, const int32_t* style) {
  bool proceed = false;
  WBGraphicsObj* obj = Check("ModifyLineAttributes", object, style != nullptr, &proceed);
  auto* line = proceed ? dynamic_cast<WBLineGraphics*>(obj) : nullptr;
  // A style of 0 is treated as not given. Reading *style needs no null test here, because Check
  // leaves `proceed` false for a null style and `line` is then null.
  if (line != nullptr && *style != 0) line->m_line_style = *style;
  return obj;
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::ModifyPlaneAttributes(WBGraphicsObj** object, const int32_t* fillMode,
                                                                const uint32_t* brushColour,
                                                                const int32_t* brushStyle) {
  bool proceed = false;
  WBGraphicsObj* obj = Check("ModifyPlaneAttributes", object, fillMode || brushColour || brushStyle, &proceed);
  auto* plane = proceed ? dynamic_cast<WBPlaneGraphics*>(obj) : nullptr;
  if (plane == nullptr) return obj;
  // Fill mode, brush colour and brush style are stored as given, zero included, unlike the line
  // style and the point width.
  if (fillMode != nullptr) plane->m_fill_mode = *fillMode;
  if (brushColour != nullptr) plane->m_brush_color = *brushColour;
  if (brushStyle != nullptr) plane->m_brush_style = *brushStyle;
  return obj;
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::ModifyTextAttributes(WBGraphicsObj** object, const char* text,
                                                               const uint32_t* textColour, const WBLogFont* font) {
  bool proceed = false;
  WBGraphicsObj* obj = Check("ModifyTextAttributes", object, text || textColour || font, &proceed);
  auto* textObj = proceed ? dynamic_cast<WBTextGraphics*>(obj) : nullptr;
  if (textObj == nullptr) return obj;
  // Only a null text leaves the old one; an empty string is assigned like any other.
  if (text != nullptr) textObj->m_text = text;
  if (textColour != nullptr) textObj->m_text_color = *textColour;
  if (font != nullptr) textObj->m_text_font = *font;
  return obj;
}

WBGraphicsObj* IMultiWBGraphicsHelperImp::ModifyPictureAttributes(WBGraphicsObj** object, const char* fileName,
                                                                  const uint32_t* position, const uint32_t* length) {
  bool proceed = false;
  WBGraphicsObj* obj = Check("ModifyPictureAttributes", object, fileName || position || length, &proceed);
  auto* picture = proceed ? dynamic_cast<WBPictureGraphics*>(obj) : nullptr;
  if (picture == nullptr) return obj;
  if (fileName != nullptr) picture->m_file_name = fileName;
  // Position and length are set independently and not checked against each other, so a caller
  // whose two values belong together has to pass both.
  if (position != nullptr) picture->m_file_stream_pos = *position;
  if (length != nullptr) picture->m_file_stream_length = *length;
  return obj;
}

int32_t IMultiWBGraphicsHelperImp::GetDefaultLineStyle() {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultLineStyle .\n");
  // The namespace qualifier selects the free function. Without it the name would find this method
  // first and the call would recurse without end; the same holds for the getters below that share
  // a name with their free function.
  return multiwhiteboard::GetDefaultLineStyle();
}

int32_t IMultiWBGraphicsHelperImp::GetDefaultLineWidth() {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultLineWidth .\n");
  return multiwhiteboard::GetDefaultLineWidth();
}

HRESULT IMultiWBGraphicsHelperImp::GetDefaultLineColor(uint32_t* out) {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultLineColor .\n");
  // A null result pointer skips the read and still gives S_OK, so S_OK alone does not mean that a
  // colour was written.
  if (out != nullptr) multiwhiteboard::GetDefaultLineColor(out);
  return S_OK;
}

int32_t IMultiWBGraphicsHelperImp::GetDefaultFillMode() {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultFillMode .\n");
  return multiwhiteboard::GetDefaultFillMode();
}

int32_t IMultiWBGraphicsHelperImp::GetDefaultFillStyle() {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultFillStyle .\n");
  return multiwhiteboard::GetDefaultFillStyle();
}

HRESULT IMultiWBGraphicsHelperImp::GetDefaultFillColor(uint32_t* out) {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultFillColor .\n");
  // The default fill colour is the default brush colour, the counterpart of the brushColour that
  // ModifyPlaneAttributes sets.
  if (out != nullptr) multiwhiteboard::GetDefaultBrushColor(out);
  return S_OK;
}

HRESULT IMultiWBGraphicsHelperImp::GetDefaultTextColor(uint32_t* out) {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultTextColor .\n");
  if (out != nullptr) multiwhiteboard::GetDefaultTextColor(out);
  return S_OK;
}

HRESULT IMultiWBGraphicsHelperImp::GetDefaultFont(WBLogFont* out) {
  WBLog("IMultiWBGraphicsHelperImp::GetDefaultFont .\n");
  if (out != nullptr) multiwhiteboard::GetDefaultFont(out);
  return S_OK;
}

}  // namespace multiwhiteboard
