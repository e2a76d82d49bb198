#pragma once
// The records of the conference data that the core reads and fills: participants with
// their channels, rooms and group rooms, the client configuration, the login
// parameters and the role-permission records. Plain values, copied whole; the data
// container keeps the stored ones and grows these records in place.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/wtypes.h"

// One video channel of a participant, keyed by its media id.
struct VideoChannel {
  int32_t nCapDevIndex = 0;
  int32_t nOperation = 0;  // 1 added, 2 changed, 3 removed
  uint8_t bID = 0;
  uint8_t bState = 0;  // 2 open, 1 the server's third state, 0 closed
  uint8_t bHasVideo = 0;
  uint8_t bRecvVideo = 0;
  std::string strName;
};

// The video channels of one participant, keyed by media id and copied whole with the
// participant. Main thread only; no lock.
class CVideoChannelManager {
 public:
  CVideoChannelManager() = default;
  CVideoChannelManager(const CVideoChannelManager&) = default;
  CVideoChannelManager& operator=(const CVideoChannelManager&) = default;
  // Moves hand the channel nodes over; a record moved while sorted copies no channels.
  CVideoChannelManager(CVideoChannelManager&&) noexcept = default;
  CVideoChannelManager& operator=(CVideoChannelManager&&) noexcept = default;

  virtual ~CVideoChannelManager();
  virtual bool IsRecvVideo(uint32_t mediaId) const;
  // Any channel being received.
  virtual bool IsRecvVideo() const;
  // Inserts, or overwrites the channel stored under the same bID.
  virtual void AddChannel(const VideoChannel& channel);
  virtual bool RmvChannel(uint32_t mediaId);
  virtual void Clear();
  // Asks the server to close every open channel (state 2) of the user; the table itself
  // changes when the server's new state arrives.
  virtual void ClearStateDone(uint32_t dwUserID) const;
  // Overwrites every field, bID included; the key stays.
  virtual bool ModifyChannel(uint32_t mediaId, const VideoChannel& channel);
  virtual bool GetChannel(uint32_t mediaId, VideoChannel* out) const;
  // 255 when there is no such channel.
  virtual uint8_t GetChannelState(uint32_t mediaId) const;
  virtual bool SetChannelState(uint32_t mediaId, uint8_t state);
  virtual bool SetChannelDevIndex(uint32_t mediaId, int32_t index);
  virtual bool HasStateDone() const;
  virtual bool HasStateDoing() const;
  virtual uint32_t GetChannelCount() const;
  virtual const std::map<uint32_t, VideoChannel>& GetChannelMap() const;

  // The participant's current virtual device, kept for the user interface.
  int32_t m_nCurVirtualDev = -1;
  std::map<uint32_t, VideoChannel> m_mapChannel;  // media id -> channel
};

struct AudioChannel {
  int32_t nCapDevIndex = 0;
  int32_t nOperation = 0;
  uint8_t bID = 0;
  uint8_t bState = 0;  // 2 open
  uint8_t bHasAudio = 0;
  uint32_t dwSourceID = 0;
  std::string strName;
};

// One participant of a room.
struct RoomUserInfo {
  uint32_t dwUserID = 0;
  uint32_t dwShortNumber = 0;
  int32_t nSeatList = 0;
  uint32_t dwPrivateTalkDstUserID = 0;
  int32_t TerminalType = 1;
  uint8_t bUserState = 0;
  uint8_t bUserType = 0;
  uint8_t bUserRight = 0;
  uint8_t bUserLevel = 0;
  uint8_t bSex = 0;
  uint8_t bCallRight = 0;
  uint32_t dwBuyServer = 0;
  uint8_t bDataState = 0;
  uint8_t bVNCState = 0;
  uint8_t bVNCAudioID = 0;
  uint8_t bPrivateTalkState = 0;
  uint8_t bAudioShareID = 0;
  uint8_t bVideoShareID = 0;
  uint8_t bMediaShareState = 0;
  uint8_t bAudioOutMute = 0;
  uint8_t bGroupState = 0;
  uint8_t bEnableChat = 0;
  uint8_t bEnableOnlineInvitation = 0;
  uint8_t bWBMarkState = 0;
  uint8_t bRecordState = 0;
  uint8_t bSpeakerState = 0;
  uint8_t bEnableWaterMark = 0;
  CVideoChannelManager vclMgr;
  AudioChannel audioChannel;
  int32_t nDefVideoDevID = 0;
  std::string strUserIP;
  std::string strDeptID;
  std::string strNodeID;
  uint8_t bDataSharer = 0;
  uint8_t bSuperManager = 0;
  uint8_t bManager = 0;
  std::string strRole;
  std::string strLanguage;
  std::string strUserName;
  std::string strNickName;
  std::string strTel;
  std::string strMobile;
  std::string strEMail;
};

// One node of an organisation tree: kind 1 the server's node tree, 2 the department tree.
struct DeptNodeInfo {
  int32_t nNodeType = 0;
  std::string strNodeID;
  std::string strNodeName;
  std::string strParentID;
  int32_t nLevel = 0;
};

struct RoomServiceEntry {
  std::string strSrvAddr;
  std::string strSrvName;
};

// One room: an entry of the room list, the front server's login answer and the state of
// the current room (its flags) all in one record.
struct RoomInfo {
  uint32_t dwRoomID = 0;
  uint32_t dwRealRoomID = 0;
  uint16_t wRoomAppID = 0;
  uint32_t dwRoomUserID = 0;
  uint32_t dwShortNumber = 0;  // the user's short number in the room; 0 none
  uint32_t dwMaxUserCount = 0;
  uint32_t dwCurUserCount = 0;
  std::string strRoomName;
  std::vector<RoomServiceEntry> lsService;
  std::string strRoomNodeID;
  std::string strRoomSrvNodeID;
  std::string strToken;
  uint8_t bIsTopNode = 0;
  uint8_t bUserRight = 0;
  int32_t nVerifyMode = 0;
  int32_t nCompanyID = 0;
  uint8_t bH323VideoMode = 0;
  uint8_t bH323VideoNum = 0;
  uint8_t bRoomMode = 0;
  uint8_t bRoomLock = 0;
  uint8_t bEnableRecord = 0;
  uint8_t bEnableChat = 0;
  uint8_t bEnableP2PChat = 0;
  uint8_t bEnablePubChat = 0;
  uint8_t bEnableChatCheck = 0;  // 2 on, 1 off, 0 not sent
  uint8_t bEnableSendFile = 0;
  uint8_t bEnableSaveWB = 0;
  uint8_t bReservePresenterVideo = 0;
  uint8_t bEnableVoiceMotivation = 0;
  uint8_t bEnableMultiDataSharer = 0;
  uint8_t bEnableMultiLanguage = 0;
  int64_t tmStartTime = 0;  // meeting start on the local clock, seconds
};

// One group (breakout) room.
struct GroupRoomInfo {
  uint32_t dwRoomID = 0;
  uint32_t dwCreator = 0;
  uint32_t dwLocalTime = 0;
  uint32_t dwDuration = 0;
  uint32_t dwMaxUserCount = 0;
  uint8_t bEnableJoin = 0;
  uint8_t bEnableLeave = 0;
  std::string strTheme;
  std::string strRoomSrvNodeID;
  std::string strSrvAddr;
  std::string strToken;
  std::map<uint32_t, RoomUserInfo> mapUser;
  std::map<uint32_t, uint32_t> mapUserRight;  // members to create the room with: user id -> right
};

// An operate right: who holds which right of which operation.
struct OperateRightInfo {
  int32_t Operation = 0;
  int32_t RightType = 0;
  uint32_t OccupiedUserID = 0;
  int32_t RightIndex = 0;
};

// Audio/video mixing parameters of the room.
struct AVMixAudioParam {
  int32_t EncoderID = 8;
  int32_t FecType = 0;
};
struct AVMixVideoParam {
  int32_t Width = 320;
  int32_t Height = 240;
  int32_t FrameRate = 10;
  int32_t EncoderID = 3;
  int32_t EncoderMode = 1;
  int32_t Bitrate = 64000;
  int32_t VBRQuality = 80;
  int32_t KeyFrameInterval = 10;
};

// The mixed picture's on-screen texts: date-time and user names.
struct AVMixOSDItem {
  int32_t Pos = 0;
  int32_t Size = 0;
  int32_t Color = 0;
};
struct AVMixOSDParam {
  AVMixOSDItem DateTime;
  AVMixOSDItem UserName;
};

// A chat message (6612). Texts are bounded as the room server bounds them.
struct ChatMsgInfo {
  int32_t nSerialNumber = -1;
  uint8_t bNeedCheck = 0;
  uint32_t dwColor = 0;
  uint32_t dwSrcUserID = 0;
  uint32_t dwSrcLiveUserID = 0;
  uint8_t bSrcUserType = 0;
  uint32_t dwDstUserID = 0;
  uint8_t bDstUserType = 0;
  uint32_t dwDstLiveUserID = 0;
  std::string strText;
  std::string strSrcLiveUserName;  // at most 511 bytes
};

// The font of a chat message, laid out as a Windows LOGFONT.
struct ChatFontInfo {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  char lfFaceName[32] = {};  // longer names are cut to 31 bytes
};

// The room's video polling (6633); the four small fields hold 4 bits each.
struct VideoPollingStateInfo {
  uint8_t bPollingType = 0;
  uint8_t bOperation = 0;
  uint8_t bScreen = 0;
  uint8_t bWindow = 0;
  uint32_t dwCurrentUserID = 0;
  uint32_t dwNextUserID = 0;
  uint32_t dwInterval = 0;
};

// One callee of a call-out, and the call-user table's record of that call.
struct CallUserInfo {
  uint32_t dwUserID = 0;
  bool bNotRoomUser = false;  // a number outside the room
  std::string strNumber;
  uint32_t dwCallUserID = 0;  // the call, the key of the call-user table
  std::string strNickName;
  uint8_t bSex = 0;
  std::string strCallNum{};  // the number or address called
  std::string strCallText{};
  uint32_t nCallState = 0;  // 801, 802 and 804 are active calls
  uint32_t dwRoomUserID = 0;  // the participant once the callee joined; 0 before
  uint8_t bCallFlag = 0;
};

// Feature switches and media limits of the client, narrowed by the room's.
struct RoomConfig {
  uint8_t bEnableWB = 1;
  uint8_t bEnableWEB = 1;
  uint8_t bEnableApp = 1;
  uint8_t bEnableMedia = 1;
  uint8_t bEnableChat = 1;
  uint8_t bEnableFile = 1;
  uint8_t bEnableVote = 1;
  uint8_t bEnableAudio = 1;
  uint8_t bEnableVideo = 1;
  uint8_t bEnableMultiVideo = 1;
  uint8_t bEnableDualDisp = 1;
  uint8_t bEnableAVMix = 1;
  uint8_t bWndMode = 0;
  uint32_t dwAudioBrdCount = 300;
  uint32_t dwVideoBrdCount = 300;
  uint32_t dwVideoRcvCountChair = 300;
  uint32_t dwVideoRcvCountAttender = 300;
  uint32_t dwVideoWidth = 1280;
  uint32_t dwVideoHeight = 720;
  uint32_t dwVideoBitrate = 512;
  uint32_t dwVideoFrameRate = 15;
  uint32_t dwMediaBitrate = 256;
  uint32_t dwRoomVideoWidth = 0;
  uint32_t dwRoomVideoHeight = 0;
};

// The client configuration.
struct ClientConfig {
  std::string strClientVersion = "0.0.0.0";
  std::string strGroupName;
  std::string strProductName = "KQDesktop";
  std::string strProductID;
  uint16_t wFrontSrvAppID = 20;
  uint16_t wEntranceSrvAppID = 0;
  uint16_t wRoomAppID = 11;
  int32_t nSeries = 1;
  int32_t nClientType = 1;
  int32_t nTerminalType = 31;
  int32_t nDownloadBitrate = 256000;
  int32_t nClientMode = 1;
  uint8_t bCameraVerticalMode = 0;
  uint8_t bUseVirtualChannel = 0;
  uint8_t bSupportScreenDevice = 0;
  uint8_t bShowUserListTree = 0;
  uint8_t bOverlayNameOnLocal = 1;
  uint8_t bOverlayNameOnRemote = 0;
  int32_t nInitWndMode = 1;
  int32_t nInitWndVideoRelayID = 0;
  int32_t nInitWndDataActive = 1;
  int32_t nMaxVideoSplitCount = 16;
  uint8_t bDataFullMode = 1;
  int32_t nEdition = 1;
  std::string strAdConfigLink;
  std::vector<std::string> lsDefServer;
  std::map<std::string, std::string> mapAppCustomParam;
  RoomConfig config;
  std::string strDeviceID;
  uint8_t bNoVideoDeviceName = 0;  // the join leaves video channel names empty
};

// The user's login parameters.
struct LoginParam {
  uint8_t bSetServerAddr = 0;
  std::vector<std::string> lsServerAddr;
  std::string strLastServerAddr;
  std::vector<std::string> lsUserName;
  std::string strLastUserName;
  std::vector<std::string> lsNickName;
  std::string strLastNickName;
  uint32_t dwMeetingModel = 0;
  uint8_t bExitNormalOnMeetingRoom = 1;
  uint8_t bMainSpeakerWhenException = 0;
  std::string strLastLoginRoomName;
  std::string strUserPassword;
  std::string strRoomPassword;
  uint8_t bLoginWithUnRegister = 0;
  uint8_t bSaveUserPassword = 0;
  int32_t nUserLoginType = 1;
  int32_t nJoinType = 0;
  std::string strLoginAddrLink;
  uint32_t dwLoginRoomID = 0;
  uint8_t bAutoLogin = 0;
  uint8_t bRunFromCmdLine = 0;
  std::string strRunSeq;
  std::string token;
};

// The network settings of the login: server port, proxy, media-path switches.
struct NetworkParam {
  uint8_t bSetServerPort = 0;
  uint32_t dwServerPort = 1089;
  uint8_t bUserProxy = 0;
  int32_t nProxyType = 0x4003;  // 0x4000 none, 0x4001 HTTP, 0x4002 SOCKS4, 0x4003 SOCKS5
  char strProxyIP[32] = {};
  uint16_t wProxyPort = 1080;
  char strUserName[64] = {};
  char strPassword[64] = {};
  std::string strProxyAddr;
  uint8_t bEnableQos = 0;
  uint8_t bPreferLoginIP = 1;
  uint8_t bReuseUdpPort = 1;
  uint32_t dwMTU = 1024;
};

// One role of the room and the permissions it holds.
struct RoleInfo {
  std::string code;
  std::set<std::string> permissions;
};

// One node of the room's permission tree.
struct RolePermissionInfo {
  int32_t rolePermissionType = 0;  // index in the permission-name table
  std::string code;
  std::string parent;
  std::set<std::string> sub;
};

// What the reader hands on from the login replies.

// The bundle configuration's product id and version (the update check sends them and
// compares with the server's versions).
struct BundleConfig {
  std::string strProductID;
  std::string strVersion;
};

// Front user login reply (30001).
struct FrontUserLoginInfo {
  uint32_t dwLocalUserID = 0xFFFFFFFF;
  std::string strLocalNodeID;
};

// Entrance configuration reply (1100): the configuration-centre address without its
// scheme and the resolve entries {number, pieces of its list} in document order.
struct EntranceConfigInfo {
  std::string strConfigCenterAddr;
  std::vector<std::pair<int32_t, std::vector<std::string>>> lsResolve;
};

// Room video setting of the room login reply (6601 AVSetting).
struct RoomAVSetting {
  uint8_t bUseSetting = 0;
  uint8_t bValid = 0;
  int32_t nVideoCodec = 0;
  int32_t nVideoSize = 0;
  int32_t nVideoEncoderMode = 0;
  int32_t nVideoQuality = 0;
  int32_t nVideoBitrate = 0;
  int32_t nVideoWidth = 0;
  int32_t nVideoHeight = 0;
  int32_t videoModal = 0;  // the room login stores 3, the mode a remote video request answers with
};

struct RoomServerEntry {
  uint16_t wAppID = 0;
  uint32_t dwCheckCode = 0;
  std::string strAddr;
  GUID guid{};
};

// Room services of the room login reply (6601).
struct RoomServiceInfo {
  std::string strVersion;
  uint8_t bSupportFSP = 0;
  uint8_t bSupportJWP = 0;  // the room's meeting tunnel may ride the signed-in online connection
  RoomServerEntry avServer;
  RoomServerEntry vncServer;
  RoomServerEntry wbDocServer;
  RoomServerEntry webDocServer;
  RoomServerEntry filesServer;  // application id and address only
};
