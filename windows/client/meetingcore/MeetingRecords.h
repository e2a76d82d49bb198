#pragma once
// The remaining records that server messages and room commands carry: servers and
// domains of the login path, room items, calls, votes, polling, remote device
// parameters, interpretation, product functions and the live-output settings. Plain
// values with their defaults; a copy copies every member.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/wtypes.h"
#include "windows/client/meetingcore/AVParamRecords.h"

namespace meetingcore {

struct ServerAddress {
  int32_t nPort = 0;
  std::wstring strHost;
};

struct ServerParam {
  int32_t nServerType = 0;  // 0 entrance, 1 front; further kinds in the login reply
  int32_t nAppID = 0;
  int32_t nCheckCode = 0;
  GUID guid{};
  std::list<ServerAddress> lsAddress;
  std::wstring strLink;
  std::wstring strSpare;

  // strLink becomes "tcp:<host>:<port>;" for every address with a host, in list order,
  // port 0 standing for 1089. An item longer than 127 characters, or a host holding the
  // item separator ';', is skipped (logged), never cut. False when the link stays empty.
  bool BuildLink();
};

struct RoomSrvInfo {
  std::wstring strVersion;
  uint8_t bSupportJWP = 0;
  std::map<int32_t, ServerParam> mapServer;  // server kind -> address record
};

// One pinned port of a host and the fixed addresses it resolves to.
struct HostResolveEntry {
  int32_t nPort = 0;
  std::list<std::string> lsAddress;
};

// The entrance reply's host pinning: a host and its fixed addresses.
struct HostResolve {
  std::string strHost;
  std::list<HostResolveEntry> lsResolve;
};

struct LocalDoMainInfo {
  uint32_t dwLocalUserID = 0;
  std::string strLocalNodeID;
  std::string strServerVersion;
};

struct OSDEntry {
  int32_t nPosition = 0;
  int32_t nFontSize = 0;
  uint32_t dwColor = 0;  // 0xRRGGBB
};

struct VideoOSDParam {
  OSDEntry dateTime{1, 9, 0xFFFFFF};
  OSDEntry second{2, 12, 0xFFFFFF};
  OSDEntry userName{4, 12, 0xFF9731};
};

struct MeetingSubtitle {
  int32_t nType = 0;
  int32_t nAlignment = 0;
  int32_t nDuration = 0;
  uint32_t dwFontColor = 0;
  int32_t nFontSize = 0;
  std::wstring strContent;
};

struct SystemMsg {
  int32_t nType = 1;
  int32_t nID = 0;
  std::wstring strText;
};

struct OperateRightsData {
  int32_t nOperation = 0;
  int32_t nRightType = 0;
  uint32_t dwOccupiedUserID = 0;
  int32_t nRightIndex = 0;
};

struct LanguageInfo {
  std::wstring strCode;
  std::wstring strDescription;
};

struct TranslateInfo {
  uint32_t dwUserID = 0;
  LanguageInfo srcLanguage;
  LanguageInfo dstLanguage;
};
// Interpreters by user id, as the interpretation-channel reply (6641) carries them.
using TranslateMap = std::unordered_map<uint32_t, TranslateInfo>;

struct ProductFunctions {
  int32_t nEnabled = 0;
  std::wstring strParent;
  std::unordered_map<std::wstring, std::wstring> mapAttribute;
};

struct CallInfo {
  // The kind of call, passed through as the server's integer.
  enum CallType : int32_t {};
  uint32_t dwCalleeUserID = 0;  // the call's id
  std::wstring strCalleeNum;
  std::wstring strCalleeNickName;
  uint8_t bFlag1 = 1;
  uint8_t bFlag2 = 1;  // set: the callee is named by number only
  uint8_t bMark = 1;
  int32_t nCallState = 800;  // 801, 802 and 804: a call in progress
  int32_t nReleaseFlag = 0;  // 1: the call may be removed
};

struct VoteOption {
  std::wstring strText;
  uint32_t dwCount = 0;
};

struct VoteItem {
  uint32_t dwType = 0;
  std::wstring strContent;
  std::vector<VoteOption> vecOption;
};

struct VoteInfo {
  uint32_t dwID = 0;
  uint32_t dwUserCount = 0;
  uint32_t dwVotedCount = 0;
  uint32_t dwGiveUpCount = 0;
  uint32_t dwCreator = 0;
  std::wstring strName;
  std::wstring strDescription;
  uint32_t dwDuration = 0;
  uint32_t dwRemem = 0;
  std::vector<VoteItem> vecItem;
};

struct VoteItemResult {
  uint32_t dwItem = 0;
  std::list<uint32_t> lsOption;
};

struct VideoPollingParam {
  uint8_t bPollingID = 0;
  uint8_t bStatus = 0;
  uint8_t bScreen = 0;
  uint8_t bWindow = 0;
  int32_t nType = 0;
  uint32_t dwInterval = 0;  // seconds
  std::wstring strName;
  std::list<uint32_t> lsUserID;
};

struct VideoPollingState {
  uint8_t bPollingID = 0;
  int32_t nOperation = 0;  // 1 running, 2 stopped
  uint8_t bScreen = 0;
  uint8_t bWindow = 0;
  uint32_t dwInterval = 0;  // seconds
  uint32_t dwCurUserID = 0;
  uint32_t dwNextUserID = 0;
};

struct RecvVideo {
  bool bRecv = false;
  uint8_t bScreenID = 0;
  uint8_t bPos = 0;
  uint32_t dwUserID = 0;
  uint8_t bChannel = 0;
};

struct TransferUserParam {
  uint32_t dwSrcUserID = 0;
  uint32_t dwUserID = 0;
  uint32_t dwRoomID = 0;
  uint32_t dwDstInviteCode = 0;
  uint8_t bType = 0;
};

struct RemotePTZCameraParam {
  uint32_t dwMediaID = 0;
  std::wstring strName;
  int32_t nDevIndex = 0;
  int32_t nType = 0;
  int32_t nPort = 0;
  int32_t nBaudRate = 0;
  int32_t nAddrCode = 0;
};

struct RemoteAudioParam {
  AudioParam param;
  std::list<std::wstring> lsPlayDevice;
  std::list<std::wstring> lsCapDevice;
};

struct RemoteVideoDevice {
  VideoParam param;
  std::wstring strCapDevice;
  std::list<std::wstring> lsInput;
  int32_t nIndex = 0;     // position in the camera list; not sent
  bool bDefault = false;  // the meeting's default camera; not sent
};

struct RemoteVideoParam {
  int32_t nMaxVideoWidth = 0;
  int32_t nMaxVideoHeight = 0;
  int32_t nMaxQuality = 0;
  int32_t nMaxBitRate = 0;
  int32_t nMaxFrameRate = 0;
  int32_t nIndexCur = 0;
  int32_t nEnableQos = 0;
  int32_t nEnableSVC = 0;
  std::list<RemoteVideoDevice> lsDevice;
};

struct RemoteConfigVideoParam {
  int32_t nEnableQos = 1;
  VideoParam param;
};

// The kind of roll call, passed through as the sender's integer.
enum ManualRollCallType : int32_t {};

struct AudioMixParam {
  int32_t nEncoderID = 0;
  int32_t nFecType = 0;
};

struct VideoMixParam {
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nFrameRate = 0;
  int32_t nBitrate = 0;
  int32_t nEncoderID = 0;
  int32_t nEncoderMode = 0;
  int32_t nVBRQuality = 0;
  int32_t nKeyFrameInterval = 0;
};

// The live output of the room's configuration: canvas, address, what is shared (1 the
// whiteboard, 2 the shared screen or application, 4 the media file of media id 240) and
// the two layouts (type 3 is a grid).
struct LiveLayout {
  int32_t nVariant = 0;
  int32_t nType = 0;
  int32_t nEdge = 0;
};

struct LiveOutputSettings {
  int32_t nCanvasWidth = 0;
  int32_t nCanvasHeight = 0;
  std::string strOutputAddr;
  int32_t nShareKind = 0;
  LiveLayout normalLayout;
  LiveLayout shareLayout;
};

}  // namespace meetingcore
