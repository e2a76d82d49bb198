#include "ui/foundation/models/RoomUserObjects.h"

#include "ui/foundation/support/UiServices.h"

bool RoomUserInfoObj::isLocalUser() const {
  const ISignedInUser* user = UiServices::signedInUser();
  return user && dwUserID == static_cast<uint64_t>(user->userId());
}

#define P(member) KQ_PROPERTY(RoomServiceInfoObj, member)
KQ_PROPERTIES(RoomServiceInfoObj, P(strSrvAddr), P(strSrvName))
#undef P

#define P(member) KQ_PROPERTY(RoomInfoObj, member)
KQ_PROPERTIES(RoomInfoObj, P(dwRoomID), P(dwRealRoomID), P(wRoomAppID), P(dwRoomUserID), P(dwCompanyID),
              P(dwMaxUserCount), P(dwCurUserCount), P(strRoomName), P(nVerifyMode), P(bIsTopNode), P(lsService),
              P(strRoomNodeID), P(strRoomSrvNodeID), KQ_SECRET_PROPERTY(RoomInfoObj, strToken), P(bRoomMode),
              P(bRoomLock), P(bEnableRecord), P(bEnableChat), P(bEnableP2PChat), P(bEnablePubChat),
              P(bEnableChatCheck), P(bEnableSendFile), P(bEnableSaveWB), P(bReservePresenterVideo),
              P(bWaterMarkState), P(bUserSrvAVSetting), P(bUserRight), P(tStartTime), P(bEnableVoiceMotivation),
              P(bEnableMultiLanguage))
#undef P

#define P(member) KQ_PROPERTY(AudioChannelObj, member)
KQ_PROPERTIES(AudioChannelObj, P(nCapDevIndex), P(nOperation), P(bID), P(bState), P(bHasAudio), P(dwSourceID),
              P(strName))
#undef P

#define P(member) KQ_PROPERTY(VideoChannelObj, member)
KQ_PROPERTIES(VideoChannelObj, P(nCapDevIndex), P(nOperation), P(bID), P(bState), P(bHasVideo), P(bRecvVideo),
              P(strName))
#undef P

#define P(member) KQ_PROPERTY(RoomUserInfoObj, member)
KQ_PROPERTIES(RoomUserInfoObj, P(dwUserID), P(nSeatList), P(dwPrivateTalkDstUserID), P(TerminalType), P(bUserState),
              P(bUserType), P(bUserRight), P(bUserLevel), P(bSex), P(bCallRight), P(dwBuyServer), P(bDataState),
              P(bVNCState), P(bVNCAudioID), P(bPrivateTalkState), P(bAudioShareID), P(bVideoShareID),
              P(bMediaShareState), P(bAudioOutMute), P(bGroupState), P(bEnableChat), P(bWBMarkState),
              P(bEnableOnlineInvitation), P(bEnableWaterMark), P(vclMgr), P(audioChannel), P(nDefVideoDevID),
              P(strUserIP), P(strDeptID), P(strNodeID), P(strUserName), P(strNickName), P(strTel), P(strMobile),
              P(strEMail), P(bSuperManager), P(bDataSharer), P(bManager), P(strRole), P(strLanguage))
#undef P

#define P(member) KQ_PROPERTY(GroupRoomUserObj, member)
KQ_PROPERTIES(GroupRoomUserObj, P(dwUserID), P(bUserRight))
#undef P

#define P(member) KQ_PROPERTY(GroupRoomInfoObj, member)
KQ_PROPERTIES(GroupRoomInfoObj, P(dwRoomID), P(dwCreator), P(dwLocalTime), P(dwDuration), P(dwMaxUserCount),
              P(bEnableJoin), P(bEnableLeave), P(strTheme), P(strRoomSrvNodeID), P(strSrvAddr),
              KQ_SECRET_PROPERTY(GroupRoomInfoObj, strToken), P(mapUser))
#undef P

#define P(member) KQ_PROPERTY(DeptNodeInfoObj, member)
KQ_PROPERTIES(DeptNodeInfoObj, P(nNodeType), P(strNodeID), P(strNodeName), P(strParentID), P(nLevel))
#undef P

#define P(member) KQ_PROPERTY(PrivatetalkInfoObj, member)
KQ_PROPERTIES(PrivatetalkInfoObj, P(dwOptUserID), P(dwStateUserID), P(dwDstUserID), P(bPrivateTalkState))
#undef P
