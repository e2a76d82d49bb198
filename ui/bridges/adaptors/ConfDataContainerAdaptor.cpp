/*
 * Puts the meeting core behind one object for the user interface: calls go to m_container, with
 * ids narrowed to the core's widths and interface objects converted to core records and back.
 * Starting comes first, since the config and userMgr handles are set, and the adaptor registered
 * as language and meeting data store, after the core has started. Login and network values pass
 * through the container's cache and reach the configuration in a separate step. The largest piece
 * of logic prepares the stored camera settings when a user enters a room, from the room's
 * settings, the client's limits and the front server's maxima.
 */
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/VideoParamUtil.h"
#include "platform/foundation/NSBundle.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/conversions/ConfigConversions.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"

namespace {

// The default camera size rows: width, height, frame rate.
struct CameraRow {
  // Unsigned, like the client limits, because std::min needs both its arguments to have the same
  // type.
  uint32_t width, height;
  int32_t frameRate;
};
// The rows differ in frame rate alone. The room-settings branch of initVideoParam takes the rate
// from here, while its defaults branch takes the width and height.
constexpr CameraRow kCameraRows[2] = {{640, 480, 10}, {640, 480, 15}};
// initVideoParam rewrites the stored settings of media ids 0 to 5, one set for each.
constexpr int kCameraSets = 6;
// Below this bit rate (bit/s) a camera encodes at a constant rate (mode 2), else mode 1.
constexpr int32_t kVbrFloor = 128000;
// The file type of the room's root folder.
constexpr uint16_t kRootFolderType = 4;

// The order matters: the width correction works on a record already corrected with false, and the
// wanted orientation is applied last, so the width step never sees the portrait result.
void CorrectVideoParam(VideoParam* param, bool portrait) {
  VideoParamUtil::CorrectVideoParamByOrientation(param, false);
  VideoParamUtil::CorrectVideoParamByWidth(param);
  VideoParamUtil::CorrectVideoParamByOrientation(param, portrait);
}

// A negative setting turns into a very large number, so the std::min calls that use this pick the
// client limit instead: -1 becomes 4294967295 and loses to a limit of 1280.
uint32_t Unsigned(int32_t value) { return static_cast<uint32_t>(value); }

}  // namespace

// call_once lets several threads ask for the first instance while just one builds it. The static
// pointer keeps ownership, so callers must not delete what they get.
ConfDataContainerAdaptor* ConfDataContainerAdaptor::getInstance() {
  static std::once_flag once;
  static std::shared_ptr<ConfDataContainerAdaptor> shared;
  std::call_once(once, [] { shared = std::make_shared<ConfDataContainerAdaptor>(CConfDataContainer::GetInstance()); });
  return shared.get();
}

ConfDataContainerAdaptor::ConfDataContainerAdaptor(CConfDataContainer* container) : m_container(container) {}

// Each slot is cleared only if it still points here. Another adaptor that has registered since
// then keeps its place, and no slot is left pointing at a destroyed object.
ConfDataContainerAdaptor::~ConfDataContainerAdaptor() {
  if (UiServices::languageStore() == this) UiServices::setLanguageStore(nullptr);
  if (UiServices::meetingDataStore() == this) UiServices::setMeetingDataStore(nullptr);
}

bool ConfDataContainerAdaptor::initDataContainer() {
  return initDataContainerWithConfig(NSBundle::mainBundle()->pathForResource("config", "xml"));
}

bool ConfDataContainerAdaptor::initDataContainerWithConfig(const std::string& bundleConfig) {
  if (bundleConfig.empty()) return false;
  // A started container is not started again, and its configuration is not read anew
  // under the running core: NO, and the first start's handles stay.
  if (m_container->GetComponentFactory()) return false;
  // A configuration that does not load or a core that does not start answers NO and
  // sets no handles.
  if (!m_container->InitConfig(bundleConfig.c_str(), str_localDirPath.c_str())) return false;
  // Runs after InitConfig has loaded the configuration. The handles below are fetched once both
  // steps have succeeded, and registration comes last, so whoever finds this adaptor through
  // UiServices finds its handles set.
  if (!m_container->Init("", str_localDirPath.c_str())) return false;
  config = std::make_shared<ConfConfigAdaptor>(m_container->GetConfConfig());
  userMgr = UserMgrAdaptor::initWithUserMgr(m_container->GetUserManager());
  UiServices::setLanguageStore(this);
  UiServices::setMeetingDataStore(this);
  return true;
}

// An adaptor built on a container other than the process-wide one leaves the presence service
// alone and releases just its own container.
void ConfDataContainerAdaptor::releaseDataContainer() {
  // The process's presence service holds the online manager this release frees.
  if (m_container == CConfDataContainer::GetInstance()) PaasOnlineManager::instance().releasePaasOnline();
  m_container->Release();
}
void ConfDataContainerAdaptor::destroyComponent() { m_container->DestroyComponent(); }
void ConfDataContainerAdaptor::exitRoom() { m_container->ExitRoom(); }

// The results are the interface's own step numbers, not the core's state values. The two must not
// be mixed: the front-server login state has the value 4 but gives 0 here, while step 4 means the
// main room.
int64_t ConfDataContainerAdaptor::getAppStep() {
  switch (m_container->GetCurStateType()) {
    case CONF_STATE_LOGIN: return 1;
    case CONF_STATE_SELECT_ROOM: return 2;
    case CONF_STATE_STARTUP_ROOM: return 3;
    case CONF_STATE_MAIN_ROOM: return 4;
    default: return 0;  // the front-server login (4) among them
  }
}

void ConfDataContainerAdaptor::resetErrorCode() { m_container->m_dwErrorCode = 0; }

bool ConfDataContainerAdaptor::checkNewFeatureSupported(int64_t feature) {
  return m_container->CheckNewFeatureSupported(int32_t(feature), false);
}

// The casts keep the low 32 bits of the ids and the low 8 bits of the media id, so callers must
// pass values in range: a media id of 256 would arrive as 0.
bool ConfDataContainerAdaptor::startRecvVideo(uint64_t userId, uint64_t renderId, uint64_t mediaId) {
  return m_container->StartRecvVideo(uint32_t(userId), uint32_t(renderId), uint8_t(mediaId));
}

void ConfDataContainerAdaptor::stopRecvVideo(uint64_t userId, uint64_t mediaId) {
  m_container->StopRecvVideo(uint32_t(userId), uint8_t(mediaId));
}

void ConfDataContainerAdaptor::startRecvUserAudio(uint64_t userId) { m_container->StartRecvUserAudio(uint32_t(userId)); }
void ConfDataContainerAdaptor::stopRecvUserAudio(uint64_t userId) { m_container->StopRecvUserAudio(uint32_t(userId)); }
bool ConfDataContainerAdaptor::setVideoDeviceParam(uint8_t index) { return m_container->SetVideoDeviceParam(index); }
void ConfDataContainerAdaptor::enableVideoDevices(bool enable) { m_container->EnableVideoDevices(enable); }

// True says that the request was handed on, not that playback is running; the container's call is
// not checked. startAudioCapture answers in the same way.
bool ConfDataContainerAdaptor::startAudioPlayer() {
  m_container->StartAudioPlayer();
  return true;
}

bool ConfDataContainerAdaptor::startAudioCapture() {
  m_container->StartAudioCapture();
  return true;
}

// The object is converted into a local record first, so one that does not convert gives false
// before the container is touched. The audio and camera versions below follow the same pattern.
bool ConfDataContainerAdaptor::applyVideoParam(const VideoParamObj* param) {
  VideoParam record;
  if (!VideoParamObjToVideoParam(param, record)) return false;
  return m_container->ApplyVideoParam(record, 0);
}

bool ConfDataContainerAdaptor::applyAudioParam(const AudioParamObj* param) {
  AudioParam record;
  if (!AudioParamObjToAudioParam(param, record)) return false;
  return m_container->ApplyAudioParam(record, 0);
}

bool ConfDataContainerAdaptor::applyCameraParem(const CameraParamObj* param, uint8_t mediaId) {
  CameraParam record;
  if (!CameraParamObjToCameraParam(param, record)) return false;
  return m_container->ApplyCameraParam(record, mediaId);
}

bool ConfDataContainerAdaptor::modifyDeviceMap(int64_t deviceId) { return m_container->ModifyDeviceMap(int32_t(deviceId)); }

bool ConfDataContainerAdaptor::modifyDefaultDevice(int64_t deviceId) {
  return m_container->ModifyDefaultDevice(int32_t(deviceId));
}

bool ConfDataContainerAdaptor::applyNetParam(const NetworkParamObj* param) {
  NetworkParam record;
  // The record starts from the cached login network values, so a field that the conversion leaves
  // alone, such as the proxy when the object has none, keeps its cached value instead of a blank
  // one.
  m_container->GetLoginNetworkParamFromCache(&record);
  if (!NetworkParamObjToNetworkParam(param, record)) return false;
  return m_container->ApplyNetParam(record);
}

// Fills the camera sets anew when the user or room differs from the stored stamp, from the room's
// settings if it has them in use and from the defaults otherwise. The front server's maxima are
// then applied on top, whether or not the stamp matched. The stamp is updated at the end, after
// the sets it vouches for.
void ConfDataContainerAdaptor::initVideoParam() {
  IConfConfig* conf = m_container->GetConfConfig();
  if (!conf) return;
  ClientConfig client;
  conf->GetClientConfig(&client);
  UserLastConfigInfo stamp;
  conf->ReadUserLastConfigInfo(&stamp);
  RoomUserInfo local;
  m_container->GetUserManager()->GetLocalUser(&local);
  RoomInfo room;
  m_container->GetRoomInfo(&room);

  // Refers into the local client record, so the limits stay valid and unchanged for the whole
  // method.
  const RoomConfig& limits = client.config;
  const bool portrait = client.bCameraVerticalMode != 0;
  // Both ids must match. A stamp for user 7 in room 100 does not cover user 7 in room 200, so
  // entering room 200 fills the sets again; coming back to room 100 afterwards does so once more.
  const bool stampMatches = stamp.UserID == local.dwUserID && stamp.RoomID == room.dwRoomID;
  // Row 0, with 10 frames, needs dual display off and a count of exactly 2. Any other case gives
  // row 1 with 15 frames: a count of 1, for example, or a count of 2 with dual display on.
  const CameraRow& row = kCameraRows[(limits.bEnableDualDisp || limits.dwVideoBrdCount != 2) ? 1 : 0];
  const RoomAVSetting& server = m_container->GetRoomAVSetting();
  bool changed = false;

  if (!stampMatches && server.bUseSetting) {
    for (uint8_t mediaId = 0; mediaId < kCameraSets; ++mediaId) {
      VideoParam param;
      // Starts from the stored set, so fields not assigned below keep what was stored. The
      // defaults branch differs here: it starts from the configuration's defaults and drops the
      // stored values.
      conf->ReadVideoParam(&param, mediaId);
      param.nEncoderID = server.nVideoCodec;
      param.nVBRQuality = server.nVideoQuality;
      param.videoModal = server.videoModal;
      // Width and height are capped separately. A room asking for 1920 by 1080 under limits of
      // 1280 by 720 gets 1280 by 720, but under limits of 1280 by 1080 it gets 1280 by 1080,
      // before the corrections below.
      param.nWidth = int32_t(std::min(Unsigned(server.nVideoWidth), limits.dwVideoWidth));
      param.nHeigth = int32_t(std::min(Unsigned(server.nVideoHeight), limits.dwVideoHeight));
      // Kept in range whatever the room announced.
      const uint64_t bitrate = uint64_t(std::min(Unsigned(server.nVideoBitrate), limits.dwVideoBitrate)) * 1000u;
      // The product is formed in 64 bits because it can exceed 32. A setting of 512 gives 512000,
      // while 3000000 gives 3000000000, which is cut to 2147483647 so that the signed field cannot
      // turn negative.
      param.nBitrate = int32_t(std::min<uint64_t>(bitrate, INT32_MAX));
      param.nFrameRate = row.frameRate;
      // Must follow the bit rate assignment, since it tests the capped value: 127 becomes 127000
      // and gives mode 2, 128 becomes 128000 and gives mode 1.
      param.nEncoderMode = param.nBitrate < kVbrFloor ? 2 : 1;
      CorrectVideoParam(&param, portrait);
      conf->WriteVideoParam(param, mediaId);
    }
    changed = true;
  } else if (!stampMatches) {
    // Reached when the room has no settings in use. Only the size is capped by the client limits
    // here; the other fields, frame rate included, come from the configuration's defaults before
    // the corrections.
    for (uint8_t mediaId = 0; mediaId < kCameraSets; ++mediaId) {
      VideoParam param;
      conf->GetDefaultVideoParam(&param);
      param.nWidth = int32_t(std::min(row.width, limits.dwVideoWidth));
      param.nHeigth = int32_t(std::min(row.height, limits.dwVideoHeight));
      CorrectVideoParam(&param, portrait);
      conf->WriteVideoParam(param, mediaId);
    }
    changed = true;
  }

  IFrontServices* front = UiServices::frontServices();
  // Not tied to the stamp, so with such a server every call rewrites the size and frame rate of
  // all sets, even for the same user and room. The read picks up what the branches above have just
  // written.
  if (front && front->isSupportSVCServer()) {
    const uint32_t maxWidth = front->svc2MaxWidth();
    const uint32_t maxHeight = front->svc2MaxHeight();
    const uint32_t maxFrameRate = front->svc2Maxfr();
    for (uint8_t mediaId = 0; mediaId < kCameraSets; ++mediaId) {
      VideoParam param;
      conf->ReadVideoParam(&param, mediaId);
      // A maximum counts if it lies between 1 and the client limit; otherwise the limit is used.
      // With a limit of 1280, 640 stays 640, while 0 and 1920 both give 1280. The frame rate
      // follows the same rule.
      param.nWidth = int32_t(maxWidth >= 1 && maxWidth <= limits.dwVideoWidth ? maxWidth : limits.dwVideoWidth);
      param.nHeigth = int32_t(maxWidth != 0 ? std::min(maxHeight, limits.dwVideoHeight) : limits.dwVideoHeight);
      param.nFrameRate = int32_t(maxFrameRate >= 1 && maxFrameRate <= limits.dwVideoFrameRate ? maxFrameRate
                                                                                                : limits.dwVideoFrameRate);
      conf->WriteVideoParam(param, mediaId);
    }
    changed = true;
  }

  // Only the two ids are replaced; the rest of the stamp goes back as it was read. With this stamp
  // stored, the next call for the same user and room skips both filling branches.
  if (changed) {
    stamp.UserID = local.dwUserID;
    stamp.RoomID = room.dwRoomID;
    conf->WriteUserLastConfigInfo(stamp);
  }
}

// Hands out the room's values as announced, without the client limits, the orientation corrections
// or the multiplication by 1000 that initVideoParam applies: a bit rate of 512 stays 512. It does
// not look at bUseSetting, and the frame rate is not taken from the room.
bool ConfDataContainerAdaptor::getSrvVideoParam(VideoParamObj* param) {
  const RoomAVSetting& server = m_container->GetRoomAVSetting();
  VideoParam record;
  record.nEncoderID = server.nVideoCodec;
  record.nEncoderMode = server.nVideoEncoderMode;
  record.nVBRQuality = server.nVideoQuality;
  record.nBitrate = server.nVideoBitrate;
  record.nWidth = server.nVideoWidth;
  record.nHeigth = server.nVideoHeight;
  record.videoModal = server.videoModal;
  return VideoParamToVideoParamObj(record, param);
}

void ConfDataContainerAdaptor::WriteUserDefVideoDevID(uint64_t userId, const VideoChannelObj* channel,
                                                      int64_t defVideoDevId) {
  VideoChannel record;
  if (!VideoChannelObjToVideoChannel(channel, record)) return;
  m_container->GetConfMsgProcessor()->WriteUserVideoInfoWithDefault(uint32_t(userId), record, int32_t(defVideoDevId));
}

// Elements whose conversion answers false are left out, so the core may receive fewer rooms than
// were passed. A null array still leads to a call, with an empty list.
void ConfDataContainerAdaptor::addRoomListInfo(const NSArray* rooms) {
  std::vector<RoomInfo> list;
  if (rooms) {
    for (const Id& element : rooms->items()) {
      RoomInfo room;
      if (RoomInfoObjToRoomInfo(ns_cast<RoomInfoObj>(element).get(), room)) list.push_back(std::move(room));
    }
  }
  m_container->AddRoomListInfo(list);
}

void ConfDataContainerAdaptor::setCurrentRoomInfoByID(uint64_t roomId, const std::string& nodeId) {
  m_container->SetCurrentRoomInfoByID(uint32_t(roomId), nodeId.c_str());
}

void ConfDataContainerAdaptor::setCurrentRoomInfo(const RoomInfoObj* room) {
  RoomInfo record;
  if (RoomInfoObjToRoomInfo(room, record)) m_container->SetCurrentRoomInfo(record);
}

void ConfDataContainerAdaptor::setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) {
  setCurrentRoomInfo(room.get());
}

bool ConfDataContainerAdaptor::getCurrentRoomInfo(RoomInfoObj* room) {
  RoomInfo record;
  m_container->GetRoomInfo(&record);
  return RoomInfoToRoomInfoObj(record, room);
}

bool ConfDataContainerAdaptor::getRoomConfig(RoomConfigObj* roomConfig) {
  RoomConfig record;
  m_container->GetRoomConfig(&record);
  return RoomConfigToRoomConfigObj(record, roomConfig);
}

void ConfDataContainerAdaptor::addGroupRoom(const NSArray* rooms) {
  std::vector<GroupRoomInfo> list;
  if (rooms) {
    for (const Id& element : rooms->items()) {
      GroupRoomInfo room;
      GroupRoomInfoObjToGroupRoomInfo(ns_cast<GroupRoomInfoObj>(element).get(), room);
      list.push_back(std::move(room));
    }
  }
  m_container->AddGroupRoom(list);
}

// Elements that are not numbers are skipped. A null array reaches the container as an empty list.
void ConfDataContainerAdaptor::delGroupRoom(const NSArray* roomIds) {
  std::vector<uint32_t> ids;
  if (roomIds)
    for (const Id& element : roomIds->items())
      if (auto number = ns_cast<NSNumber>(element)) ids.push_back(uint32_t(number->integerValue()));
  m_container->DelGroupRoom(ids);
}

// When the container does not know the room, the caller's object is left untouched.
bool ConfDataContainerAdaptor::getGroupRoomInfo(uint64_t roomId, GroupRoomInfoObj* room) {
  GroupRoomInfo record;
  if (!m_container->GetGroupRoomInfo(uint32_t(roomId), &record)) return false;
  GroupRoomInfoToGroupRoomInfoObj(record, room);
  return true;
}

void ConfDataContainerAdaptor::updateGroupRoomInfo(const GroupRoomInfoObj* room) {
  GroupRoomInfo record;
  if (GroupRoomInfoObjToGroupRoomInfo(room, record)) m_container->UpdateGroupRoomInfo(record);
}

bool ConfDataContainerAdaptor::isGroupRoomMode() { return m_container->IsGroupRoomMode(); }
bool ConfDataContainerAdaptor::readySwitchGroupRoom(uint64_t roomId) {
  return m_container->ReadySwitchGroupRoom(uint32_t(roomId));
}
bool ConfDataContainerAdaptor::readySwitchMainRoom() { return m_container->ReadySwitchMainRoom(); }
void ConfDataContainerAdaptor::closeLoginSession() { m_container->CloseLoginSession(); }
void ConfDataContainerAdaptor::closeMainSession() { m_container->CloseMainSession(); }
void ConfDataContainerAdaptor::closeMainRoomSessionID() { m_container->CloseMainRoomSession(); }

// Appends to the array without clearing it, so a caller that reuses an array keeps the earlier
// entries in front.
void ConfDataContainerAdaptor::getRooFilemList(NSMutableArray* files) {
  if (!files) return;
  for (const WFILELISTITEM& item : m_container->GetRoomFileList()) {
    auto object = std::make_shared<FileListItemObj>();
    FileListItemToFileListItemObj(item, object.get());
    files->addObject(object);
  }
}

// Collects the list into a fresh array and returns the guid of the first root folder entry that
// has one, as a new string. A root entry without a guid is passed over, and null means that none
// matched.
std::shared_ptr<NSString> ConfDataContainerAdaptor::rootGuid() {
  auto files = NSMutableArray::make();
  getRooFilemList(files.get());
  for (const Id& element : files->items()) {
    auto file = ns_cast<FileListItemObj>(element);
    if (file && file->wFileType == kRootFolderType && file->guidFile)
      return NSString::from(file->guidFile->utf8());
  }
  return nullptr;
}

void ConfDataContainerAdaptor::getLoginParamFromCache(LoginParamObj* param) {
  LoginParam record;
  m_container->GetLoginInfoFromCache(&record);
  LoginParamToLoginParamObj(record, param);
}

void ConfDataContainerAdaptor::getNetworkParamFromCache(NetworkParamObj* param) {
  NetworkParam record;
  m_container->GetLoginNetworkParamFromCache(&record);
  NetworkParamToNetworkParamObj(record, param);
}

// Unlike the network version below, this starts from a new record rather than the cached one, so
// the object has to carry the complete login.
void ConfDataContainerAdaptor::setLoginParamToCache(const LoginParamObj* param) {
  LoginParam record;
  if (LoginParamObjToLoginParam(param, record)) m_container->SetLoginInfoToCache(record);
}

void ConfDataContainerAdaptor::setLoginNetworkParamToCache(const NetworkParamObj* param) {
  NetworkParam record;
  m_container->GetLoginNetworkParamFromCache(&record);
  if (NetworkParamObjToNetworkParam(param, record)) m_container->SetLoginNetworkParamToCache(record);
}

// Both cached records are read before either is written. They go into the configuration object;
// saveConfig is not called from here.
void ConfDataContainerAdaptor::saveLoginInfoCacheToConfig(bool /*onLogin*/) {
  IConfConfig* conf = m_container->GetConfConfig();
  if (!conf) return;
  LoginParam login;
  m_container->GetLoginInfoFromCache(&login);
  NetworkParam network;
  m_container->GetLoginNetworkParamFromCache(&network);
  conf->SetLoginInfo(login);
  conf->SetNetworkParam(network);
}

// Builds the login for a join from the stored one and overlays the four join fields. The stored
// password for the room is replaced even when the given one is empty. The changes stay in the
// returned object and are not written back. Null means that the container has not been started
// through this adaptor or that the stored login could not be read.
Id ConfDataContainerAdaptor::loginParamForJoin(const JoinLoginFields& fields) {
  if (!config) return nullptr;
  auto login = std::make_shared<LoginParamObj>();
  if (!config->ReadLoginParam(login.get())) return nullptr;
  login->nUserLoginType = fields.nUserLoginType;
  login->bLoginWithUnRegister = fields.bLoginWithUnRegister ? 1 : 0;
  login->strRoomPassword = NSMutableString::make(fields.strRoomPassword);
  login->nJoinType = fields.nJoinType;
  return login;
}
