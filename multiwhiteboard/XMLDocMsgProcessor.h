#pragma once
// Turns board changes into edits of the whiteboard document: each operation builds the
// element of its place, prints it compactly and hands it to the writer. Nothing is
// lost to the frame limit silently: a board too large for one insert goes as its
// `WBItem` with empty pages followed by its objects page by page, and any other edit
// that cannot fit is refused with a logged failure.
//
// Threads: the whiteboard's dispatcher thread only.
#include <cstdint>
#include <string>

#include "base/wtypes.h"
#include "multiwhiteboard/WBData.h"
#include "multiwhiteboard/XMLDocMsgWriter.h"

namespace multiwhiteboard {

// Slot order is the declaration order. Each answers true when every frame went out.
class IXMLDocMsgProcessor {
 public:
  virtual ~IXMLDocMsgProcessor() = default;
  virtual bool InsertWBSel(uint32_t sel) = 0;
  virtual bool CloseWBs(const uint32_t* ids, uint32_t count) = 0;
  virtual bool ModifyWBSel(uint32_t boardId) = 0;
  virtual bool DeleteWB(uint32_t boardId) = 0;
  virtual bool OnDocOpened(uint32_t boardId, const WB_DATA& data) = 0;
  virtual bool AddFile(uint32_t boardId, const GUID& guid, uint32_t checkCode, uint16_t appId, const char* link) = 0;
  virtual bool DelFile(uint32_t boardId, const GUID& guid) = 0;
  virtual bool AddObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) = 0;
  virtual bool DelObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) = 0;
  virtual bool ModifyObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) = 0;
  virtual bool SetTool(uint32_t boardId, int32_t zoom, int32_t page) = 0;
  virtual bool SetIndicator(uint32_t boardId, int32_t x, int32_t y) = 0;
  virtual bool SetScroll(uint32_t boardId, int32_t page, const WBPoint& point) = 0;
  virtual bool SetAction(uint32_t boardId, const char* text) = 0;
  virtual bool SetRotate(uint32_t boardId, int32_t angle) = 0;
  virtual bool SetBkColor(uint32_t boardId, int32_t index) = 0;
};

class XMLDocMsgProcessor final : public IXMLDocMsgProcessor {
 public:
  // The writer is borrowed and must outlive the processor.
  explicit XMLDocMsgProcessor(IXMLDocMsgWriter* writer) : m_writer(writer) {}

  bool InsertWBSel(uint32_t sel) override;
  bool CloseWBs(const uint32_t* ids, uint32_t count) override;
  bool ModifyWBSel(uint32_t boardId) override;
  bool DeleteWB(uint32_t boardId) override;
  bool OnDocOpened(uint32_t boardId, const WB_DATA& data) override;
  bool AddFile(uint32_t boardId, const GUID& guid, uint32_t checkCode, uint16_t appId, const char* link) override;
  bool DelFile(uint32_t boardId, const GUID& guid) override;
  bool AddObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) override;
  bool DelObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) override;
  bool ModifyObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) override;
  bool SetTool(uint32_t boardId, int32_t zoom, int32_t page) override;
  bool SetIndicator(uint32_t boardId, int32_t x, int32_t y) override;
  bool SetScroll(uint32_t boardId, int32_t page, const WBPoint& point) override;
  bool SetAction(uint32_t boardId, const char* text) override;
  bool SetRotate(uint32_t boardId, int32_t angle) override;
  bool SetBkColor(uint32_t boardId, int32_t index) override;

  // Whether an insert of this object under the page fits in one frame; the board asks
  // before it changes anything.
  static bool ObjectFits(uint32_t boardId, int32_t page, const WBGraphicsObj* obj);
  // The most `Obj` text one insert under this page carries.
  static size_t ObjectBudget(uint32_t boardId, int32_t page);

 private:
  // Inserts the board without its objects; a board too large even so goes as the pages
  // that fit, then its other pages under its Doc, in as many frames as they need.
  bool InsertBoardPages(uint32_t boardId, const WB_DATA& data);
  bool Modify(const std::string& path, const char* element, const char* a, int32_t av, const char* b = nullptr,
              int32_t bv = 0);

  IXMLDocMsgWriter* m_writer;  // borrowed
};

}  // namespace multiwhiteboard
