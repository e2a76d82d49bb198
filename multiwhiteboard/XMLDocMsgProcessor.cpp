/*
 * Each operation prints one XML element, or a run of them, and passes it to the writer with the
 * path of its place in the document. Whatever may exceed a frame is measured first on the same
 * text that is sent. Opening a board tries one insert, then falls back to pages without objects
 * followed by batches of objects, so a page is in the document before its objects arrive. Where an
 * operation sends several frames, one failed edit does not hold back the independent ones after
 * it, but the answer turns false.
 */
#include "multiwhiteboard/XMLDocMsgProcessor.h"

#include <vector>

#include "multiwhiteboard/WBXml.h"

#include <sstream>

#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBDocPath.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

constexpr uint8_t kInsertMode = 2;

// The size of this text is what the frame budgets are compared with, so measure and send the same
// print of an element.
std::string Text(const TiXmlElement& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

}  // namespace

// What remains of the frame limit after an insert at this page's path with no text. The path
// counts, so the budget must be taken for each page anew.
size_t XMLDocMsgProcessor::ObjectBudget(uint32_t boardId, int32_t page) {
  return kWBDocFrameLimit - WBInsertFrameSize(WBPagePath(boardId, page).size(), 0);
}

// Applies the same print and budget as OnDocOpened. False also for an object that has no XML form.
bool XMLDocMsgProcessor::ObjectFits(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) {
  auto e = WriteWBGraphicsObjXml(obj);
  return e != nullptr && Text(*e).size() <= ObjectBudget(boardId, page);
}

// For elements with one or two integer attributes; a null b leaves the second attribute out.
bool XMLDocMsgProcessor::Modify(const std::string& path, const char* element, const char* a, int32_t av, const char* b,
                                int32_t bv) {
  TiXmlElement e(element);
  e.SetAttribute(a, av);
  if (b != nullptr) e.SetAttribute(b, bv);
  return m_writer->ModifyNode(path, Text(e));
}

bool XMLDocMsgProcessor::InsertWBSel(uint32_t sel) {
  TiXmlElement e("WBSel");
  // The id is written signed: 0xFFFFFFFF goes out as -1. ModifyWBSel casts the same way, so both
  // write a board's id alike.
  e.SetAttribute("Sel", static_cast<int>(static_cast<int32_t>(sel)));
  return m_writer->InsertNode(kInsertMode, 1, "", "", Text(e));
}

// Resets the selection to 0 before the first delete, so the document does not go on selecting a
// board that is being removed. A null ids still resets it.
bool XMLDocMsgProcessor::CloseWBs(const uint32_t* ids, uint32_t count) {
  bool ok = Modify("WBSel", "WBSel", "Sel", 0);
  // The delete stands left of && so that it runs even after an earlier failure; the same order is
  // used wherever ok is gathered below.
  for (uint32_t i = 0; ids != nullptr && i < count; ++i) ok = m_writer->DeleteNode(WBItemPath(ids[i])) && ok;
  return ok;
}

bool XMLDocMsgProcessor::ModifyWBSel(uint32_t boardId) {
  return Modify("WBSel", "WBSel", "Sel", static_cast<int32_t>(boardId));
}

bool XMLDocMsgProcessor::DeleteWB(uint32_t boardId) { return m_writer->DeleteNode(WBItemPath(boardId)); }

// Pages stay in order throughout: the first ones travel inside the item, the others are appended
// under its Doc.
bool XMLDocMsgProcessor::InsertBoardPages(uint32_t boardId, const WB_DATA& data) {
  std::unique_ptr<TiXmlElement> item = BuildWBItemXml(boardId, data, false);
  const std::string whole = Text(*item);
  if (WBInsertFrameSize(0, whole.size()) <= kWBDocFrameLimit) return m_writer->InsertNode(kInsertMode, 0, "", "", whole);
  // Still too large (thousands of pages): the board with the pages that fit, then the
  // other pages under its Doc, as many to a frame as fit.
  TiXmlElement* doc = item->FirstChildElement("Doc");
  if (doc == nullptr) return false;
  std::vector<std::string> pages;
  // RemoveChild destroys the node, so its text is saved first. The loop ends when Doc has no Page
  // left.
  while (TiXmlElement* page = doc->FirstChildElement("Page")) {
    pages.push_back(Text(*page));
    doc->RemoveChild(page);
  }
  const size_t bare = Text(*item).size();
  const size_t itemBudget = kWBDocFrameLimit - WBInsertFrameSize(0, 0);
  size_t first = 0;
  // Stops at the first page that does not fit, so the rest is one unbroken tail. With bare 100, a
  // budget of 1000 and three pages of 400, used goes 500, 900, then 1300 would be too much: first
  // is 2.
  for (size_t used = bare; first < pages.size() && used + pages[first].size() <= itemBudget; ++first)
    used += pages[first].size();
  // The nodes are gone, so the chosen pages are parsed back from their text. InsertEndChild stores
  // a copy, which lets parsed die with each turn.
  for (size_t i = 0; i < first; ++i) {
    TiXmlDocument parsed;
    if (ParseWBXml(pages[i].c_str(), pages[i].size(), &parsed) && parsed.RootElement() != nullptr)
      doc->InsertEndChild(*parsed.RootElement());
  }
  const std::string head = Text(*item);
  // The later frames address this board's Doc, so nothing more is sent when the head fails.
  if (WBInsertFrameSize(0, head.size()) > kWBDocFrameLimit || !m_writer->InsertNode(kInsertMode, 0, "", "", head))
    return false;
  const std::string path = WBDocNodePath(boardId);
  // Smaller than itemBudget by what the path takes, as these inserts carry one.
  const size_t budget = kWBDocFrameLimit - WBInsertFrameSize(path.size(), 0);
  bool ok = true;
  std::string batch;
  for (size_t i = first; i < pages.size(); ++i) {
    // Refused before batching. A page that passes fits an empty batch, so the flush below never
    // sends an empty one.
    if (pages[i].size() > budget) {
      WBLog("XMLDocMsgProcessor::InsertBoardPages: page %zu does not fit in a frame.\n", i + 1);
      ok = false;
      continue;
    }
    // With a budget of 1000 and pages of 600, 300 and 200, the first two go out as 900 and the
    // third starts the next batch.
    if (batch.size() + pages[i].size() > budget) {
      ok = m_writer->InsertNode(kInsertMode, 0, path, "", batch) && ok;
      batch.clear();
    }
    batch += pages[i];
  }
  if (!batch.empty()) ok = m_writer->InsertNode(kInsertMode, 0, path, "", batch) && ok;
  return ok;
}

// A board without a name is refused and nothing is sent.
bool XMLDocMsgProcessor::OnDocOpened(uint32_t boardId, const WB_DATA& data) {
  if (data.m_name.empty()) return false;
  const std::string whole = Text(*BuildWBItemXml(boardId, data, true));
  // Only the first 512 bytes are logged, escaped.
  WBLog("XMLDocMsgProcessor::OnDocOpened:%s.\n", XmlMsgPacker::Escape(whole.substr(0, 512)).c_str());
  if (WBInsertFrameSize(0, whole.size()) <= kWBDocFrameLimit) return m_writer->InsertNode(kInsertMode, 0, "", "", whole);
  // Too large for one frame: the board with empty pages, then the objects page by page,
  // as many to a frame as fit.
  if (!InsertBoardPages(boardId, data)) return false;
  bool ok = true;
  for (const auto& page : data.m_page_vector) {
    if (page == nullptr) continue;
    const size_t budget = ObjectBudget(boardId, page->m_page_index);
    // One batch per page, because an insert has a single path; it is flushed at the page's end
    // even when nearly empty.
    std::string batch;
    for (const auto& obj : page->m_graphicsobj_list) {
      auto e = WriteWBGraphicsObjXml(obj.get());
      // An object with no XML form is passed over and does not make the answer false, unlike one
      // that is too large.
      if (e == nullptr) continue;
      const std::string text = Text(*e);
      if (text.size() > budget) {
        WBLog("XMLDocMsgProcessor::OnDocOpened: object %u of %zu bytes does not fit in a frame.\n", obj->m_id, text.size());
        ok = false;
        continue;
      }
      if (batch.size() + text.size() > budget) {
        ok = m_writer->InsertNode(kInsertMode, 0, WBPagePath(boardId, page->m_page_index), "", batch) && ok;
        batch.clear();
      }
      batch += text;
    }
    if (!batch.empty()) ok = m_writer->InsertNode(kInsertMode, 0, WBPagePath(boardId, page->m_page_index), "", batch) && ok;
  }
  return ok;
}

// A null link is sent as an empty one.
bool XMLDocMsgProcessor::AddFile(uint32_t boardId, const GUID& guid, uint32_t checkCode, uint16_t appId, const char* link) {
  WBFileNode file;
  file.guid = guid;
  file.checkCode = checkCode;
  file.appId = appId;
  file.link = link != nullptr ? link : "";
  return m_writer->InsertNode(kInsertMode, 0, WBFileListPath(boardId), "", Text(*BuildWBFileXml(file)));
}

bool XMLDocMsgProcessor::DelFile(uint32_t boardId, const GUID& guid) {
  return m_writer->DeleteNode(WBFilePath(boardId, guid));
}

bool XMLDocMsgProcessor::AddObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) {
  auto e = WriteWBGraphicsObjXml(obj);
  if (e == nullptr) return false;
  return m_writer->InsertNode(kInsertMode, 0, WBPagePath(boardId, page), "", Text(*e));
}

// A picture has a file entry besides its object, so both are deleted, and the second is tried even
// if the first fails. The type field must agree with the class before the file is touched.
bool XMLDocMsgProcessor::DelObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) {
  if (obj == nullptr) return false;
  bool ok = m_writer->DeleteNode(WBObjPath(boardId, page, obj->m_id));
  if (const auto* picture = dynamic_cast<const WBPictureGraphics*>(obj); picture != nullptr && obj->m_obj_type == WB_OBJ_PICTURE) {
    ok = DelFile(boardId, picture->m_file_guid) && ok;
  }
  return ok;
}

// Sends the same element as AddObject, but to the object's own path, found by its id.
bool XMLDocMsgProcessor::ModifyObject(uint32_t boardId, int32_t page, const WBGraphicsObj* obj) {
  auto e = WriteWBGraphicsObjXml(obj);
  if (e == nullptr) return false;
  return m_writer->ModifyNode(WBObjPath(boardId, page, obj->m_id), Text(*e));
}

// The arguments come as zoom, page but are written as Sel, Zoom: SetTool(id, 150, 2) gives Sel 2
// and Zoom 150.
bool XMLDocMsgProcessor::SetTool(uint32_t boardId, int32_t zoom, int32_t page) {
  return Modify(WBChildPath(boardId, "Tool"), "Tool", "Sel", page, "Zoom", zoom);
}

bool XMLDocMsgProcessor::SetIndicator(uint32_t boardId, int32_t x, int32_t y) {
  return Modify(WBChildPath(boardId, "Indicator"), "Indicator", "X", x, "Y", y);
}

// The page is ignored: the document has one Scroll element per board.
bool XMLDocMsgProcessor::SetScroll(uint32_t boardId, int32_t, const WBPoint& point) {
  return Modify(WBChildPath(boardId, "Scroll"), "Scroll", "ptX", point.x, "ptY", point.y);
}

// Built by hand because Modify writes integer attributes only.
bool XMLDocMsgProcessor::SetAction(uint32_t boardId, const char* text) {
  TiXmlElement e("Action");
  e.SetAttribute("Name", text != nullptr ? text : "");
  return m_writer->ModifyNode(WBChildPath(boardId, "Action"), Text(e));
}

bool XMLDocMsgProcessor::SetRotate(uint32_t boardId, int32_t angle) {
  return Modify(WBChildPath(boardId, "Rotate"), "Rotate", "Angle", angle);
}

bool XMLDocMsgProcessor::SetBkColor(uint32_t boardId, int32_t index) {
  return Modify(WBChildPath(boardId, "BkColor"), "BkColor", "color", index);
}

}  // namespace multiwhiteboard
