// config.xml, the defaults, the record copies and the room's narrowing. The sections of
// configData.xml are read and written in ConfConfigUserData.cpp.
#include "clientcommon/meetingcore/ConfConfig.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/XmlChild.h"
#include "base/folders.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "base/XmlFile.h"

namespace {

// Neutral identity of a client whose config.xml names none.
constexpr const char* kPlaceholderGroupName = "examplegroup";
constexpr const char* kPlaceholderProductID = "00000000-0000-0000-0000-000000000000";

// Callers append names directly to this path, so they rely on it ending in a slash.
std::string DocumentsFolder() { return WBASELIB::GetDocumentsPath(); }

// The element's text with atoi semantics into *out; untouched when absent or empty.
bool ConfigXmlInt(TiXmlElement* root, const char* name, int* out) {
  return WBASELIB::XmlGetChildInt(root, name, out) != nullptr;
}

// When the helper finds no text, *out keeps its value, so a default set beforehand stands.
void ConfigXmlString(TiXmlElement* root, const char* name, std::string* out) {
  if (const char* text = WBASELIB::XmlGetChildText(root, name)) *out = text;
}

// Reads through an int so that one helper serves fields of different widths. An absent element
// leaves the field alone, and a value too large for it is cut: 256 in EnableVideo is stored in the
// uint8_t flag as 0.
template <typename T>
void ConfigXmlNumber(TiXmlElement* root, const char* name, T* out) {
  int value = 0;
  if (ConfigXmlInt(root, name, &value)) *out = static_cast<T>(value);  // low bits, as stored
}

}  // namespace

std::string ConfSoundFolder() { return DocumentsFolder() + "Sound/"; }

std::string ConfDefaultRecordFolder() { return DocumentsFolder() + "Corvalink Record"; }

// Compares dot-separated parts as numbers, left to right, and returns -1, 0 or 1. A part that is
// missing or not numeric counts as 0, so "1.2" equals "1.2.0", while "1.10" against "1.9" compares
// 10 with 9 and gives 1.
int CompareClientVersion(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // find gives npos when no dot is left; min turns that into the string's length, so the last
    // part ends there and the index then stops at the end.
    const size_t ai = std::min(a.find('.', i), a.size());
    const size_t bj = std::min(b.find('.', j), b.size());
    const long left = i < a.size() ? std::strtol(a.substr(i, ai - i).c_str(), nullptr, 10) : 0;
    const long right = j < b.size() ? std::strtol(b.substr(j, bj - j).c_str(), nullptr, 10) : 0;
    if (left != right) return left < right ? -1 : 1;
    i = ai < a.size() ? ai + 1 : a.size();
    j = bj < b.size() ? bj + 1 : b.size();
  }
  return 0;
}

CConfConfig::CConfConfig() {
  // Set here and not in SetDefaultConfig, so the reset at the start of ReloadConfig does not touch
  // the update settings.
  m_updateCfg.Timer = 604800;
  m_updateCfg.LastUpdate = 0;
  SetDefaultConfig();
}

CConfConfig::~CConfConfig() { m_xmlPersist.Close(); }

// Resets in place, field by field for some records, so what is not named here survives: the device
// ID, the default server list, the entrance application ID and the preferred server among them.
// Code that needs a clean value for one of those must clear it itself.
void CConfConfig::SetDefaultConfig() {
  ClientConfig& c = m_clientConfig;
  c.strClientVersion = "0.0.0.0";
  c.strGroupName = kPlaceholderGroupName;
  c.strProductName = "KQDesktop";
  c.strProductID = kPlaceholderProductID;
  c.wFrontSrvAppID = 20;
  c.wRoomAppID = 11;
  c.nSeries = 1;
  c.nClientType = 1;
  c.nTerminalType = 31;
  c.nDownloadBitrate = 256000;
  c.nClientMode = 1;
  c.bCameraVerticalMode = 0;
  c.bUseVirtualChannel = 0;
  c.bSupportScreenDevice = 0;
  c.bShowUserListTree = 0;
  c.bOverlayNameOnLocal = 1;
  c.bOverlayNameOnRemote = 0;
  c.nInitWndMode = 1;
  c.nInitWndVideoRelayID = 0;
  c.nInitWndDataActive = 1;
  c.nMaxVideoSplitCount = 16;
  c.bDataFullMode = 1;
  c.nEdition = 1;
  c.strAdConfigLink.clear();
  c.mapAppCustomParam.clear();
  // Also drops whatever AdjustByRoomConfig narrowed for an earlier room.
  c.config = RoomConfig{};

  LoginParam& l = m_loginParam;
  l.bSetServerAddr = 0;
  l.dwMeetingModel = 0;
  l.bExitNormalOnMeetingRoom = 1;
  l.bMainSpeakerWhenException = 0;
  l.strLastLoginRoomName.clear();
  l.bLoginWithUnRegister = 0;
  l.bSaveUserPassword = 0;
  l.nUserLoginType = 1;
  l.dwLoginRoomID = 0;
  l.bAutoLogin = 0;
  l.bRunFromCmdLine = 0;

  GetDefaultNetParam(&m_networkParam);
  m_sysParam = SysParam{};

  m_avParam = AVParam{};
  m_avParam.strPhotoPath = DocumentsFolder() + "Photo";
  m_avParam.strTestSoundAudioPath = ConfSoundFolder() + "LoopyMusic.wav";

  m_audioParam.nCapDevIndex = 255;
  m_audioParam.nPlayDevIndex = 255;
  m_audioParam.nCapInput = 0;
  m_audioParam.nCapVolume = 100;
  m_audioParam.nPlayVolume = 100;
  GetDefaultAudioParam(&m_audioParam);

  // Each channel starts on the capture device and camera of its own number: channel 2 gets device
  // index 2.
  for (int i = 0; i < MAX_VIDEOCHANNEL_COUNT; ++i) {
    m_videoParam[i].nCapDevIndex = i;
    m_videoParam[i].nVideoInput = 0;
    m_videoParam[i].nVideoStandand = 1;
    GetDefaultVideoParam(&m_videoParam[i]);
    m_cameraParam[i] = CameraParam{};
    m_cameraParam[i].nDevIndex = i;
  }

  m_fileParam.strDownloadFilePath = DocumentsFolder() + "RecvFiles";
  m_recordParam = RecordParam{};
  m_recordParam.strRecordPath = ConfDefaultRecordFolder();
  m_localRecordParam = LocalRecordParam{};
  m_localRecordParam.strRecordPath = ConfDefaultRecordFolder();
  // The play list is moved aside and back because assigning a fresh MediaShareParam would empty
  // it.
  std::vector<std::string> playList = std::move(m_mediaShareParam.lsPlayList);
  m_mediaShareParam = MediaShareParam{};
  m_mediaShareParam.lsPlayList = std::move(playList);

  GetDefaultMsgNotifyParam(&m_msgNotifyParam);
  GetDefaultOSDParam(&m_osdParam);
  m_docShareParam = DocShareParam{};
  GetDefaultHotKeyDefParam(&m_hotKeyDef);
  m_nWaterMarkTimer = 1;
  m_userLastConfigInfo = UserLastConfigInfo{};
  m_captionParam = CaptionParam{};
}

// Null counts as empty. An empty config path makes LoadConfigXml refuse, and either one empty
// makes ReloadConfig refuse. The data folder gets a closing slash, "/data" becoming "/data/",
// because GetUserDataPath appends a directory name straight to it.
void CConfConfig::SetConfigPath(const char* configPath, const char* dataFolder) {
  m_strConfigPath = configPath ? configPath : "";
  m_strDataFolder = dataFolder ? dataFolder : "";
  if (!m_strDataFolder.empty() && m_strDataFolder.back() != '/') m_strDataFolder += '/';
}

void CConfConfig::SetDeviceID(const char* deviceId) { m_clientConfig.strDeviceID = deviceId ? deviceId : ""; }

// The directory name comes from the UserDataDirName custom parameter, so the answer depends on
// config.xml having been loaded. With folder "/data/" and name "u1" the result is "/data/u1/";
// without the parameter it is "/data/" itself.
void CConfConfig::GetUserDataPath(std::string* out) {
  if (!out) return;
  std::string dirName;
  ReadAppCustomParam("UserDataDirName", &dirName);
  *out = m_strDataFolder + dirName;
  if (out->empty() || out->back() != '/') *out += '/';
}

void CConfConfig::GetConfigDataFilePath(std::string* out) {
  if (!out) return;
  GetUserDataPath(out);
  *out += "/configData.xml";
}

// Lays the file's values over the current ones. Each failure returns before the first field is
// written, so false leaves the configuration as it was; missing elements are no failure and keep
// their present values.
bool CConfConfig::LoadConfigXml() {
  if (m_strConfigPath.empty()) return false;
  std::printf("config.xml:%s\n", m_strConfigPath.c_str());
  TiXmlDocument doc;
  if (!LoadXmlFile(&doc, m_strConfigPath, TIXML_ENCODING_UTF8)) {
    std::printf("config.xml ErrorId:%d ErrorCol:%d ErrorRow:%d.\nErrorDesc:%s\n", doc.ErrorId(), doc.ErrorCol(),
                doc.ErrorRow(), doc.ErrorDesc());
    return false;
  }
  TiXmlElement* root = doc.FirstChildElement("root");
  if (!root) {
    meetingcore::CoreLog("LoadClientConfig Not Found room element!");
    return false;
  }
  ClientConfig& c = m_clientConfig;
  RoomConfig& r = c.config;
  ConfigXmlString(root, "GroupName", &c.strGroupName);
  ConfigXmlString(root, "ProductName", &c.strProductName);
  ConfigXmlString(root, "Version", &c.strClientVersion);
  ConfigXmlNumber(root, "ProductSeries", &c.nSeries);
  ConfigXmlString(root, "ProductID", &c.strProductID);
  ConfigXmlNumber(root, "ClientType", &c.nClientType);
  ConfigXmlNumber(root, "TerminalType", &c.nTerminalType);
  ConfigXmlNumber(root, "ClientMode", &c.nClientMode);
  ConfigXmlNumber(root, "DownloadBitrate", &c.nDownloadBitrate);
  ConfigXmlNumber(root, "FrontSrvAppID", &c.wFrontSrvAppID);
  ConfigXmlNumber(root, "EntranceSrvAppID", &c.wEntranceSrvAppID);
  ConfigXmlNumber(root, "RoomAppID", &c.wRoomAppID);
  ConfigXmlNumber(root, "SupportScreenDevice", &c.bSupportScreenDevice);
  ConfigXmlNumber(root, "CameraVerticalMode", &c.bCameraVerticalMode);
  ConfigXmlNumber(root, "OverlayNameOnLocalVideo", &c.bOverlayNameOnLocal);
  ConfigXmlNumber(root, "OverlayNameOnRemoteVideo", &c.bOverlayNameOnRemote);
  ConfigXmlNumber(root, "ShowUserListTree", &c.bShowUserListTree);
  ConfigXmlNumber(root, "InitWndMode", &c.nInitWndMode);
  ConfigXmlNumber(root, "InitWndVideoRelayID", &c.nInitWndVideoRelayID);
  ConfigXmlNumber(root, "InitWndDataActive", &c.nInitWndDataActive);
  ConfigXmlNumber(root, "MaxVideoSplitCount", &c.nMaxVideoSplitCount);
  // The Max and Enable elements describe what this client can do at most; AdjustByRoomConfig later
  // combines them with the room's own settings.
  ConfigXmlNumber(root, "MaxFrameRate", &r.dwVideoFrameRate);
  ConfigXmlNumber(root, "MaxVideoWidth", &r.dwVideoWidth);
  ConfigXmlNumber(root, "MaxVideoHeight", &r.dwVideoHeight);
  ConfigXmlNumber(root, "MaxVideoBitrate", &r.dwVideoBitrate);
  ConfigXmlNumber(root, "MaxMediaBitrate", &r.dwMediaBitrate);
  ConfigXmlNumber(root, "SupportDualMode", &r.bEnableDualDisp);
  ConfigXmlNumber(root, "SupportMultiVideoChannel", &r.bEnableMultiVideo);
  ConfigXmlNumber(root, "EnableAudio", &r.bEnableAudio);
  ConfigXmlNumber(root, "EnableVideo", &r.bEnableVideo);
  ConfigXmlNumber(root, "EnableWB", &r.bEnableWB);
  ConfigXmlNumber(root, "EnableWEB", &r.bEnableWEB);
  // The element speaks of VNC, but the flag it sets is bEnableApp.
  ConfigXmlNumber(root, "EnableVNC", &r.bEnableApp);
  ConfigXmlNumber(root, "EnableMedia", &r.bEnableMedia);
  ConfigXmlNumber(root, "EnableChat", &r.bEnableChat);
  ConfigXmlNumber(root, "EnableFile", &r.bEnableFile);
  ConfigXmlNumber(root, "EnableVote", &r.bEnableVote);
  ConfigXmlNumber(root, "ClientEdition", &c.nEdition);
  ConfigXmlString(root, "AdConfig", &c.strAdConfigLink);

  // SetDefaultConfig does not empty this list, so without the clear every reload would append the
  // same servers again.
  c.lsDefServer.clear();
  if (TiXmlElement* list = root->FirstChildElement("DefaultServerList")) {
    for (TiXmlElement* server = list->FirstChildElement("Server"); server;
         server = server->NextSiblingElement("Server")) {
      // An empty Server element has no child node and is skipped, so it does not count as a
      // default server.
      if (const TiXmlNode* text = server->FirstChild()) c.lsDefServer.push_back(text->Value());
    }
  }
  // Only ever raised here; SetDefaultConfig puts it back to 0 before a reload looks at the list
  // again.
  if (c.lsDefServer.empty()) m_loginParam.bSetServerAddr = 1;

  // Since emplace keeps an existing entry, a value changed in the file takes effect only after
  // SetDefaultConfig has emptied the map, as ReloadConfig does.
  if (TiXmlElement* params = root->FirstChildElement("AppCustomParam")) {
    for (TiXmlElement* param = params->FirstChildElement("Param"); param;
         param = param->NextSiblingElement("Param")) {
      const char* name = param->Attribute("Name");
      const char* value = param->Attribute("Value");
      if (name && value) c.mapAppCustomParam.emplace(name, value);  // the first of a name wins
    }
  }
  return true;
}

// The order sets the precedence: defaults first, config.xml over them, the user's data last. The
// user's data also has to wait because its path can depend on a parameter from config.xml. If
// config.xml fails to load, the defaults have already replaced the former values and the user's
// data is not read.
bool CConfConfig::ReloadConfig() {
  if (m_strConfigPath.empty() || m_strDataFolder.empty()) return false;
  SetDefaultConfig();
  if (!LoadConfigXml()) return false;
  LoadUserConfig();
  return true;
}

// Takes the values from a fresh VideoParam, so they are changed in that struct. The capture device
// and video input are not copied, which lets a caller restore the encoding defaults without losing
// the chosen device. A new field has to be added here to be reset.
void CConfConfig::GetDefaultVideoParam(VideoParam* out) {
  if (!out) return;
  const VideoParam d;
  out->nEncoderID = d.nEncoderID;
  out->nEncoderMode = d.nEncoderMode;
  out->nFrameRate = d.nFrameRate;
  out->nVBRQuality = d.nVBRQuality;
  out->nBitrate = d.nBitrate;
  out->nKeyFrameInterval = d.nKeyFrameInterval;
  out->nWidth = d.nWidth;
  out->nHeigth = d.nHeigth;
  out->nVideoStandand = d.nVideoStandand;
  out->bAutoAdjust = d.bAutoAdjust;
  out->bDenoise = d.bDenoise;
  out->bShowSysTime = d.bShowSysTime;
  out->bShowUserName = d.bShowUserName;
  out->bVSlip = d.bVSlip;
  out->nVideoCsp = d.nVideoCsp;
  out->videoModal = d.videoModal;
}

// As for video, the capture and playback device indices are left as the caller has them.
void CConfConfig::GetDefaultAudioParam(AudioParam* out) {
  if (!out) return;
  const AudioParam d;
  out->nCapInput = d.nCapInput;
  out->nCapVolume = d.nCapVolume;
  out->nPlayVolume = d.nPlayVolume;
  out->bCapVolumeAutoAdjust = d.bCapVolumeAutoAdjust;
  out->nEncoderID = d.nEncoderID;
  out->nAEC = d.nAEC;
  out->nANS = d.nANS;
  out->nFEC = d.nFEC;
  out->nAGC = d.nAGC;
  out->nVAD = d.nVAD;
  out->bAutoAdjust = d.bAutoAdjust;
  out->bAudioEngine = d.bAudioEngine;
  out->nHowlDetect = d.nHowlDetect;
}

int32_t CConfConfig::GetClientConfig(ClientConfig* out) {
  if (out) *out = m_clientConfig;
  return 1;
}

// The output is cleared before the lookup, so a miss leaves an empty string and no stale text. A
// parameter present with an empty value still returns true, which is how the two cases differ.
bool CConfConfig::ReadAppCustomParam(const char* name, std::string* out) {
  if (out) out->clear();
  if (!name || !out) return false;
  const auto found = m_clientConfig.mapAppCustomParam.find(name);
  if (found == m_clientConfig.mapAppCustomParam.end()) return false;
  *out = found->second;
  return true;
}

// Replaces the whole record, including the custom parameters and any limits already narrowed for a
// room.
int32_t CConfConfig::SetClientConfig(const ClientConfig& config) {
  m_clientConfig = config;
  return 1;
}

// Merges the room's settings into the client's own, in place. Switches and counts can only shrink,
// so a second room starts from what the first one left; SetDefaultConfig followed by LoadConfigXml
// brings the full values back. Returns the bitrate floor chosen for media sharing.
uint32_t CConfConfig::AdjustByRoomConfig(const RoomConfig& room) {
  RoomConfig& c = m_clientConfig.config;
  for (uint8_t RoomConfig::*flag :
       {&RoomConfig::bEnableWB, &RoomConfig::bEnableWEB, &RoomConfig::bEnableApp, &RoomConfig::bEnableMedia,
        &RoomConfig::bEnableChat, &RoomConfig::bEnableFile, &RoomConfig::bEnableVote, &RoomConfig::bEnableAudio,
        &RoomConfig::bEnableVideo, &RoomConfig::bEnableMultiVideo, &RoomConfig::bEnableDualDisp,
        &RoomConfig::bEnableAVMix}) {
    // A feature stays on only if both sides have it, and the result is always 0 or 1.
    c.*flag = (c.*flag && room.*flag) ? 1 : 0;
  }
  c.bWndMode = room.bWndMode;
  for (uint32_t RoomConfig::*count : {&RoomConfig::dwAudioBrdCount, &RoomConfig::dwVideoBrdCount,
                                      &RoomConfig::dwVideoRcvCountChair, &RoomConfig::dwVideoRcvCountAttender}) {
    c.*count = std::min(c.*count, room.*count);
  }
  // With no feature check installed the switch counts as off. When it is on, the room's picture
  // size is taken outright, even above the client's own maximum; when off, the smaller of each
  // dimension wins.
  const bool svc2 = m_featureCheck && m_featureCheck("sonvix.video.svc2.onoff", false);
  c.dwVideoWidth = svc2 ? room.dwVideoWidth : std::min(c.dwVideoWidth, room.dwVideoWidth);
  c.dwVideoHeight = svc2 ? room.dwVideoHeight : std::min(c.dwVideoHeight, room.dwVideoHeight);
  // Not a minimum: the room's bitrate replaces the client's even when it is higher.
  c.dwVideoBitrate = room.dwVideoBitrate;
  // The sharing rate follows the room only when the room lowers the client's limit; otherwise it
  // keeps its own setting. The media bitrate below works the same way.
  if (room.dwVideoFrameRate < c.dwVideoFrameRate) {
    c.dwVideoFrameRate = room.dwVideoFrameRate;
    m_mediaShareParam.nVideoFrameRate = room.dwVideoFrameRate;
  }
  if (room.dwMediaBitrate < c.dwMediaBitrate) {
    c.dwMediaBitrate = room.dwMediaBitrate;
    m_mediaShareParam.nVideoBitrate = room.dwMediaBitrate;
  }
  // A room window mode of 0 leaves the client's initial mode in place.
  if (room.bWndMode) m_clientConfig.nInitWndMode = room.bWndMode;
  c.dwRoomVideoWidth = room.dwVideoWidth;
  c.dwRoomVideoHeight = room.dwVideoHeight;
  // Runs last because it reads the merged counts and sizes and may lift the sharing values just
  // taken from the room.
  return ApplyMediaShareFloor();
}

// Picks the least frame rate and bitrate for media sharing and raises the current settings to
// them, never lowering them. A broadcast count of 2 gives 10 and 384000. Otherwise size decides:
// 1280x720 is wider than 720, giving 20 and 1024000, while 704x576 gives 15 and 512000.
uint32_t CConfConfig::ApplyMediaShareFloor() {
  const RoomConfig& c = m_clientConfig.config;
  const int levelByMode = c.dwVideoBrdCount == 0 ? 2 : c.dwVideoBrdCount == 2 ? 1 : 0;
  uint32_t frameRateFloor = 10;
  uint32_t bitrateFloor = 384000;
  if (levelByMode != 1) {
    int levelBySize = 0;
    if (c.dwVideoWidth > 720) {
      levelBySize = c.dwVideoWidth >= 1920 && c.dwVideoHeight >= 1080 ? 2 : 1;
    } else {
      // Height alone can lift a narrow picture: 720x1280 reaches level 1 here, though its width is
      // not above 720.
      levelBySize = c.dwVideoHeight >= 577 ? 1 : 0;
    }
    frameRateFloor = levelBySize > 0 ? 20 : 15;
    bitrateFloor = levelBySize > 0 ? 1024000 : 512000;
  }
  // If the room cut the sharing bitrate to 300000 and the floor is 384000, sharing uses 384000,
  // while dwMediaBitrate in the client's record stays at 300000.
  m_mediaShareParam.nVideoFrameRate = std::max(m_mediaShareParam.nVideoFrameRate, frameRateFloor);
  m_mediaShareParam.nVideoBitrate = std::max(m_mediaShareParam.nVideoBitrate, bitrateFloor);
  return bitrateFloor;
}

bool CConfConfig::ReadPreferServer(PreferServer* out) {
  if (!out) return false;
  *out = m_preferServer;
  return true;
}

int32_t CConfConfig::WritePreferServer(const PreferServer& server) {
  m_preferServer = server;
  return 1;
}

// The proxy address outlives the reset: it is moved out before the record is overwritten, then put
// back.
void CConfConfig::GetDefaultNetParam(NetworkParam* out) {
  if (!out) return;
  std::string proxyAddr = std::move(out->strProxyAddr);
  *out = NetworkParam{};
  out->strProxyAddr = std::move(proxyAddr);
}

// The voice prompt switch keeps the caller's value, so *out must already hold a meaningful one.
// The sound and chat paths are built afresh from the documents folder.
void CConfConfig::GetDefaultMsgNotifyParam(MsgNotifyParam* out) {
  if (!out) return;
  const uint8_t allowVoicePrompts = out->bAllowVoicePrompts;
  *out = MsgNotifyParam{};
  out->bAllowVoicePrompts = allowVoicePrompts;
  out->strMsgNotifyAudioPath = ConfSoundFolder() + "notify.wav";
  out->strKnockNotifyAudioPath = ConfSoundFolder() + "knocking.wav";
  out->strChatmsgSavePath = DocumentsFolder() + "Chat";
}

void CConfConfig::GetDefaultOSDParam(VideoOSDParam* out) {
  if (out) *out = VideoOSDParam{};
}

// Only the enabling switch is reset; the rest of the record is left as it is. The result is 1 even
// for null.
int32_t CConfConfig::GetDefaultHotKeyDefParam(HotKeyDef* out) {
  if (out) out->bEnableHotKey = 0;
  return 1;
}

bool CConfConfig::IsEqualOEMInfo(const OEMInfo& info) {
  // The subtitle switch is the user's own choice, not part of the branding.
  const std::string OEMInfo::*texts[] = {
      &OEMInfo::sProductName, &OEMInfo::sCopyRight,    &OEMInfo::sCopyRightURL, &OEMInfo::sMsgBoxTitle,
      &OEMInfo::sMainTitle,   &OEMInfo::sHotLine,      &OEMInfo::sServiceLink,  &OEMInfo::sManualFile,
      &OEMInfo::sTutorialLink, &OEMInfo::sFAQLink,     &OEMInfo::sErrSrvAddr,   &OEMInfo::sErrUserName,
      &OEMInfo::sErrUserPwd,  &OEMInfo::sErrSrvPath,   &OEMInfo::sErrReportExe, &OEMInfo::sVersion,
      &OEMInfo::sAboutInfo};
  // Stops at the first text that differs. A field missing from the list above cannot make two
  // records unequal, so a new branding text must be added there.
  return std::all_of(std::begin(texts), std::end(texts),
                     [&](const std::string OEMInfo::*text) { return m_oemInfo.*text == info.*text; });
}

// Guards the per-channel arrays: valid ids run from 0 to MAX_VIDEOCHANNEL_COUNT - 1. The operation
// name serves only the log line written on refusal.
bool CConfConfig::ValidMediaId(uint8_t mediaId, const char* operation) const {
  if (mediaId < MAX_VIDEOCHANNEL_COUNT) return true;
  meetingcore::CoreLog("CConfConfig::%s refused media id %u.\n", operation, mediaId);
  return false;
}
