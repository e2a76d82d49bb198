#pragma once
// The per-user records of the client configuration that configData.xml keeps besides
// the login, network and media ones: system options, folders, recording, captions,
// notifications, on-screen texts, document sharing, hot keys, OEM texts and a little
// bookkeeping. Plain values, copied whole; CConfConfig keeps the stored ones. Defaults
// that depend on the user's folders are set by the configuration, not here.
#include <cstdint>
#include <string>

// Section System.
struct SysParam {
  uint16_t wLanguage = 0;
  uint8_t bNotifyP2PSoftware = 1;
  std::string strUpgradeSilentVersion;
  uint8_t bAutoRun = 0;
  uint8_t bShowDept = 0;
};

// Section File. Only the download folder is written.
struct FileParam {
  std::string strDownloadFilePath;
  std::string strFileFixedFolder;
};

// Section Record.
struct RecordParam {
  int32_t nRecordType = 2;
  int32_t nRecordQuality = 2;
  int32_t nRecordProfile = 2;
  int32_t nRecordRect = 1;
  int32_t nRecordLeft = 0;
  int32_t nRecordTop = 0;
  int32_t nRecordWidth = 0;
  int32_t nRecordHeight = 0;
  uint8_t bClipUponWnd = 0;
  uint8_t bRecordAudio = 1;
  uint8_t bRecordVideo = 1;
  uint8_t bRecordChat = 1;
  uint8_t bRecordWB = 1;
  uint8_t bRecordWE = 1;
  uint8_t bRecordVNC = 1;
  uint32_t dwMaxFileSize = 500;
  std::string strRecordPath;
};

// Section SubTitles.
struct CaptionParam {
  std::string strContent;
  uint32_t dwColor = 0xFF00;
  int32_t nSize = 2;
  int32_t nShowType = 88888;
};

// Section LocalRecord.
struct LocalRecordParam {
  uint8_t bEnableLocalRecord = 0;
  uint8_t bRecordAudio = 1;
  uint8_t bRecordVideo = 1;
  std::string strRecordPath;
  uint32_t dwSaveDays = 7;
  uint32_t dwMaxFileSize = 500;
};

// Section MsgNotify. The two sound paths are full paths in memory; the file may hold
// only the file name of the message sound.
struct MsgNotifyParam {
  uint8_t bMsgFlashWindow = 1;
  uint8_t bMsgAudioNotify = 0;
  uint8_t bMsgPopupWindow = 0;
  uint8_t bMsgHotShow = 1;
  std::string strMsgNotifyAudioPath;
  uint8_t bKnockWndNotify = 1;
  uint8_t bKnockAudioNotify = 1;
  std::string strKnockNotifyAudioPath;
  uint8_t bShowUserTips = 0;
  uint8_t bSaveChatMsg = 0;
  std::string strChatmsgSavePath;
  uint8_t bAllowVoicePrompts = 0;
};

// One on-screen text of the video.
struct VideoOSDItem {
  int32_t nPos = 0;
  int32_t nSize = 2;
  uint32_t dwColor = 0xFF8000;
};

// Section OSD.
struct VideoOSDParam {
  VideoOSDItem DateTime{3, 2, 0xFF8000};
  VideoOSDItem UserName{1, 2, 0xFF8000};
};

// Section DocShare.
struct DocShareParam {
  int32_t nOutType = 2;
  uint8_t bSaveNotify = 1;
  uint8_t bSaveInServer = 0;
};

// Section HotKey: the enable switch and ten key codes.
struct HotKeyDef {
  uint8_t bEnableHotKey = 0;
  uint32_t dwKeyMicMute = 0;
  uint32_t dwKeySoundMute = 0;
  uint32_t dwKeyFullWnd = 0;
  uint32_t dwKeyCycleVideoLayout = 0;
  uint32_t dwKeyIncVolume = 0;
  uint32_t dwKeyDecVolume = 0;
  uint32_t dwKeySpeak = 0;
  uint32_t dwKeyDataControl = 0;
  uint32_t dwKeyRecord = 0;
  uint32_t dwKeyQuit = 0;
};

// Section OEM: texts the user interface fills at start-up.
struct OEMInfo {
  std::string sProductName;
  std::string sCopyRight;
  std::string sCopyRightURL;
  std::string sMsgBoxTitle;
  std::string sMainTitle;
  std::string sHotLine;
  std::string sSubSwitch;
  std::string sServiceLink;
  std::string sManualFile;
  std::string sTutorialLink;
  std::string sFAQLink;
  std::string sErrSrvAddr;
  std::string sErrUserName;
  std::string sErrUserPwd;
  std::string sErrSrvPath;
  std::string sErrReportExe;
  std::string sVersion;
  std::string sAboutInfo;
};

// Section UpdateCfg: the update check. Only Timer is written.
struct UpdateCfg {
  uint32_t Timer = 604800;
  uint32_t LastUpdate = 0;
};

// Section UserLastConfigInfo.
struct UserLastConfigInfo {
  uint32_t UserID = 0;
  uint32_t RoomID = 0;
  std::string LastTime;
};

// The room server the front room login asks for; never stored in a file.
struct PreferServer {
  uint8_t bPreferServer = 0;
  std::string strPreferServer;
};
