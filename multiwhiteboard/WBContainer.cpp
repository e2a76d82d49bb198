#include "multiwhiteboard/WBContainer.h"

#include <atomic>
#include <cctype>
#include <random>

#include "base/WClock.h"
#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBLog.h"
#include "multiwhiteboard/WBStrokeSplit.h"
#include "multiwhiteboard/XMLDocMsgProcessor.h"

namespace multiwhiteboard {

namespace {

std::atomic<uint32_t>& BoardCounter() {
  static std::atomic<uint32_t> counter{[] {
    std::random_device device;
    return static_cast<uint32_t>(device());
  }()};
  return counter;
}

bool IsPictureExtension(std::string ext) {
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "bmp" || ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "gif";
}

// A picture object's file name must carry a picture extension.
bool HasPictureName(const WBGraphicsObj& obj) {
  const auto* picture = dynamic_cast<const WBPictureGraphics*>(&obj);
  if (picture == nullptr) return true;
  const std::string& name = picture->m_file_name;
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return IsPictureExtension(name.substr(dot + 1));
}

// A picture is named by its file name alone (the sender's folders stay here), under the
// rule every reader applies to long names, so that this board holds what the others read.
void NamePictureAsSent(WBGraphicsObj* obj) {
  auto* picture = obj->m_obj_type == WB_OBJ_PICTURE ? dynamic_cast<WBPictureGraphics*>(obj) : nullptr;
  if (picture == nullptr) return;
  const size_t slash = picture->m_file_name.rfind('/');
  if (slash != std::string::npos) picture->m_file_name.erase(0, slash + 1);
  picture->m_file_name = WBPictureNameFor(picture->m_file_guid, picture->m_file_name);
}

}  // namespace

uint32_t NextWBBoardId() {
  const uint32_t counter = BoardCounter().fetch_add(1, std::memory_order_relaxed);
  return (WBASELIB::WGetTickCount() << 16) + counter + 65536000u;
}

WBContainer::WBContainer(uint32_t id) : m_id(id != 0 ? id : NextWBBoardId()) {}

WBContainer::~WBContainer() = default;

bool WBContainer::Init(IXMLDocMsgProcessor* processor, uint32_t accessMode, IMultiWhiteBoardNotify* notify) {
  if (notify == nullptr) {
    WBLog("WBContainer::Init Fail, NULL == pMultiWhiteBoardNotify || NULL == pFileManager.\n");
    return false;
  }
  if (m_open_mode == WB_OPENMODE_NETSHARE && processor == nullptr) {
    WBLog("WBContainer::Init Fail, m_open_mode == WB_OPENMODE_NETSHARE && NULL == pDocProcessor.\n");
    return false;
  }
  m_processor = processor;
  m_notify = notify;
  m_access_mode = accessMode;
  m_data.m_bkcolor = 0xFFFFFF;
  return true;
}

void WBContainer::SetName(const std::string& name) { m_data.m_name = name.empty() ? "NULL NAME" : name; }

void WBContainer::SetAccessMode(uint32_t mode) {
  WBLog("WBContainer::SetAccessMode %u.\n", mode);
  m_access_mode = mode;
}

bool WBContainer::EditsAllowed() const {
  return (m_access_mode & (WB_ACCESS_MARK | WB_ACCESS_DOC)) != 0 && m_open_mode == WB_OPENMODE_NETSHARE &&
         m_processor != nullptr;
}

bool WBContainer::OnLocalOpenWithName(const char* name) {
  if (name == nullptr) {
    WBLog("WBContainer::OnLocalOpenWithName Fail,szDocName == NULL .\n");
    return false;
  }
  m_access_mode = 0xFFFF;
  SetName(name);
  m_data.m_page_size = {800, 1024};
  m_data.m_doc_type = 1;
  m_data.m_page_count = 1;
  m_data.m_page_vector.clear();
  m_data.AppendPages(1);
  m_open = true;
  return true;
}

void WBContainer::OnLocalOpen() {
  if (!m_open) return;
  m_notify->OnInitWB(m_id, &m_data);
  m_notify->OnWBReady(m_id);
  if (EditsAllowed()) m_processor->OnDocOpened(m_id, m_data);
}

void WBContainer::OnLocalClose() {
  m_open = false;
  if (EditsAllowed()) m_processor->DeleteWB(m_id);
}

void WBContainer::SetBkColorIndex(int32_t index) {
  if (!GetBkColorByIndex(index, &m_data.m_bkcolor)) return;
  // Kept as every receiving board keeps it, so that the boards agree.
  m_data.m_bkcolor_index = index;
  if (EditsAllowed()) m_processor->SetBkColor(m_id, index);
}

void WBContainer::SetCurPage(int32_t page) {
  if ((m_access_mode & WB_ACCESS_OWN) == 0 || m_open_mode != WB_OPENMODE_NETSHARE || m_processor == nullptr) return;
  m_data.m_page = page;
  m_processor->SetTool(m_id, m_data.m_zoom, page);
}

void WBContainer::SetCurZoom(int32_t zoom) {
  if (!EditsAllowed()) return;
  m_data.m_zoom = zoom;
  m_processor->SetTool(m_id, zoom, m_data.m_page);
}

void WBContainer::Rotate(int32_t direction) {
  m_data.m_rotationangle = TurnWBAngle(m_data.m_rotationangle, direction);
  if (EditsAllowed()) m_processor->SetRotate(m_id, m_data.m_rotationangle);
}

void WBContainer::SetScroll(const WBPoint& point) {
  if (point == m_data.m_lefttop_position) return;
  m_data.m_lefttop_position = point;
  if (EditsAllowed()) m_processor->SetScroll(m_id, m_data.m_page, point);
}

void WBContainer::SetActive(bool active) {
  if (active && EditsAllowed()) m_processor->ModifyWBSel(m_id);
}

void WBContainer::SetIndicator(const WBPoint& point) {
  // Kept as every receiving board keeps it, so that the boards agree.
  m_data.m_indicator_point = point;
  if (EditsAllowed()) m_processor->SetIndicator(m_id, point.x, point.y);
}

bool WBContainer::OnLocalAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || obj == nullptr) {
    WBLog("WBContainer::OnLocalAddObject Fail.\n");
    return false;
  }
  if (!HasPictureName(*obj)) return false;
  NamePictureAsSent(obj.get());
  std::vector<std::unique_ptr<WBGraphicsObj>> sections;
  if (XMLDocMsgProcessor::ObjectFits(m_id, page, obj.get()) || !EditsAllowed()) {
    sections.push_back(std::move(obj));
  } else {
    sections = SplitWBStroke(*obj, XMLDocMsgProcessor::ObjectBudget(m_id, page));
    if (sections.empty()) {
      WBLog("WBContainer::OnLocalAddObject: object %u does not fit in a frame.\n", obj->m_id);
      return false;
    }
  }
  for (auto& section : sections) {
    WBGraphicsObj* kept = section.get();
    p->m_graphicsobj_list.push_back(std::move(section));
    if (EditsAllowed()) m_processor->AddObject(m_id, page, kept);
  }
  return true;
}

bool WBContainer::OnLocalModifyObject(int32_t page, const WBGraphicsObj* obj) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || obj == nullptr) {
    WBLog("WBContainer::OnLocalModifyObject Fail.\n");
    return false;
  }
  WBGraphicsObj* stored = p->Find(obj->m_id);
  if (stored == nullptr) {
    WBLog("WBContainer::OnLocalModifyObject Fail, nPage %d,{%d,%d}.\n", page, static_cast<int>(obj->m_id), static_cast<int>(obj->m_obj_type));
    return false;
  }
  if (EditsAllowed() && !XMLDocMsgProcessor::ObjectFits(m_id, page, obj)) {
    WBLog("WBContainer::OnLocalModifyObject: object %u does not fit in a frame.\n", obj->m_id);
    return false;
  }
  CopyWBGraphicsObj(stored, obj);
  NamePictureAsSent(stored);
  if (EditsAllowed()) m_processor->ModifyObject(m_id, page, stored);
  return true;
}

bool WBContainer::OnLocalDelObject(int32_t page, uint32_t objectId) {
  WB_PAGE* p = m_data.Page(page);
  WBGraphicsObj* stored = p != nullptr ? p->Find(objectId) : nullptr;
  if (stored == nullptr) {
    WBLog("WBContainer::OnLocalDelObject Fail.\n");
    return false;
  }
  // The path names the page the object is on.
  if (EditsAllowed()) m_processor->DelObject(m_id, page, stored);
  p->Remove(objectId);
  return true;
}

void WBContainer::OnNetOpen() {
  m_notify->OnAddWB(m_id, m_data.m_userId, static_cast<uint32_t>(m_data.m_rightsIndex), m_data.m_name.c_str(), m_data.m_doc_type);
  m_notify->OnInitWB(m_id, &m_data);
  m_notify->OnWBReady(m_id);
  m_open = true;
  m_net = true;
}

void WBContainer::OnNetClose() {
  m_notify->OnCloseWB(m_id);
  m_open = false;
}

void WBContainer::OnNetSetBkColorIndex(int32_t index) {
  m_data.m_bkcolor_index = index;
  GetBkColorByIndex(index, &m_data.m_bkcolor);
  m_notify->OnSetWBBkColor(m_id, index, m_data.m_bkcolor);
}

void WBContainer::OnSetCurPage(int32_t page) {
  if (page == m_data.m_page) return;
  m_data.m_page = page;
  m_notify->OnSetCurPage(m_id, page);
}

void WBContainer::OnNetSetCurZoom(int32_t zoom) {
  if (zoom == m_data.m_zoom) return;
  m_data.m_zoom = zoom;
  m_notify->OnSetCurZoom(m_id, zoom);
}

void WBContainer::OnNetSetRotateAngle(int32_t angle) {
  if (angle == m_data.m_rotationangle) return;
  m_data.m_rotationangle = angle;
  m_notify->OnSetRotateAngle(m_id, angle);
}

void WBContainer::OnNetSetScroll(const WBPoint& point) {
  m_data.m_lefttop_position = point;
  m_notify->OnSetScrollPosition(m_id, point);
}

void WBContainer::OnNetSetIndicator(const WBPoint& point) {
  m_data.m_indicator_point = point;
  m_notify->OnSetIndicator(m_id, point);
}

void WBContainer::OnNetActive() { m_notify->OnActiveWB(m_id); }

void WBContainer::OnNetAction(const char* text) {
  if (text == nullptr || *text == '\0') return;
  m_notify->OnAction(m_id, text);
}

void WBContainer::OnNetAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || obj == nullptr) return;
  WBGraphicsObj* kept = obj.get();
  p->m_graphicsobj_list.push_back(std::move(obj));
  m_notify->OnAddWBObject(m_id, page, kept);
}

void WBContainer::OnNetModifyObject(int32_t page, const WBGraphicsObj* obj) {
  WB_PAGE* p = m_data.Page(page);
  WBGraphicsObj* stored = p != nullptr && obj != nullptr ? p->Find(obj->m_id) : nullptr;
  if (stored == nullptr) return;
  CopyWBGraphicsObj(stored, obj);
  m_notify->OnModifyWBObject(m_id, page, obj);
}

void WBContainer::OnNetDelObject(int32_t page, uint32_t objectId) {
  WB_PAGE* p = m_data.Page(page);
  if (p == nullptr || p->Find(objectId) == nullptr) return;
  m_notify->OnRemoveWBObject(m_id, page, objectId);
  p->Remove(objectId);
}

void WBContainer::OnNetRecvWBFile(const GUID& guid, const char*, uint16_t, uint32_t) { m_notify->OnWillRecvFile(m_id, &guid); }

void WBContainer::OnNetRemoveWBFile(const GUID& guid) { m_notify->OnStopRecvFile(m_id, &guid); }

void WBContainer::Release() {
  m_open = false;
  m_notify = nullptr;
  m_processor = nullptr;
  m_id = 0;
}

}  // namespace multiwhiteboard
