#include "ui/bridges/objects/ConfigObjects.h"

#define P(member) KQ_PROPERTY(ClientCapabilityObj, member)
KQ_PROPERTIES(ClientCapabilityObj, P(nDownloadBitrate), P(nClientMode))
#undef P

#define P(member) KQ_PROPERTY(RoomConfigObj, member)
KQ_PROPERTIES(RoomConfigObj, P(bEnableWB), P(bEnableWEB), P(bEnableApp), P(bEnableMedia), P(bEnableChat),
              P(bEnableFile), P(bEnableAudio), P(bEnableVideo), P(bEnableMultiVideo), P(bEnableDualDisp),
              P(bEnableAVMix), P(bWndMode), P(bEnableVote), P(bEnablePhoneInvite), P(dwAudioBrdCount),
              P(dwVideoBrdCount), P(dwVideoRcvCountChair), P(dwVideoRcvCountAttender), P(dwVideoWidth),
              P(dwVideoHeight), P(dwVideoBitrate), P(dwVideoFrameRate), P(dwMediaBitrate))
#undef P

#define P(member) KQ_PROPERTY(ClientConfigObj, member)
KQ_PROPERTIES(ClientConfigObj, P(strClientVersion), P(strGroupName), P(strProductName), P(strProductID),
              P(wFrontSrvAppID), P(wRoomAppID), P(Series), P(ClientType), P(TerminalType), P(ClientCapa),
              P(bUseVirtualChannel), P(bSupportScreenDevice), P(bShowUserListTree), P(bOverlayNameOnLocal),
              P(bOverlayNameOnRemote), P(nInitWndMode), P(nInitWndVideoRelayID), P(nInitWndDataActive),
              P(nMaxVideoSplitCount), P(bDataFullMode), P(strAdConfigLink), P(lsDefServer), P(mapAppCustomParam),
              P(config), P(edition))
#undef P

#define P(member) KQ_PROPERTY(LoginParamObj, member)
#define S(member) KQ_SECRET_PROPERTY(LoginParamObj, member)
KQ_PROPERTIES(LoginParamObj, P(bSetServerAddr), P(bLoginWithUnRegister), P(bSaveUserPassword), P(bAutoLogin),
              P(bRunFromCmdLine), P(nUserLoginType), P(nJoinType), P(dwLoginRoomID), P(lsServerAddr),
              P(lsUserName), P(lsNickName), P(strLastServerAddr), P(strLastUserName), P(strLastNickName),
              S(strUserPassword), S(strRoomPassword), P(strLoginAddrLink), P(strRunSeq), S(token), P(bMD5Pwd),
              P(dwMeetingModel), P(strLastLoginRoomName), P(bExitNormalOnMeetingRoom),
              P(bMainSpeakerWhenException))
#undef S
#undef P

#define P(member) KQ_PROPERTY(WNetProxyObj, member)
KQ_PROPERTIES(WNetProxyObj, P(nProxyType), P(strProxyIP), P(wProxyPort), P(strUserName),
              KQ_SECRET_PROPERTY(WNetProxyObj, strPassword))
#undef P

#define P(member) KQ_PROPERTY(NetworkParamObj, member)
KQ_PROPERTIES(NetworkParamObj, P(bSetServerPort), P(dwServerPort), P(bUserProxy), P(Proxy), P(bEnableQos),
              P(bPreferLoginIP), P(bReuseUdpPort), P(dwMTU), P(strProxyAddr))
#undef P

#define P(member) KQ_PROPERTY(CaptionParamObj, member)
KQ_PROPERTIES(CaptionParamObj, P(dwColor), P(nSize), P(nShowType), P(strContent))
#undef P

#define P(member) KQ_PROPERTY(SysParamObj, member)
KQ_PROPERTIES(SysParamObj, P(wLanguage), P(bNotifyP2PSoftware), P(strUpgradeSilentVersion), P(bAutoRun),
              P(bShowDept))
#undef P

#define P(member) KQ_PROPERTY(AVParamObj, member)
KQ_PROPERTIES(AVParamObj, P(wVideoPollTime), P(nVideoDispMode), P(bOpenScreenDevice), P(bVNCShareStopVideoBrd),
              P(bMediaShareStopVideoBrd), P(nLastAudioCapDevCount), P(nLastAudioPlayDevCount), P(strPhotoPath),
              P(strTestSoundAudioPath))
#undef P

#define P(member) KQ_PROPERTY(FileParamObj, member)
KQ_PROPERTIES(FileParamObj, P(strDownloadFilePath), P(strFileFixedFolder))
#undef P

#define P(member) KQ_PROPERTY(RecordParamObj, member)
KQ_PROPERTIES(RecordParamObj, P(nRecordType), P(nRecordQuality), P(nRecordProfile), P(nRecordRect),
              P(nRecordLeft), P(nRecordTop), P(nRecordWidth), P(nRecordHeight), P(bClipUponWnd), P(bRecordAudio),
              P(bRecordVideo), P(bRecordChat), P(bRecordWB), P(bRecordWE), P(bRecordVNC), P(dwMaxFileSize),
              P(strRecordPath))
#undef P

#define P(member) KQ_PROPERTY(LocalRecordParamObj, member)
KQ_PROPERTIES(LocalRecordParamObj, P(bEnableLocalRecord), P(bRecordAudio), P(bRecordVideo), P(strRecordPath),
              P(dwSaveDays), P(dwMaxFileSize))
#undef P

#define P(member) KQ_PROPERTY(MediaShareParamObj, member)
KQ_PROPERTIES(MediaShareParamObj, P(nAudioEncoderID), P(nAudioFEC), P(nVideoEncoderID), P(nVideoFrameRate),
              P(nVideoBitrate), P(bShareAudio), P(bShareVideo), P(bUserRawVideSize), P(bAutoAdjust),
              P(bShowPlayList), P(lsPlayList))
#undef P

#define P(member) KQ_PROPERTY(MsgNotifyParamObj, member)
KQ_PROPERTIES(MsgNotifyParamObj, P(bMsgFlashWindow), P(bMsgAudioNotify), P(bMsgPopupWindow), P(bMsgHotShow),
              P(strMsgNotifyAudioPath), P(bKnockWndNotify), P(bKnockAudioNotify), P(strKnockNotifyAudioPath),
              P(bShowUserTips), P(bSaveChatMsg), P(strChatmsgSavePath))
#undef P

#define P(member) KQ_PROPERTY(OSDSettingObj, member)
KQ_PROPERTIES(OSDSettingObj, P(nPos), P(nSize), P(dwColor))
#undef P

#define P(member) KQ_PROPERTY(VideoOSDParamObj, member)
KQ_PROPERTIES(VideoOSDParamObj, P(DateTime), P(UserName))
#undef P

#define P(member) KQ_PROPERTY(DocShareParamObj, member)
KQ_PROPERTIES(DocShareParamObj, P(nOutType), P(bSaveNotify), P(bSaveInServer))
#undef P

#define P(member) KQ_PROPERTY(HotKeyDefObj, member)
KQ_PROPERTIES(HotKeyDefObj, P(bEnableHotKey), P(dwKeyMicMute), P(dwKeySoundMute), P(dwKeyFullWnd),
              P(dwKeyCycleVideoLayout), P(dwKeyIncVolume), P(dwKeyDecVolume), P(dwKeySpeak), P(dwKeyDataControl),
              P(dwKeyRecord), P(dwKeyQuit))
#undef P

#define P(member) KQ_PROPERTY(WaveFormatExObj, member)
KQ_PROPERTIES(WaveFormatExObj, P(wFormatTag), P(nChannels), P(nSamplesPerSec), P(nAvgBytesPerSec), P(nBlockAlign),
              P(wBitsPerSample), P(cbSize))
#undef P

namespace {

std::shared_ptr<NSMutableArray> CopyList(const std::shared_ptr<NSMutableArray>& source) {
  auto list = NSMutableArray::make();
  if (source) list->addObjectsFromArray(*source);
  return list;
}

void CopyTextUnlessNil(ConfigText& field, const ConfigText& source) {
  if (source) field = NSMutableString::make(source->utf8());
}

}  // namespace

std::shared_ptr<LoginParamObj> LoginParamObj::init(const LoginParamObj* other) {
  auto object = std::make_shared<LoginParamObj>();
  object->copyFrom(other);
  return object;
}

void LoginParamObj::copyFrom(const LoginParamObj* other) {
  if (!other) return;
  lsServerAddr = CopyList(other->lsServerAddr);
  lsUserName = CopyList(other->lsUserName);
  lsNickName = CopyList(other->lsNickName);
  CopyTextUnlessNil(strLastServerAddr, other->strLastServerAddr);
  CopyTextUnlessNil(strLastUserName, other->strLastUserName);
  CopyTextUnlessNil(strLastNickName, other->strLastNickName);
  CopyTextUnlessNil(strUserPassword, other->strUserPassword);
  CopyTextUnlessNil(strRoomPassword, other->strRoomPassword);
  CopyTextUnlessNil(strLoginAddrLink, other->strLoginAddrLink);
  CopyTextUnlessNil(strRunSeq, other->strRunSeq);
  strLastLoginRoomName =
      other->strLastLoginRoomName ? NSMutableString::make(other->strLastLoginRoomName->utf8()) : nullptr;
  dwLoginRoomID = other->dwLoginRoomID;
  dwMeetingModel = 0;
  bLoginWithUnRegister = other->bLoginWithUnRegister;
  nUserLoginType = other->nUserLoginType;
}
