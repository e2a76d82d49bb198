#pragma once
// The mark-tool palette: the one floating window, for the whole process, in which the
// member picks what a drag on a board does (tool and variant) and with which width,
// line style, fill mode, colours and font. It draws nothing: the page views read its
// settings when they start an object, and install the two callbacks it runs (a picture
// stored, a tool changed); the whiteboard controller installs the close toggle. Its
// window floats over the meeting window (level 25, a child window above it), never keeps
// the keyboard, and sits at the board area's top-left corner (resetOriginRect).
// Pictures chosen are copied into "<whiteboard>/{uuid}/"; a copy that fails leaves no
// folder behind. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSFontPanel.h"
#include "platform/appkit/NSOpenPanel.h"
#include "platform/appkit/NSPopover.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/services/WhiteboardServices.h"

class KQPenPopVC;
class KQLineTypePopVC;
class KQRectTypePopVC;
class KQLineStylePopVC;
class KQColorPopVC;
class NSNotification;

class KQMarkToolWhiteBoardCtrl final : public KQWindowController,
                                       public IMarkToolWhiteBoardCtrl,
                                       public NSFontPanelValidation {
 public:
  enum Tag : long {
    kClose = 1000, kSelect, kHand, kEraser, kPen, kLine, kShape, kText, kPicture, kLineSettings, kColors, kFont,
    kRotateLeft, kRotateRight
  };
  static constexpr double kWidth = 80, kHeight = 292;
  // Left of the board area in the normal layout.
  static constexpr double kNormalInset = 8;

  static std::shared_ptr<KQMarkToolWhiteBoardCtrl> shareInstance();
  // Whether the instance was made (the meeting window asks without making it).
  static bool exists();
  ~KQMarkToolWhiteBoardCtrl() override;

  // The window's states: shown and wanted, closed and not wanted, hidden but wanted.
  void showWindow() override;
  void showWindow(const Id&) override { showWindow(); }
  void closeWindow() override;
  void hiddenWindow() override;
  void resetOriginRect() override;
  bool bShowMarkTool() override { return m_showMarkTool; }
  bool isWindowVisible() override;
  void languageChanged() override;

  int64_t objectType() override { return m_objectType; }
  void setObjectType(int64_t type) override { m_objectType = type; }
  int64_t lineWidth() override { return m_lineWidth; }
  int64_t lineStyle() override { return m_lineStyle; }
  int64_t fillMode() override { return m_fillMode; }
  NSColorRef strokeColor() override { return m_strokeColor; }
  NSColorRef fillColor() override { return m_fillColor; }
  NSColorRef textColor() override { return m_textColor; }
  NSFontRef font() override { return m_font; }
  void setAddPictureObjectBlock(AddPictureObjectBlock block) override { addPictureObjectBlock = std::move(block); }
  void setResetWBGraphicsBlock(std::function<void()> block) override { resetWBGraphicsBlock = std::move(block); }
  void setMarkToolWindowBlock(std::function<void()> block) override { markToolWindowBlock = std::move(block); }
  bool runResetWBGraphicsBlock() override;

  int64_t currentTag() const { return m_currentTag; }
  int64_t penType() const { return m_penType; }
  int64_t lineType() const { return m_lineType; }
  int64_t rectType() const { return m_rectType; }
  const std::string& pictureName() const { return m_pictureName; }
  // The normal image name of a tool button ("" for an unknown tag or variant).
  std::string imageViewTag(long tag) const;
  void setPenType(int64_t type);
  void setLineType(int64_t type);
  void setRectType(int64_t type);

  // "01234567,89ab,cdef,01,23,45,67,89,ab,cd,ef" of a UUID text; nothing below five parts.
  static std::optional<std::string> formatMacosUUidString(const std::string& uuid);

  // The picture, font and colour steps.
  void openDocument();
  void openFont();
  void changeFont(const Id& sender);
  void changeColor(const NSNotification& note);
  unsigned long validModesForFontPanel(NSFontPanel&) override;
  void windowDidBecomeKey();

  // A tool button's press (the actions of the table, by tag).
  void pressButton(long tag);
  bool performAction(const std::string& action, const Id& sender) override;
  // Builds the window first when it is not yet.
  std::shared_ptr<NSButton> button(long tag);
  // The image the button shows now ("" for none).
  std::string buttonImageName(long tag);

  std::shared_ptr<NSPopover> penPopover, linetypePopover, rectTypePopover, lineStylePopover, colorPopover;
  std::shared_ptr<KQPenPopVC> penPopVC;
  std::shared_ptr<KQLineTypePopVC> linetypePopVC;
  std::shared_ptr<KQRectTypePopVC> rectTypePopVC;
  std::shared_ptr<KQLineStylePopVC> lineStylePopVC;
  std::shared_ptr<KQColorPopVC> colorPopVC;
  std::shared_ptr<NSOpenPanel> Panel_SelectPic;
  AddPictureObjectBlock addPictureObjectBlock;
  std::function<void()> resetWBGraphicsBlock, markToolWindowBlock;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  // Only shareInstance makes one.
  KQMarkToolWhiteBoardCtrl() = default;
  void Create();
  void ChooseSingleTool(long tag, int64_t code);
  void ChooseGroupTool(long tag);
  void ShowPopover(std::shared_ptr<NSPopover>& popover, const std::shared_ptr<NSViewController>& content, long tag);
  void Highlight(long tag);
  void SetButtonImage(long tag, const std::string& name);
  void SetGroupVariant(long tag, int64_t variant);
  void PictureChosen(const std::string& path);
  void RunReset();
  std::string ToolTipKey(long tag) const;
  void MakePopovers();

  bool m_showMarkTool = true;
  int64_t m_currentTag = kPen, m_penType = 3, m_lineType = 1, m_rectType = 5;
  int64_t m_objectType = 3, m_lineWidth = 2, m_lineStyle = 0, m_fillMode = 0;
  NSColorRef m_strokeColor, m_fillColor, m_textColor;
  NSFontRef m_font;
  std::string m_pictureName;
  std::map<long, std::weak_ptr<NSButton>> m_buttons;
  std::map<long, std::string> m_shownImages;
  std::shared_ptr<NSWindowDelegate> m_windowDelegate;
};
