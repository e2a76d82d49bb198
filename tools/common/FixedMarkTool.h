#pragma once
// The mark tool's choices as plain fields, for programs without the mark-tool window (the
// gallery, the benchmarks): a red pencil unless they set another kind or width.
#include <cstdint>
#include <functional>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "ui/meeting/services/WhiteboardServices.h"

namespace tools {

class FixedMarkTool final : public IMarkToolWhiteBoardCtrl {
 public:
  void hiddenWindow() override {}
  void resetOriginRect() override {}
  bool bShowMarkTool() override { return shown; }
  void closeWindow() override {}
  int64_t objectType() override { return type; }
  int64_t lineWidth() override { return width; }
  int64_t lineStyle() override { return 0; }
  int64_t fillMode() override { return 0; }
  NSColorRef strokeColor() override { return NSColor::colorWithRGBA(1, 0, 0, 1); }
  NSColorRef fillColor() override { return NSColor::colorWithRGBA(0, 0, 1, 1); }
  NSColorRef textColor() override { return NSColor::blackColor(); }
  NSFontRef font() override { return NSFont::systemFontOfSize(18); }
  void setAddPictureObjectBlock(AddPictureObjectBlock) override {}
  void setResetWBGraphicsBlock(std::function<void()>) override {}

  bool shown = true;
  int64_t type = 3;
  int64_t width = 3;
};

}  // namespace tools
