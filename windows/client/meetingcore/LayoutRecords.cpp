#include "windows/client/meetingcore/LayoutRecords.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "base/WXmlParser.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

void AddInt(TiXmlElement* parent, const char* name, int32_t value) { WXmlParser_AddIntValue(parent, name, value); }

TiXmlElement* AppendElement(TiXmlElement* parent, const char* name) {
  return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

void SetBothFull(LayoutScreen* s) {
  s->vecFullArea.push_back(s->area1.bID);
  s->vecFullArea.push_back(s->area2.bID);
}

}  // namespace

void UpdateLayoutModeFromFull(LayoutScreen* s) {
  const auto& full = s->vecFullArea;
  if (full.empty()) return;
  if (full.size() == 1) {
    if (full[0] == s->area1.bID) {
      s->nLayoutMode = 2;
      s->area2.nUserData = 3;
    } else if (full[0] == s->area2.bID) {
      s->nLayoutMode = 3;
    } else {
      s->nLayoutMode = 1;
    }
    return;
  }
  s->nLayoutMode = 1;
  if (full.size() == 2) s->area2.nUserData = 3;
}

void SetLayoutModeAndFull(LayoutScreen* s, int32_t mode, int32_t full) {
  switch (full) {
    case 1:
      s->nLayoutMode = mode;
      s->nFullStyle = 0;
      if (mode == 1) {
        SetBothFull(s);
      } else {
        s->vecFullArea.push_back(mode == 3 ? s->area2.bID : s->area1.bID);
      }
      return;
    case 2:
      s->nLayoutMode = 2, s->nFullStyle = 0;
      s->vecFullArea.push_back(s->area1.bID);
      return;
    case 3:
      s->nLayoutMode = 3, s->nFullStyle = 0;
      s->vecFullArea.push_back(s->area2.bID);
      return;
    case 4:
      s->nLayoutMode = 1, s->nFullStyle = 3;
      SetBothFull(s);
      return;
    case 5:
      s->nLayoutMode = 1, s->nFullStyle = 0;
      SetBothFull(s);
      return;
    default:
      return;
  }
}

void CopyLayoutScreen(const LayoutScreen& source, LayoutScreen* target) {
  std::list<LayoutItem> dataList = std::move(target->area1.lsItem);
  *target = source;
  target->area1.lsItem = std::move(dataList);
  target->bScreenID = 0;
  const int32_t active = source.area1.nUserData;
  const auto& items = source.area1.lsItem;
  target->area1.nUserData =
      active >= 0 && size_t(active) < items.size() ? std::next(items.begin(), active)->nData : 1;
}

void MeetingLayoutInfo::MergeScreen(const std::map<uint8_t, LayoutScreen>& screens, LayoutScreen* target) {
  if (screens.empty() || !target) return;
  auto base = screens.find(0);
  if (base == screens.end()) base = screens.begin();
  CopyLayoutScreen(base->second, target);
  if (screens.size() == 1 || target->nLayoutMode != 2) return;
  target->nLayoutMode = 1;
  target->area2.nUserData = 0;
  auto& videos = target->area2.lsItem;
  videos.sort([](const LayoutItem& a, const LayoutItem& b) { return a.bPos < b.bPos; });  // stable
  uint8_t pos = 0;
  for (LayoutItem& video : videos) video.bPos = pos++;
  for (const auto& [id, screen] : screens) {
    if (id == base->first) continue;
    for (LayoutItem video : screen.area2.lsItem) {
      video.bPos = pos++;
      videos.push_back(video);
    }
  }
}

void WriteLayoutDataAreaXml(TiXmlElement* v3, const LayoutDataArea& area, const LayoutItemFilter& filter) {
  if (!v3) return;
  TiXmlElement* e = AppendElement(v3, "DataArea");
  AddInt(e, "ID", area.bID);
  AddInt(e, "ScreenID", area.bScreenID);
  AddInt(e, "Style", area.nStyle);
  AddInt(e, "UserData", area.nUserData);
  for (const LayoutItem& item : area.lsItem) {
    if (filter && !filter(item)) continue;
    TiXmlElement* i = AppendElement(e, "Item");
    AddInt(i, "Pos", item.bPos);
    AddInt(i, "Data", item.nData);
    AddInt(i, "Type", item.nType);
    AddInt(i, "UserData", item.nUserData);
  }
}

void WriteLayoutInfoXml(TiXmlElement* parent, LayoutScreen* s, uint8_t validFullMode) {
  if (!parent || !s) return;
  TiXmlElement* v3 = AppendElement(parent, "V3");
  AddInt(v3, "ScreenID", s->bScreenID);
  AddInt(v3, "LayoutMode", s->nLayoutMode);
  if (!s->vecFullArea.empty()) {
    TiXmlElement* full = AppendElement(v3, "FullArea");
    AddInt(full, "Style", s->nFullStyle);
    AddInt(full, "UserData", s->nFullUserData);
    for (uint8_t id : s->vecFullArea) AddInt(full, "ID", id);
  }
  AddInt(v3, "FullDataType", s->nFullDataType);
  AddInt(v3, "FullDataID", s->nFullDataID);
  AddInt(v3, "FullUserData", s->nFullDataUserData);
  AddInt(v3, "ValidFullMode", validFullMode);
  WriteLayoutDataAreaXml(v3, s->area1);
  s->area2.lsItem.sort([](const LayoutItem& a, const LayoutItem& b) { return a.bPos < b.bPos; });
  WriteLayoutDataAreaXml(v3, s->area2, [](const LayoutItem& item) {
    return !(item.nType == kLayoutHiddenType && item.nUserData == 0);
  });
}

void WriteLayoutScreenXml(TiXmlElement* parent, LayoutScreen* s) {
  if (!parent || !s) return;
  UpdateLayoutModeFromFull(s);
  AddInt(parent, "Mode", s->nLayoutMode);
  AddInt(parent, "Full", s->vecFullArea.empty() ? 0 : 1);
  AddInt(parent, "DataActive", s->area1.nUserData);
  AddInt(parent, "VideoRelayID", s->area2.nUserData);
  AddInt(parent, "FullVideoID", s->nFullDataID);
  AddInt(parent, "FullVideoMediaID", s->nFullDataUserData);
  AddInt(parent, "ValidFullMode", 1);
  if (s->area2.bScreenID != 0) return;
  for (const LayoutItem& item : s->area2.lsItem) {
    if (item.nType != kLayoutVideoType) continue;
    TiXmlElement* video = AppendElement(parent, "Video");
    AddInt(video, "UserID", item.nData);
    AddInt(video, "MediaID", item.nUserData);
    AddInt(video, "Pos", item.bPos);
  }
}

void WriteMeetingLayoutXml(TiXmlElement* cmd, MeetingLayoutInfo* layout) {
  if (!cmd || !layout) return;
  for (auto& [id, screen] : layout->mapScreen) WriteLayoutInfoXml(cmd, &screen, layout->bValidFullMode);
  if (layout->mapScreen.empty()) return;
  LayoutScreen merged;
  MeetingLayoutInfo::MergeScreen(layout->mapScreen, &merged);
  WriteLayoutScreenXml(cmd, &merged);
}

void ReadLayoutUsersXml(TiXmlElement* cmd, MeetingLayoutInfo* layout) {
  if (!layout) return;
  layout->mapScreen.clear();
  layout->nUser = XmlInt(cmd, "User", 0);
  if (!cmd) return;
  if (cmd->FirstChildElement("V3")) {
    layout->nForm = 2;
    bool zeroTaken = false;
    size_t taken = 0;
    for (TiXmlElement* v3 = cmd->FirstChildElement("V3"); v3; v3 = v3->NextSiblingElement("V3")) {
      LayoutScreen screen;
      int32_t valid = 0;
      ReadLayoutInfoXml(v3, &screen, &valid);
      uint8_t id = 0;
      if (screen.bScreenID == 0 && !zeroTaken) {
        zeroTaken = true;
        layout->bValidFullMode = valid > 0 ? 1 : 0;
      } else {
        // Screens are numbered 0, 1, 2, ... whatever ScreenID they came with.
        id = uint8_t(taken + (zeroTaken ? 0 : 1));
      }
      screen.bScreenID = id;
      layout->mapScreen.emplace(id, std::move(screen));
      ++taken;
    }
    if (!zeroTaken) layout->mapScreen.clear();
    return;
  }
  layout->nForm = cmd->FirstChildElement("V2") ? 1 : 0;
  LayoutScreen screen;
  int32_t valid = 0;
  if (!ReadLayoutScreenXml(cmd, &screen, &valid)) return;
  screen.bScreenID = 0;
  layout->bValidFullMode = valid != 0 ? 1 : 0;
  layout->mapScreen.emplace(0, std::move(screen));
}

void ReadLayoutInfoXml(TiXmlElement* v3, LayoutScreen* s, int32_t* validFullMode) {
  if (!v3 || !s) return;
  int32_t screenId = 0;
  if (!XmlIntIf(v3, "ScreenID", &screenId)) {
    s->bScreenID = 0;
    return;
  }
  s->bScreenID = uint8_t(screenId);
  s->nLayoutMode = XmlInt(v3, "LayoutMode", -1);
  if (TiXmlElement* full = v3->FirstChildElement("FullArea")) {
    s->nFullStyle = XmlInt(full, "Style", 0);
    s->nFullUserData = XmlInt(full, "UserData", 0);
    for (TiXmlElement* id = full->FirstChildElement("ID"); id; id = id->NextSiblingElement("ID")) {
      const char* text = id->Attribute("val");
      const int32_t value = text ? std::atoi(text) : 0;
      if (value > 0) s->vecFullArea.push_back(uint8_t(value));
    }
  }
  s->nFullDataType = XmlInt(v3, "FullDataType", 0);
  s->nFullDataID = XmlInt(v3, "FullDataID", 0);
  s->nFullDataUserData = XmlInt(v3, "FullUserData", 0);
  if (s->bScreenID == 0 && validFullMode) *validFullMode = XmlInt(v3, "ValidFullMode", 0);
  ReadLayoutDataAreaXml(v3, s);
}

void ReadLayoutDataAreaXml(TiXmlElement* v3, LayoutScreen* s) {
  if (!v3 || !s) return;
  for (TiXmlElement* e = v3->FirstChildElement("DataArea"); e; e = e->NextSiblingElement("DataArea")) {
    int32_t id = 0, style = 0, screenId = 0;
    if (!XmlIntIf(e, "ID", &id) || !XmlIntIf(e, "Style", &style) || !XmlIntIf(e, "ScreenID", &screenId)) continue;
    LayoutDataArea* area = nullptr;
    if (id == 1 && style == 1) area = &s->area1;
    if (id == 2 && style == 2) area = &s->area2;
    if (!area) continue;
    const int32_t userData = XmlInt(e, "UserData", 0);
    area->nUserData = userData < 0 ? 0 : userData;
    area->nStyle = style;
    area->bScreenID = screenId < 0 ? s->bScreenID : uint8_t(screenId);
    for (TiXmlElement* i = e->FirstChildElement("Item"); i; i = i->NextSiblingElement("Item")) {
      LayoutItem item;
      if (!XmlIntIf(i, "Data", &item.nData)) continue;
      item.bPos = uint8_t(XmlInt(i, "Pos", 0));
      item.nType = XmlInt(i, "Type", 0);
      item.nUserData = XmlInt(i, "UserData", 0);
      if (area == &s->area2 && item.nType == kLayoutHiddenType && item.nUserData == 0) continue;
      area->lsItem.push_back(item);
    }
  }
}

bool ReadLayoutScreenXml(TiXmlElement* cmd, LayoutScreen* s, int32_t* validFullMode) {
  if (!cmd || !s) return false;
  TiXmlElement* v2 = cmd->FirstChildElement("V2");
  TiXmlElement* from = v2 ? v2 : cmd;
  const int32_t mode = XmlInt(from, "Mode", -1);
  const int32_t full = XmlInt(from, "Full", 0);
  if (mode == -1) return false;
  s->bScreenID = 0;
  s->area1 = LayoutDataArea{1, 0, 1, XmlInt(cmd, "DataActive", 0), {}};
  s->area2 = LayoutDataArea{2, 0, 2, XmlInt(cmd, "VideoRelayID", 0), {}};
  s->nLayoutMode = mode;
  SetLayoutModeAndFull(s, mode, full);
  s->nFullDataType = kLayoutVideoType;
  s->nFullDataID = XmlInt(cmd, "FullVideoID", 0);
  s->nFullDataUserData = XmlInt(cmd, "FullVideoMediaID", 0);
  if (validFullMode) *validFullMode = XmlInt(cmd, "ValidFullMode", 0);
  ReadLayoutVideoXml(cmd, s);
  return true;
}

void ReadLayoutVideoXml(TiXmlElement* cmd, LayoutScreen* s) {
  if (!cmd || !s) return;
  for (TiXmlElement* v = cmd->FirstChildElement("Video"); v; v = v->NextSiblingElement("Video")) {
    LayoutItem item;
    if (!XmlIntIf(v, "UserID", &item.nData)) continue;
    item.nType = kLayoutVideoType;
    item.nUserData = XmlInt(v, "MediaID", 0);
    item.bPos = uint8_t(XmlInt(v, "Pos", 0));
    s->area2.lsItem.push_back(item);
  }
}

}  // namespace meetingcore
