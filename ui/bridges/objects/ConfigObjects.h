#pragma once
// The client configuration as the settings, login and join windows edit it: one object
// per group of the core's configuration. Created per query and owned by the caller.
// Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

using ConfigText = std::shared_ptr<NSMutableString>;

class ClientCapabilityObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(ClientCapabilityObj)
  int32_t nDownloadBitrate = 0;
  int32_t nClientMode = 0;
};

class RoomConfigObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RoomConfigObj)
  uint8_t bEnableWB = 0, bEnableWEB = 0, bEnableApp = 0, bEnableMedia = 0, bEnableChat = 0, bEnableFile = 0;
  uint8_t bEnableAudio = 0, bEnableVideo = 0, bEnableMultiVideo = 0, bEnableDualDisp = 0, bEnableAVMix = 0;
  uint8_t bWndMode = 0;
  int8_t bEnableVote = 0, bEnablePhoneInvite = 0;
  uint64_t dwAudioBrdCount = 0, dwVideoBrdCount = 0, dwVideoRcvCountChair = 0, dwVideoRcvCountAttender = 0;
  uint64_t dwVideoWidth = 0, dwVideoHeight = 0, dwVideoBitrate = 0, dwVideoFrameRate = 0, dwMediaBitrate = 0;
};

class ClientConfigObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(ClientConfigObj)
  ConfigText strClientVersion = NSMutableString::make(), strGroupName = NSMutableString::make(),
             strProductName = NSMutableString::make(), strProductID = NSMutableString::make();
  uint16_t wFrontSrvAppID = 0, wRoomAppID = 0;
  int32_t Series = 0, ClientType = 0, TerminalType = 0;
  std::shared_ptr<ClientCapabilityObj> ClientCapa = std::make_shared<ClientCapabilityObj>();
  int8_t bUseVirtualChannel = 0, bSupportScreenDevice = 0, bShowUserListTree = 0;
  int8_t bOverlayNameOnLocal = 0, bOverlayNameOnRemote = 0;
  int32_t nInitWndMode = 0, nInitWndVideoRelayID = 0, nInitWndDataActive = 0, nMaxVideoSplitCount = 0;
  int8_t bDataFullMode = 0;
  ConfigText strAdConfigLink = NSMutableString::make();
  std::shared_ptr<NSMutableArray> lsDefServer = NSMutableArray::make();                    // of strings
  std::shared_ptr<NSMutableDictionary> mapAppCustomParam = NSMutableDictionary::make();  // string to string
  std::shared_ptr<RoomConfigObj> config = std::make_shared<RoomConfigObj>();
  int32_t edition = 1;  // 1 or 2
};

class LoginParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(LoginParamObj)
  // A new object holding what copyFrom takes of other.
  static std::shared_ptr<LoginParamObj> init(const LoginParamObj* other);
  // Copies the server, user and room fields (nil: nothing). A nil text of the source
  // keeps the field's own, except the last room name, which becomes nil with it. The
  // meeting model is reset to 0; the flags of how to log in (MD5, saving, join type,
  // automatic and command-line start, the last meeting's end) and the token stay.
  void copyFrom(const LoginParamObj* other);
  int8_t bSetServerAddr = 0, bLoginWithUnRegister = 0, bSaveUserPassword = 0, bAutoLogin = 0, bRunFromCmdLine = 0;
  int32_t nUserLoginType = 0;
  int32_t nJoinType = 0;  // 0 an ordinary join, 1 an accepted call
  uint64_t dwLoginRoomID = 0;
  std::shared_ptr<NSMutableArray> lsServerAddr = NSMutableArray::make(), lsUserName = NSMutableArray::make(),
                                  lsNickName = NSMutableArray::make();
  ConfigText strLastServerAddr = NSMutableString::make(), strLastUserName = NSMutableString::make(),
             strLastNickName = NSMutableString::make(), strUserPassword = NSMutableString::make(),
             strRoomPassword = NSMutableString::make(), strLoginAddrLink = NSMutableString::make(),
             strRunSeq = NSMutableString::make(), token = NSMutableString::make();
  // Kept by the login window itself; the configuration's conversions leave them.
  int8_t bMD5Pwd = 0;
  uint64_t dwMeetingModel = 0;
  ConfigText strLastLoginRoomName = NSMutableString::make();
  int8_t bExitNormalOnMeetingRoom = 0, bMainSpeakerWhenException = 0;
};

// The proxy of the network settings.
class WNetProxyObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(WNetProxyObj)
  int32_t nProxyType = 0;
  ConfigText strProxyIP = NSMutableString::make();
  uint16_t wProxyPort = 0;
  ConfigText strUserName = NSMutableString::make();
  ConfigText strPassword = NSMutableString::make();
};

class NetworkParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(NetworkParamObj)
  int8_t bSetServerPort = 0, bUserProxy = 0, bEnableQos = 0, bPreferLoginIP = 0, bReuseUdpPort = 0;
  uint64_t dwServerPort = 0, dwMTU = 0;
  // nil leaves the stored proxy as it was.
  std::shared_ptr<WNetProxyObj> Proxy = std::make_shared<WNetProxyObj>();
  ConfigText strProxyAddr = NSMutableString::make();
};

class CaptionParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(CaptionParamObj)
  uint64_t dwColor = 0;
  int32_t nSize = 0;
  int32_t nShowType = 0;
  ConfigText strContent = NSMutableString::make();
};

class SysParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(SysParamObj)
  uint16_t wLanguage = 0;
  int8_t bNotifyP2PSoftware = 0;
  ConfigText strUpgradeSilentVersion = NSMutableString::make();
  int8_t bAutoRun = 0, bShowDept = 0;
};

class AVParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(AVParamObj)
  int32_t wVideoPollTime = 0, nVideoDispMode = 0;
  int8_t bOpenScreenDevice = 0, bVNCShareStopVideoBrd = 0, bMediaShareStopVideoBrd = 0;
  int32_t nLastAudioCapDevCount = 0, nLastAudioPlayDevCount = 0;
  ConfigText strPhotoPath = NSMutableString::make(), strTestSoundAudioPath = NSMutableString::make();
};

class FileParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(FileParamObj)
  ConfigText strDownloadFilePath = NSMutableString::make(), strFileFixedFolder = NSMutableString::make();
};

class RecordParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RecordParamObj)
  int32_t nRecordType = 0, nRecordQuality = 0, nRecordProfile = 0, nRecordRect = 0;
  int32_t nRecordLeft = 0, nRecordTop = 0, nRecordWidth = 0, nRecordHeight = 0;
  int8_t bClipUponWnd = 0, bRecordAudio = 0, bRecordVideo = 0, bRecordChat = 0, bRecordWB = 0, bRecordWE = 0,
         bRecordVNC = 0;
  uint64_t dwMaxFileSize = 0;
  ConfigText strRecordPath = NSMutableString::make();
};

class LocalRecordParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(LocalRecordParamObj)
  int8_t bEnableLocalRecord = 0, bRecordAudio = 0, bRecordVideo = 0;
  ConfigText strRecordPath = NSMutableString::make();
  uint64_t dwSaveDays = 0, dwMaxFileSize = 0;
};

class MediaShareParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(MediaShareParamObj)
  int32_t nAudioEncoderID = 0, nAudioFEC = 0, nVideoEncoderID = 0, nVideoFrameRate = 0, nVideoBitrate = 0;
  int8_t bShareAudio = 0, bShareVideo = 0, bUserRawVideSize = 0, bAutoAdjust = 0, bShowPlayList = 0;
  std::shared_ptr<NSMutableArray> lsPlayList = NSMutableArray::make();  // of strings
};

class MsgNotifyParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(MsgNotifyParamObj)
  int8_t bMsgFlashWindow = 0, bMsgAudioNotify = 0, bMsgPopupWindow = 0, bMsgHotShow = 0;
  ConfigText strMsgNotifyAudioPath = NSMutableString::make();
  int8_t bKnockWndNotify = 0, bKnockAudioNotify = 0;
  ConfigText strKnockNotifyAudioPath = NSMutableString::make();
  int8_t bShowUserTips = 0, bSaveChatMsg = 0;
  ConfigText strChatmsgSavePath = NSMutableString::make();
};

class OSDSettingObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(OSDSettingObj)
  int32_t nPos = 0, nSize = 0;
  uint64_t dwColor = 0;
};

class VideoOSDParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoOSDParamObj)
  std::shared_ptr<OSDSettingObj> DateTime = std::make_shared<OSDSettingObj>();
  std::shared_ptr<OSDSettingObj> UserName = std::make_shared<OSDSettingObj>();
};

class DocShareParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(DocShareParamObj)
  int32_t nOutType = 0;
  int8_t bSaveNotify = 0, bSaveInServer = 0;
};

class HotKeyDefObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(HotKeyDefObj)
  int8_t bEnableHotKey = 0;
  // Key codes as the configuration stores them.
  uint64_t dwKeyMicMute = 0, dwKeySoundMute = 0, dwKeyFullWnd = 0, dwKeyCycleVideoLayout = 0, dwKeyIncVolume = 0;
  uint64_t dwKeyDecVolume = 0, dwKeySpeak = 0, dwKeyDataControl = 0, dwKeyRecord = 0, dwKeyQuit = 0;
};

// An audio format laid out as WAVEFORMATEX; the audio device adaptor fills it from the
// playout format.
class WaveFormatExObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(WaveFormatExObj)
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};
