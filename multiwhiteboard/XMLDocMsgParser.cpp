/*
 * Turns document paths and XML into calls on the container and its boards. A whole document is
 * read element by element, building boards and then activating the selected one; later inserts,
 * changes and deletions first resolve their path to a board, then act on the part it names. Board
 * creation and single updates share the same helpers, so a property is applied alike in both
 * cases. Input that does not parse, or names an unknown board, is dropped without an error to the
 * caller.
 */
#include "multiwhiteboard/XMLDocMsgParser.h"

#include <string>

#include "multiwhiteboard/IMultiWBContainer.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBDocElements.h"
#include "multiwhiteboard/WBDocPath.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBLog.h"
#include "multiwhiteboard/WBXml.h"

namespace multiwhiteboard {

namespace {

// On false, out may already hold the new x with the old y, so callers use the point only on true.
bool GetPoint(const TiXmlElement* e, const char* x, const char* y, WBPoint* out) {
  return QueryWBI32Attribute(e, x, &out->x) && QueryWBI32Attribute(e, y, &out->y);
}

// The first element of the text, or null.
const TiXmlElement* FirstElement(TiXmlDocument* doc, std::string_view xml) {
  // The element belongs to doc, so doc must stay alive as long as the result is used.
  if (!ParseWBXml(xml.data(), xml.size(), doc)) return nullptr;
  return doc->FirstChildElement();
}

// Accepts null, so the result of FirstElement can be tested without a check of its own.
bool Named(const TiXmlElement* e, const char* name) { return e != nullptr && std::string_view(e->Value()) == name; }

}  // namespace

// Without a container the session messages are ignored, as are all changes below.
void XMLDocMsgParser::OnLoginRep(uint16_t result) {
  if (m_container != nullptr) m_container->OnLoginRep(result);
}

void XMLDocMsgParser::OnBye() {
  if (m_container != nullptr) m_container->OnBye();
}

void XMLDocMsgParser::OnClearDoc() {
  if (m_container != nullptr) m_container->OnClearDoc();
}

// Builds the boards of a full document, then reports completion. The text may be partial: what can
// be read is kept, and the closing calls are made even when nothing was.
void XMLDocMsgParser::LoadDocument(const char* text, size_t length, bool cut) {
  if (m_container == nullptr) return;
  uint32_t sel = 0;
  bool haveSel = false;
  size_t unreadable = 0;
  // One child at a time: an element that cannot be read costs only itself.
  const size_t skipped = ForEachWBDocElement(std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0),
                                             [&](const std::string& child) {
    // A fresh document for each child keeps a parse error from touching its neighbours. Elements
    // of other names are passed over and not counted as unreadable.
    TiXmlDocument doc;
    const TiXmlElement* e = FirstElement(&doc, child);
    if (e == nullptr) {
      ++unreadable;
      return;
    }
    if (Named(e, "WBItem")) {
      CreateBoard(e);
    } else if (Named(e, "WBSel") && QueryWBU32Attribute(e, "Sel", &sel)) {
      haveSel = true;
    }
  });
  if (skipped + unreadable > 0)
    WBLog("XMLDocMsgParser::LoadDocument skipped %u elements.\n", unsigned(skipped + unreadable));
  // Activation waits until all children are read, because WBSel may stand before the WBItem it
  // selects. With several WBSel elements the last readable one counts.
  if (haveSel) {
    if (WBContainer* board = m_container->GetWBContainer(sel)) board->OnNetActive();
  }
  // The notice of missing content comes before the completion call, so the container knows of it
  // when loading ends.
  if (cut) m_container->OnDocumentIncomplete();
  m_container->OnGetDocRep();
}

// Applies a run of File siblings; first may be null for an empty list. An entry that cannot be
// read is skipped and the rest still apply.
void XMLDocMsgParser::ApplyFiles(WBContainer* board, const TiXmlElement* first) {
  for (const TiXmlElement* f = first; f != nullptr; f = f->NextSiblingElement("File")) {
    if (!Named(f, "File")) continue;
    WBFileNode node;
    if (ReadWBFileXml(f, &node)) board->OnNetRecvWBFile(node.guid, node.link.c_str(), node.appId, node.checkCode);
  }
}

// Applies one child element to an existing board. FileList and Doc count only when fromInsert is
// true: a modification must not reload them, and CreateBoard handles both itself.
void XMLDocMsgParser::ApplyBoardChild(WBContainer* board, const TiXmlElement* e, bool fromInsert) {
  const std::string_view name = e->Value();
  if (name == "Tool") {
    int32_t sel = 0, zoom = 0;
    // Both values must be readable before either is applied, so a broken Tool never changes the
    // page without the zoom.
    if (QueryWBI32Attribute(e, "Sel", &sel) && QueryWBI32Attribute(e, "Zoom", &zoom)) {
      board->OnSetCurPage(sel);
      board->OnNetSetCurZoom(zoom);
    }
  } else if (name == "Rotate") {
    int32_t angle = 0;
    if (QueryWBI32Attribute(e, "Angle", &angle)) board->OnNetSetRotateAngle(angle);
  } else if (name == "BkColor") {
    int32_t index = 0;
    if (QueryWBI32Attribute(e, "color", &index)) board->OnNetSetBkColorIndex(index);
  } else if (name == "FileList" && fromInsert) {
    ApplyFiles(board, e->FirstChildElement("File"));
  } else if (name == "Doc" && fromInsert) {
    // The file GUID is published even when reading fails, since the data may be partly filled by
    // then; only opening depends on success.
    const bool read = ReadWBDocXml(e, &board->MutableData());
    board->PublishFileGuid();
    if (read) board->OnNetOpen();
  }
}

// Builds a board from a WBItem. All required parts are checked before anything is allocated, so an
// incomplete item leaves no half-made board. The caller must have checked m_container.
void XMLDocMsgParser::CreateBoard(const TiXmlElement* item) {
  uint32_t id = 0;
  const char* name = item->Attribute("Name");
  const TiXmlElement* files = item->FirstChildElement("FileList");
  const TiXmlElement* tool = item->FirstChildElement("Tool");
  const TiXmlElement* doc = item->FirstChildElement("Doc");
  if (!QueryWBU32Attribute(item, "ID", &id) || name == nullptr || files == nullptr || tool == nullptr || doc == nullptr) {
    return;
  }
  // A board already in the map is not built a second time.
  if (m_container->GetWBContainer(id) != nullptr) return;
  // An item without UserID is judged as owner 0. Permission is asked before allocation, so a
  // refusal leaves the container unchanged.
  uint32_t owner = 0, rights = 0;
  QueryWBU32Attribute(item, "UserID", &owner);
  if (!m_container->MayAddBoard(owner)) return;
  WBContainer* board = m_container->AllocWBContainer(id);
  if (board == nullptr) return;
  QueryWBU32Attribute(item, "RightsIndex", &rights);
  // Owner, rights, mode, type and name are set before the document is read and opened, so
  // OnNetOpen finds them in place.
  board->SetOwner(owner);
  // The attribute travels as signed decimal: "-1" is read as 0xFFFFFFFF and the cast makes it -1
  // again.
  board->SetRightsIndex(static_cast<int32_t>(rights));
  board->SetOpenMode(WB_OPENMODE_NETSHARE);
  // A Doc without a Type counts as type 1.
  int32_t type = 1;
  QueryWBI32Attribute(doc, "Type", &type);
  board->SetDocType(type);
  board->SetName(WBBoundedName(name));
  const bool read = ReadWBDocXml(doc, &board->MutableData());
  board->PublishFileGuid();
  if (read) board->OnNetOpen();
  // Files and view state follow the open call, so page, zoom and rotation are applied to a board
  // whose pages have been read.
  ApplyFiles(board, files->FirstChildElement("File"));
  ApplyBoardChild(board, tool, false);
  if (const TiXmlElement* bk = item->FirstChildElement("BkColor")) ApplyBoardChild(board, bk, false);
  // The pointer too, so that a board loaded late equals the boards that saw it move.
  WBPoint at;
  if (const TiXmlElement* i = item->FirstChildElement("Indicator"); i && GetPoint(i, "X", "Y", &at)) board->OnNetSetIndicator(at);
  WBPoint scroll;
  if (const TiXmlElement* s = item->FirstChildElement("Scroll"); s && GetPoint(s, "ptX", "ptY", &scroll)) board->OnNetSetScroll(scroll);
  if (const TiXmlElement* a = item->FirstChildElement("Action")) board->OnNetAction(a->Attribute("Name"));
  if (const TiXmlElement* r = item->FirstChildElement("Rotate")) ApplyBoardChild(board, r, false);
}

// Adds what the XML holds at the place the path names. The unnamed parameters have no effect.
void XMLDocMsgParser::InsertWBFileNode(uint8_t, uint8_t, std::string_view path, std::string_view, std::string_view xml) {
  if (m_container == nullptr) return;
  const WBDocPath at = ParseWBDocPath(path);
  TiXmlDocument doc;
  // The root path names no board, so the element decides: WBSel activates an existing board,
  // WBItem creates one.
  if (at.kind == WBPathKind::Root) {
    WBLog("XMLDocMsgParser::InsertWBFileNode, cur to  add new wb or active wb.\n");
    const TiXmlElement* e = FirstElement(&doc, xml);
    uint32_t sel = 0;
    if (Named(e, "WBSel") && QueryWBU32Attribute(e, "Sel", &sel)) {
      if (WBContainer* board = m_container->GetWBContainer(sel)) board->OnNetActive();
    } else if (Named(e, "WBItem")) {
      CreateBoard(e);
    }
    return;
  }
  WBContainer* board = m_container->GetWBContainer(at.board);
  if (board == nullptr) return;
  switch (at.kind) {
    case WBPathKind::Item:
      // Only the first element of the text is applied here, whereas a page insert goes through all
      // of them.
      if (const TiXmlElement* e = FirstElement(&doc, xml)) ApplyBoardChild(board, e, true);
      break;
    case WBPathKind::Page: {
      if (!ParseWBXml(xml.data(), xml.size(), &doc)) {
        WBLog("XMLDocMsgParser::InsertWBDocNode after call element.Parse szData = null, break.\n");
        break;
      }
      for (const TiXmlElement* e = doc.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        if (!Named(e, "Obj") || e->Attribute("Type") == nullptr) continue;
        // Ownership of the object moves to the board. An invalid object is skipped and its
        // siblings are still added.
        if (auto obj = ReadWBGraphicsObjXml(e)) board->OnNetAddObject(at.page, std::move(obj));
      }
      break;
    }
    case WBPathKind::FileList:
      if (ParseWBXml(xml.data(), xml.size(), &doc)) ApplyFiles(board, doc.FirstChildElement("File"));
      break;
    case WBPathKind::Doc:
      // Pages of a board too large for its first frame: pictures and objects they carry.
      if (!ParseWBXml(xml.data(), xml.size(), &doc)) break;
      for (const TiXmlElement* e = doc.FirstChildElement("Page"); e != nullptr; e = e->NextSiblingElement("Page"))
        ReadWBPageXml(e, &board->MutableData());
      break;
    default: break;
  }
}

// Changes one existing item, using the first element of the text. Text without an element changes
// nothing, whatever the path.
void XMLDocMsgParser::ModifyNode(std::string_view path, std::string_view xml) {
  if (m_container == nullptr) return;
  const WBDocPath at = ParseWBDocPath(path);
  TiXmlDocument doc;
  const TiXmlElement* e = FirstElement(&doc, xml);
  if (e == nullptr) return;
  // Handled before the board lookup because the board to activate is named by the Sel attribute,
  // not by the path.
  if (at.kind == WBPathKind::Sel) {
    uint32_t sel = 0;
    if (QueryWBU32Attribute(e, "Sel", &sel)) {
      if (WBContainer* board = m_container->GetWBContainer(sel)) board->OnNetActive();
    }
    return;
  }
  WBContainer* board = m_container->GetWBContainer(at.board);
  if (board == nullptr) return;
  WBPoint point;
  switch (at.kind) {
    case WBPathKind::Tool:
    case WBPathKind::Rotate:
    case WBPathKind::BkColor: ApplyBoardChild(board, e, false); break;
    case WBPathKind::Indicator:
      if (GetPoint(e, "X", "Y", &point)) board->OnNetSetIndicator(point);
      break;
    case WBPathKind::Scroll:
      if (GetPoint(e, "ptX", "ptY", &point)) board->OnNetSetScroll(point);
      break;
    case WBPathKind::Action: board->OnNetAction(e->Attribute("Name")); break;
    // Unlike an insert, the board only borrows the object, which is destroyed right after the
    // call.
    case WBPathKind::Obj:
      // The object's own id selects the stored object.
      if (auto obj = ReadWBGraphicsObjXml(e)) board->OnNetModifyObject(at.page, obj.get());
      break;
    default: break;
  }
}

// The path alone says what goes: a whole board, one file or one object. Other kinds are ignored.
void XMLDocMsgParser::DeleteNode(std::string_view path) {
  if (m_container == nullptr) return;
  const WBDocPath at = ParseWBDocPath(path);
  WBContainer* board = m_container->GetWBContainer(at.board);
  if (board == nullptr) return;
  switch (at.kind) {
    case WBPathKind::Item:
      // Closing needs the board still alive, so it comes before the free; the pointer must not be
      // used afterwards.
      board->OnNetClose();
      m_container->FreeWBContainer(board);
      break;
    case WBPathKind::File: board->OnNetRemoveWBFile(at.file); break;
    case WBPathKind::Obj: board->OnNetDelObject(at.page, at.object); break;
    default: break;
  }
}

}  // namespace multiwhiteboard
