#pragma once
// The screen layout of a meeting (6513, 6613, user-to-user 6753/6754) and its two
// element forms: one V3 element per screen, and the older single-screen form whose
// fields sit in the command element (optionally Mode and Full under V2). Writers send
// both; readers prefer V3. Pump thread.
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

namespace meetingcore {

// Item type of a video (data: user id, user data: media id).
constexpr int32_t kLayoutVideoType = 6;
constexpr int32_t kLayoutHiddenType = 7;

struct LayoutItem {
  uint8_t bPos = 0;
  int32_t nType = 0;
  int32_t nData = 0;
  int32_t nUserData = 0;
};

struct LayoutDataArea {
  uint8_t bID = 0;
  uint8_t bScreenID = 0;
  int32_t nStyle = 0;
  int32_t nUserData = 0;
  std::list<LayoutItem> lsItem;
};

// One screen. Data area 1 is the video area (its user data: DataActive), data area 2
// the data area (its user data: VideoRelayID, its items the videos).
struct LayoutScreen {
  uint8_t bScreenID = 0;
  int32_t nLayoutMode = 1;  // 1 normal, 2 video area full, 3 data area full
  int32_t nFullStyle = 0;   // full sub-mode
  int32_t nFullUserData = 0;
  std::vector<uint8_t> vecFullArea;  // IDs of the areas shown full
  LayoutDataArea area1{1, 0, 1, 0, {}};
  LayoutDataArea area2{2, 0, 2, 4, {}};
  uint8_t bSpare = 0;
  int32_t nFullDataType = kLayoutVideoType;
  int32_t nFullDataID = 0;
  int32_t nFullDataUserData = 0;
};

struct MeetingLayoutInfo {
  uint8_t bValidFullMode = 0;
  int32_t nForm = 0;  // 2 from V3, 1 older form with V2, 0 older form without
  int32_t nUser = 0;
  std::map<uint8_t, LayoutScreen> mapScreen;

  // The screens folded into one for the older form: screen 0 (or the first) as the
  // base; in video-full mode the other screens' videos are added after its own.
  static void MergeScreen(const std::map<uint8_t, LayoutScreen>& screens, LayoutScreen* target);
};

// Layout mode (and VideoRelayID) from the full-area ids, before the older form is written.
void UpdateLayoutModeFromFull(LayoutScreen* screen);
// Full-area ids, style and mode from the older form's Mode and Full.
void SetLayoutModeAndFull(LayoutScreen* screen, int32_t mode, int32_t full);
// Copies a screen for merging: screen id 0, DataActive resolved through the data list.
void CopyLayoutScreen(const LayoutScreen& source, LayoutScreen* target);

using LayoutItemFilter = std::function<bool(const LayoutItem&)>;

void WriteLayoutInfoXml(TiXmlElement* parent, LayoutScreen* screen, uint8_t validFullMode);
void WriteLayoutDataAreaXml(TiXmlElement* v3, const LayoutDataArea& area, const LayoutItemFilter& filter = {});
void WriteLayoutScreenXml(TiXmlElement* parent, LayoutScreen* screen);
void ReadLayoutUsersXml(TiXmlElement* cmd, MeetingLayoutInfo* layout);
void ReadLayoutInfoXml(TiXmlElement* v3, LayoutScreen* screen, int32_t* validFullMode);
void ReadLayoutDataAreaXml(TiXmlElement* v3, LayoutScreen* screen);
bool ReadLayoutScreenXml(TiXmlElement* cmd, LayoutScreen* screen, int32_t* validFullMode);
void ReadLayoutVideoXml(TiXmlElement* cmd, LayoutScreen* screen);

// The whole layout as the command writers put it after User: every screen in V3 form
// (in screen-id order), then the merged screen in the older form.
void WriteMeetingLayoutXml(TiXmlElement* cmd, MeetingLayoutInfo* layout);

}  // namespace meetingcore
