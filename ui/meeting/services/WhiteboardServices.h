#pragma once
// What the meeting window and its panels use of the whiteboard and document windows: the
// meeting documents list of the member panel and the mark-tool window. The whiteboard's
// own subsystem implements them; the meeting window reaches them through MeetingServices.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"

class FileListItemObj;
class NSView;

// Posted by a documents list when a room file joined its tree; the sender is the file's
// FileListItemObj. A converted document whose save came first opens then.
inline constexpr const char* kDocumentAddedNotification = "kqDocumentAddedNotification";

// KQDocumentsViewCtrl: the member panel's documentsVC.
class IDocumentsViewCtrl {
 public:
  virtual ~IDocumentsViewCtrl() = default;
  virtual std::shared_ptr<NSView> view() = 0;
  // Rebuilds the document tree and shows it with its first level expanded.
  virtual void reloadFileList() = 0;
  virtual void languageChanged() = 0;
  virtual void addDocument(const std::shared_ptr<FileListItemObj>& item, bool isDir) = 0;
  virtual void deleteDocument(const std::string& guid, bool isDir) = 0;
  virtual void renameRep(const std::string& guid, const std::string& displayName) = 0;
  // The room file of the GUID text in the tree, or nil.
  virtual std::shared_ptr<FileListItemObj> findListItemWithGuid(const std::string& /*guid*/) { return nullptr; }
  virtual void closeDocumentsMenu() = 0;
  // Opens the document chosen in the list (the share window's online Start).
  virtual void openDocument() = 0;
};

// KQMarkToolWhiteBoardCtrl: the mark-tool window, one for the process (shareInstance).
class IMarkToolWhiteBoardCtrl {
 public:
  virtual ~IMarkToolWhiteBoardCtrl() = default;
  // Hides the window with its colour and font panels.
  virtual void hiddenWindow() = 0;
  // Back to the edge of the whiteboard area, aware of full screen and the full area.
  virtual void resetOriginRect() = 0;
  // YES while the member wants the window: set by showWindow, cleared by closeWindow,
  // kept by hiddenWindow (YES before it was ever shown).
  virtual bool bShowMarkTool() = 0;
  // Closes the window with its colour and font panels.
  virtual void closeWindow() = 0;

  // The drawing attributes the user picked: the tool code (1-10 graphics types, 14
  // eraser, 15 select, 16/17 rotate), width, line style, fill mode, colours and font.
  virtual int64_t objectType() = 0;
  virtual int64_t lineWidth() = 0;
  virtual int64_t lineStyle() = 0;
  virtual int64_t fillMode() = 0;
  virtual NSColorRef strokeColor() = 0;
  virtual NSColorRef fillColor() = 0;
  virtual NSColorRef textColor() = 0;
  virtual NSFontRef font() = 0;
  // Run after the user picked a picture: the path of its copy in the whiteboard folder
  // and a GUID text.
  using AddPictureObjectBlock = std::function<void(const std::string& path, const std::string& guid)>;
  virtual void setAddPictureObjectBlock(AddPictureObjectBlock block) = 0;
  // Run whenever the user picks a tool.
  virtual void setResetWBGraphicsBlock(std::function<void()> block) = 0;

  // What the whiteboard controller shows, hides and re-texts: the window itself (apart
  // from bShowMarkTool, the user's wish to see it), the tool chosen in it, the toggle it
  // calls back, and the tool block the user's pick runs (NO when none is set).
  virtual bool isWindowVisible() { return false; }
  virtual void showWindow() {}
  virtual void setObjectType(int64_t /*type*/) {}
  virtual void languageChanged() {}
  virtual void setMarkToolWindowBlock(std::function<void()> /*block*/) {}
  virtual bool runResetWBGraphicsBlock() { return false; }
};
