/*
 * Turns a WB_DATA board into a TinyXML tree and reads a received tree back. Building goes from the
 * item down to its `Doc`, its pages and their objects, each object being left to
 * WriteWBGraphicsObjXml; reading takes the same path through ReadWBDocXml, ReadWBPageXml and
 * ReadWBGraphicsObjXml. ReadWBDocXml has to set the page count before it reads a page, since
 * ReadWBPageXml checks each Id against that count. File and picture names are cut to their last
 * part in both directions.
 */
#include "multiwhiteboard/WBDocXml.h"

#include "base/Utf8Cut.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"

namespace multiwhiteboard {

namespace {

// TinyXML takes a signed int, so the upper half of the range goes out negative: 0xFFFFFFFB is
// written as "-5", which QueryWBU32Attribute reads back to the same 32 bits.
void SetU32(TiXmlElement* e, const char* name, uint32_t v) { e->SetAttribute(name, static_cast<int>(static_cast<int32_t>(v))); }

void AddChild(TiXmlElement* parent, const char* name, const char* a, int32_t av, const char* b = nullptr, int32_t bv = 0) {
  TiXmlElement child(name);
  child.SetAttribute(a, av);
  if (b != nullptr) child.SetAttribute(b, bv);
  // InsertEndChild puts a clone into the tree, so the local element may end here.
  parent->InsertEndChild(child);
}

// The page's background picture; reading stops at the first key missing, keeping what
// came before it.
void ReadPageBackground(const TiXmlElement* bg, WB_PAGE* page) {
  if (page->m_bg == nullptr) page->m_bg = std::make_unique<WBPictureGraphics>();
  WBPictureGraphics* pic = page->m_bg.get();
  const char* guid = bg->Attribute("Guid");
  if (guid == nullptr) return;
  // A text of the wrong shape is refused before the GUID is written; the picture then keeps the
  // one it had and reading goes on.
  ParseWBGuidText(guid, &pic->m_file_guid);
  const char* name = bg->Attribute("Name");
  if (name == nullptr) return;
  // Needs the GUID read above: a name that is too long is replaced by one built from it.
  pic->m_file_name = WBPictureNameFor(pic->m_file_guid, name);
  if (!QueryWBU32Attribute(bg, "Pos", &pic->m_file_stream_pos)) return;
  QueryWBU32Attribute(bg, "Len", &pic->m_file_stream_length);
}

// False when an element among the objects has no `Type`.
bool ReadPageObjects(const TiXmlElement* pageXml, WB_PAGE* page) {
  // Only the first element is looked up by name; its siblings are taken whatever they are called.
  // A `BG` before the objects is passed over, while one among them has no `Type` and ends the
  // reading.
  for (const TiXmlElement* e = pageXml->FirstChildElement("Obj"); e != nullptr; e = e->NextSiblingElement()) {
    // Tested before the page limit, so elements beyond a full page still count for the result.
    // Objects read so far stay in the page.
    if (e->Attribute("Type") == nullptr) return false;
    // As a page edited live does, a page read holds at most kWBMaxPageObjects.
    if (page->m_graphicsobj_list.size() >= kWBMaxPageObjects) continue;
    // Null means that this one object was refused; the rest of the page is still read.
    if (auto obj = ReadWBGraphicsObjXml(e)) page->m_graphicsobj_list.push_back(std::move(obj));
  }
  return true;
}

}  // namespace

std::string WBBoundedName(const std::string& name) {
  return name.substr(0, WBASELIB::Utf8CutLength(name.data(), name.size(), kWBNameLimit));
}

std::unique_ptr<TiXmlElement> BuildWBDocXml(const WB_DATA& data, bool withObjects) {
  auto doc = std::make_unique<TiXmlElement>("Doc");
  // At least 1, because ReadWBDocXml refuses a smaller count.
  doc->SetAttribute("Count", data.m_page_count > 0 ? data.m_page_count : 1);
  doc->SetAttribute("Width", data.m_page_size.cx);
  doc->SetAttribute("Height", data.m_page_size.cy);
  doc->SetAttribute("Type", data.m_doc_type);
  // With the flag at 0 one file stands behind the whole document and is named here; otherwise the
  // pages name their own below.
  if (data.m_is_save_stream_in_page == 0) {
    TiXmlElement bg("BG");
    bg.SetAttribute("Guid", WBGuidText(data.m_file_guid));
    bg.SetAttribute("Name", WBFileLeafName(data.m_file_name));
    bg.SetAttribute("ExName", WBFileLeafName(data.m_filext_name));
    doc->InsertEndChild(bg);
  }
  for (size_t i = 0; i < data.m_page_vector.size(); ++i) {
    TiXmlElement p("Page");
    const WB_PAGE* page = data.m_page_vector[i].get();
    // A page never used is written as it would be when empty.
    if (page == nullptr) {
      // Slot i holds page i + 1, so an unused slot 0 is written as Id 1.
      p.SetAttribute("Id", static_cast<int>(i + 1));
      doc->InsertEndChild(p);
      continue;
    }
    p.SetAttribute("Id", page->m_page_index);
    if (page->m_is_save_bgstream != 0 && page->m_bg != nullptr) {
      TiXmlElement bg("BG");
      bg.SetAttribute("Guid", WBGuidText(page->m_bg->m_file_guid));
      bg.SetAttribute("Name", WBPictureNameFor(page->m_bg->m_file_guid, page->m_bg->m_file_name));
      SetU32(&bg, "Pos", page->m_bg->m_file_stream_pos);
      SetU32(&bg, "Len", page->m_bg->m_file_stream_length);
      p.InsertEndChild(bg);
    }
    // Backgrounds are written in either case; only the objects are left out.
    if (withObjects) {
      for (const auto& obj : page->m_graphicsobj_list) {
        // An object that cannot be written, such as a line with one point, is left out without
        // failing the page.
        if (auto e = WriteWBGraphicsObjXml(obj.get())) p.InsertEndChild(*e);
      }
    }
    doc->InsertEndChild(p);
  }
  return doc;
}

std::unique_ptr<TiXmlElement> BuildWBItemXml(uint32_t boardId, const WB_DATA& data, bool withObjects) {
  auto item = std::make_unique<TiXmlElement>("WBItem");
  SetU32(item.get(), "ID", boardId);
  SetU32(item.get(), "UserID", data.m_userId);
  item->SetAttribute("RightsIndex", data.m_rightsIndex);
  item->SetAttribute("Name", WBBoundedName(data.m_name));
  item->InsertEndChild(TiXmlElement("FileList"));
  AddChild(item.get(), "Tool", "Sel", data.m_page, "Zoom", data.m_zoom);
  AddChild(item.get(), "Rotate", "Angle", data.m_rotationangle);
  AddChild(item.get(), "BkColor", "color", data.m_bkcolor_index);
  AddChild(item.get(), "Indicator", "X", data.m_indicator_point.x, "Y", data.m_indicator_point.y);
  // The tree is cloned into the item, and the temporary is freed at the end of the statement.
  item->InsertEndChild(*BuildWBDocXml(data, withObjects));
  AddChild(item.get(), "Scroll", "ptX", data.m_lefttop_position.x, "ptY", data.m_lefttop_position.y);
  TiXmlElement action("Action");
  action.SetAttribute("Name", "");
  item->InsertEndChild(action);
  return item;
}

bool ReadWBDocXml(const TiXmlElement* doc, WB_DATA* data) {
  int32_t count = 0;
  WBSize size;
  // Read into locals, so that a refused element leaves the board as it was.
  if (doc == nullptr || !QueryWBI32Attribute(doc, "Count", &count) || !QueryWBI32Attribute(doc, "Width", &size.cx) || !QueryWBI32Attribute(doc, "Height", &size.cy)) {
    return false;
  }
  if (count < 1 || count > kWBMaxPages) return false;
  // Stays 1 when `Type` is missing or no number, as a failed query does not write its output.
  int32_t type = 1;
  QueryWBI32Attribute(doc, "Type", &type);
  // From here on the board changes. The old pages go first, since reading a page appends to its
  // object list.
  data->m_page_vector.clear();
  data->m_page_count = count;
  data->m_page_size = size;
  data->m_doc_type = type;
  data->AppendPages(count);
  for (const TiXmlElement* p = doc->FirstChildElement("Page"); p != nullptr; p = p->NextSiblingElement()) {
    // The first element that is no valid page ends the loop, but the pages before it are kept and
    // the document still counts as read.
    if (!ReadWBPageXml(p, data)) break;
  }
  // Read after the pages: a page's background also sets m_file_guid, and the document's own file
  // has to win.
  if (const TiXmlElement* bg = doc->FirstChildElement("BG")) {
    const char* guid = bg->Attribute("Guid");
    const char* name = bg->Attribute("Name");
    const char* ext = bg->Attribute("ExName");
    if (guid != nullptr && name != nullptr && ext != nullptr) {
      // Parsed into a fresh value, so a malformed text cannot leave the GUID of an earlier
      // document in place.
      GUID g{};
      ParseWBGuidText(guid, &g);
      data->m_file_guid = g;
      // Names of files in the document's own folder: a peer's folders stay out.
      data->m_file_name = WBFileLeafName(name);
      data->m_filext_name = WBFileLeafName(ext);
      data->m_is_save_stream_in_page = 0;
    }
  }
  return true;
}

bool ReadWBPageXml(const TiXmlElement* p, WB_DATA* data) {
  int32_t index = 0;
  // Ids count from 1: with three pages, 1 to 3 pass and 0 and 4 are refused.
  if (!QueryWBI32Attribute(p, "Id", &index) || index < 1 || index > data->m_page_count) return false;
  // An empty page stays unmade: announcing pages costs a reader nothing.
  if (p->FirstChildElement() == nullptr) return true;
  WB_PAGE* page = data->Page(index);
  if (page == nullptr) return false;
  if (const TiXmlElement* bg = p->FirstChildElement("BG")) {
    ReadPageBackground(bg, page);
    page->m_is_save_bgstream = 1;
  }
  // When the objects were read to their end, the page's picture also becomes the board's file, so
  // with several such pages the last one read decides.
  if (ReadPageObjects(p, page) && page->m_bg != nullptr) data->m_file_guid = page->m_bg->m_file_guid;
  return true;
}

std::unique_ptr<TiXmlElement> BuildWBFileXml(const WBFileNode& file) {
  auto e = std::make_unique<TiXmlElement>("File");
  e->SetAttribute("Guid", WBGuidText(file.guid));
  e->SetAttribute("Link", file.link);
  e->SetAttribute("AppID", file.appId);
  SetU32(e.get(), "CheckCode", file.checkCode);
  return e;
}

// On false the GUID or check code may already be written, so the output is to be used only after
// true.
bool ReadWBFileXml(const TiXmlElement* file, WBFileNode* out) {
  const char* guid = file != nullptr ? file->Attribute("Guid") : nullptr;
  const char* link = file != nullptr ? file->Attribute("Link") : nullptr;
  // Read in 32 bits and range-checked before it is narrowed; 65536 would otherwise turn into 0.
  uint32_t app = 0;
  if (guid == nullptr || link == nullptr || !ParseWBGuidText(guid, &out->guid) || !QueryWBU32Attribute(file, "AppID", &app) ||
      app > 0xFFFF || !QueryWBU32Attribute(file, "CheckCode", &out->checkCode)) {
    return false;
  }
  out->appId = static_cast<uint16_t>(app);
  out->link = link;
  return true;
}

}  // namespace multiwhiteboard
