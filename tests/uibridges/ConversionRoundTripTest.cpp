// Record -> object -> fresh record over 1,000 random records of every kind that converts
// both ways: the record comes back whole, except the fields the object never writes,
// which keep the fresh record's defaults.
#include <gtest/gtest.h>

#include <cwchar>

#include "tests/uibridges/ConversionRandom.h"
#include "ui/bridges/conversions/ChatConversions.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/LayoutConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/TranslateConversions.h"
#include "ui/bridges/conversions/VoteConversions.h"

namespace {

using convtest::Random;
constexpr int kRecords = 1000;
constexpr uint32_t kSeed = 0x5EED133;

#define SAME(field) EXPECT_EQ(got.field, want.field) << #field << " of record " << n

RoomInfo RandomRoom(Random& r) {
  RoomInfo room;
  room.dwRoomID = r.Int<uint32_t>();
  room.dwRealRoomID = r.Int<uint32_t>();
  room.wRoomAppID = r.Int<uint16_t>();
  room.dwRoomUserID = r.Int<uint32_t>();
  room.dwShortNumber = r.Int<uint32_t>();
  room.dwMaxUserCount = r.Int<uint32_t>();
  room.dwCurUserCount = r.Int<uint32_t>();
  room.strRoomName = r.Text();
  for (int i = r.Int<uint8_t>() % 4; i > 0; --i) room.lsService.push_back({r.Text(), r.Text()});
  room.strRoomNodeID = r.Text();
  room.strRoomSrvNodeID = r.Text();
  room.strToken = r.Text();
  room.bIsTopNode = r.Int<uint8_t>();
  room.bUserRight = r.Int<uint8_t>();
  room.nVerifyMode = r.Int<int32_t>();
  room.nCompanyID = r.Int<int32_t>();
  room.bH323VideoMode = r.Int<uint8_t>();
  room.bH323VideoNum = r.Int<uint8_t>();
  room.bRoomMode = r.Int<uint8_t>();
  room.bRoomLock = r.Int<uint8_t>();
  room.bEnableRecord = r.Int<uint8_t>();
  room.bEnableChat = r.Int<uint8_t>();
  room.bEnableP2PChat = r.Int<uint8_t>();
  room.bEnablePubChat = r.Int<uint8_t>();
  room.bEnableChatCheck = r.Int<uint8_t>();
  room.bEnableSendFile = r.Int<uint8_t>();
  room.bEnableSaveWB = r.Int<uint8_t>();
  room.bReservePresenterVideo = r.Int<uint8_t>();
  room.bEnableVoiceMotivation = r.Int<uint8_t>();
  room.bEnableMultiDataSharer = r.Int<uint8_t>();
  room.bEnableMultiLanguage = r.Int<uint8_t>();
  room.tmStartTime = r.Int<int64_t>();
  return room;
}

void ExpectSameRoom(const RoomInfo& got, const RoomInfo& want, int n) {
  SAME(dwRoomID); SAME(dwRealRoomID); SAME(wRoomAppID); SAME(dwRoomUserID); SAME(dwShortNumber);
  SAME(dwMaxUserCount); SAME(dwCurUserCount); SAME(strRoomName); SAME(strRoomNodeID); SAME(strRoomSrvNodeID);
  SAME(strToken); SAME(bIsTopNode); SAME(bUserRight); SAME(nVerifyMode); SAME(nCompanyID); SAME(bH323VideoMode);
  SAME(bH323VideoNum); SAME(bRoomMode); SAME(bRoomLock); SAME(bEnableRecord); SAME(bEnableChat);
  SAME(bEnableP2PChat); SAME(bEnablePubChat); SAME(bEnableChatCheck); SAME(bEnableSendFile); SAME(bEnableSaveWB);
  SAME(bReservePresenterVideo); SAME(bEnableVoiceMotivation); SAME(bEnableMultiDataSharer);
  SAME(bEnableMultiLanguage); SAME(tmStartTime);
  ASSERT_EQ(got.lsService.size(), want.lsService.size()) << n;
  for (size_t i = 0; i < got.lsService.size(); ++i) {
    SAME(lsService[i].strSrvAddr); SAME(lsService[i].strSrvName);
  }
}

VideoChannel RandomVideoChannel(Random& r) {
  return {r.Int<int32_t>(), r.Int<int32_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(),
          r.Text()};
}

RoomUserInfo RandomUser(Random& r) {
  RoomUserInfo u;
  u.dwUserID = r.Int<uint32_t>();
  u.dwShortNumber = r.Int<uint32_t>();
  u.nSeatList = r.Int<int32_t>();
  u.dwPrivateTalkDstUserID = r.Int<uint32_t>();
  u.TerminalType = r.Int<int32_t>();
  for (uint8_t* f : {&u.bUserState, &u.bUserType, &u.bUserRight, &u.bUserLevel, &u.bSex, &u.bCallRight, &u.bDataState,
                     &u.bVNCState, &u.bVNCAudioID, &u.bPrivateTalkState, &u.bAudioShareID, &u.bVideoShareID,
                     &u.bMediaShareState, &u.bAudioOutMute, &u.bGroupState, &u.bEnableChat,
                     &u.bEnableOnlineInvitation, &u.bWBMarkState, &u.bRecordState, &u.bSpeakerState,
                     &u.bEnableWaterMark, &u.bDataSharer, &u.bSuperManager, &u.bManager})
    *f = r.Int<uint8_t>();
  u.dwBuyServer = r.Int<uint32_t>();
  u.vclMgr.m_nCurVirtualDev = r.Int<int32_t>();
  for (int i = r.Int<uint8_t>() % 4; i > 0; --i) u.vclMgr.m_mapChannel[r.Int<uint32_t>()] = RandomVideoChannel(r);
  u.audioChannel = {r.Int<int32_t>(), r.Int<int32_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(),
                    r.Int<uint32_t>(), r.Text()};
  u.nDefVideoDevID = r.Int<int32_t>();
  for (std::string* t : {&u.strUserIP, &u.strDeptID, &u.strNodeID, &u.strRole, &u.strLanguage, &u.strUserName,
                         &u.strNickName, &u.strTel, &u.strMobile, &u.strEMail})
    *t = r.Text();
  return u;
}

void ExpectSameChannel(const VideoChannel& got, const VideoChannel& want, int n) {
  SAME(nCapDevIndex); SAME(nOperation); SAME(bID); SAME(bState); SAME(bHasVideo); SAME(bRecvVideo); SAME(strName);
}

void ExpectSameUser(const RoomUserInfo& got, const RoomUserInfo& want, int n) {
  SAME(dwUserID); SAME(dwShortNumber); SAME(nSeatList); SAME(dwPrivateTalkDstUserID); SAME(TerminalType);
  SAME(bUserState); SAME(bUserType); SAME(bUserRight); SAME(bUserLevel); SAME(bSex); SAME(bCallRight);
  SAME(dwBuyServer); SAME(bDataState); SAME(bVNCState); SAME(bVNCAudioID); SAME(bPrivateTalkState);
  SAME(bAudioShareID); SAME(bVideoShareID); SAME(bMediaShareState); SAME(bAudioOutMute); SAME(bGroupState);
  SAME(bEnableChat); SAME(bEnableOnlineInvitation); SAME(bWBMarkState); SAME(bRecordState); SAME(bSpeakerState);
  SAME(bEnableWaterMark); SAME(nDefVideoDevID); SAME(strUserIP); SAME(strDeptID); SAME(strNodeID);
  SAME(bDataSharer); SAME(bSuperManager); SAME(bManager); SAME(strRole); SAME(strLanguage); SAME(strUserName);
  SAME(strNickName); SAME(strTel); SAME(strMobile); SAME(strEMail);
  SAME(audioChannel.nCapDevIndex); SAME(audioChannel.nOperation); SAME(audioChannel.bID);
  SAME(audioChannel.bState); SAME(audioChannel.bHasAudio); SAME(audioChannel.dwSourceID);
  SAME(audioChannel.strName);
  SAME(vclMgr.m_nCurVirtualDev);
  ASSERT_EQ(got.vclMgr.m_mapChannel.size(), want.vclMgr.m_mapChannel.size()) << n;
  for (auto g = got.vclMgr.m_mapChannel.begin(), w = want.vclMgr.m_mapChannel.begin();
       g != got.vclMgr.m_mapChannel.end(); ++g, ++w) {
    EXPECT_EQ(g->first, w->first) << n;
    ExpectSameChannel(g->second, w->second, n);
  }
}

}  // namespace

TEST(ConversionRoundTrip, RoomComesBackExceptTheFieldsNotWritten) {
  Random r(kSeed);
  for (int n = 0; n < kRecords; ++n) {
    const RoomInfo room = RandomRoom(r);
    RoomInfoObj object;
    ASSERT_TRUE(RoomInfoToRoomInfoObj(room, &object));
    RoomInfo back;
    ASSERT_TRUE(RoomInfoObjToRoomInfo(&object, back));
    RoomInfo want = room;
    const RoomInfo fresh;
    want.dwRealRoomID = fresh.dwRealRoomID;
    want.bEnableChatCheck = fresh.bEnableChatCheck;
    want.bEnableMultiLanguage = fresh.bEnableMultiLanguage;
    want.dwShortNumber = fresh.dwShortNumber;  // no property holds these
    want.bH323VideoMode = fresh.bH323VideoMode;
    want.bH323VideoNum = fresh.bH323VideoNum;
    want.bEnableMultiDataSharer = fresh.bEnableMultiDataSharer;
    ExpectSameRoom(back, want, n);
    // The one-way members, field by field.
    EXPECT_EQ(object.dwRealRoomID, room.dwRealRoomID);
    EXPECT_EQ(object.bEnableChatCheck, room.bEnableChatCheck == 2);
    EXPECT_EQ(object.bEnableMultiLanguage, room.bEnableMultiLanguage);
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, ParticipantWithChannelsComesBack) {
  Random r(kSeed + 1);
  for (int n = 0; n < kRecords; ++n) {
    const RoomUserInfo user = RandomUser(r);
    RoomUserInfoObj object;
    ASSERT_TRUE(RoomUserInfoToRoomUserInfoObj(user, &object));
    RoomUserInfo back;
    ASSERT_TRUE(RoomUserInfoObjToRoomUserInfo(&object, back));
    RoomUserInfo want = user;
    const RoomUserInfo fresh;
    want.dwShortNumber = fresh.dwShortNumber;
    want.dwBuyServer = fresh.dwBuyServer;
    want.bRecordState = fresh.bRecordState;
    want.bSpeakerState = fresh.bSpeakerState;
    want.audioChannel.dwSourceID = fresh.audioChannel.dwSourceID;
    ExpectSameUser(back, want, n);
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, ChannelDictionaryComesBack) {
  Random r(kSeed + 2);
  for (int n = 0; n < kRecords; ++n) {
    std::map<uint32_t, VideoChannel> channels;
    for (int i = r.Int<uint8_t>() % 5; i > 0; --i) channels[r.Int<uint32_t>()] = RandomVideoChannel(r);
    auto dictionary = NSMutableDictionary::make();
    ASSERT_TRUE(VideoChannelMapToNSDictionary(channels, dictionary.get()));
    std::map<uint32_t, VideoChannel> back;
    ASSERT_TRUE(NSDictionaryToVideoChannelMap(dictionary.get(), back));
    ASSERT_EQ(back.size(), channels.size());
    for (auto g = back.begin(), w = channels.begin(); g != back.end(); ++g, ++w) {
      EXPECT_EQ(g->first, w->first);
      ExpectSameChannel(g->second, w->second, n);
    }
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, OperateRightComesBack) {
  Random r(kSeed + 3);
  for (int n = 0; n < kRecords; ++n) {
    const OperateRightInfo want{r.Int<int32_t>(), r.Int<int32_t>(), r.Int<uint32_t>(), r.Int<int32_t>()};
    OperateRightsDataObj object;
    ASSERT_TRUE(OperateRightsDataToOperateRightsDataObj(want, &object));
    OperateRightInfo got;
    ASSERT_TRUE(OperateRightsDataObjToOperateRightsData(&object, got));
    SAME(Operation); SAME(RightType); SAME(OccupiedUserID); SAME(RightIndex);
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, VideoAndAudioParametersComeBack) {
  Random r(kSeed + 4);
  for (int n = 0; n < kRecords; ++n) {
    VideoParam video;
    for (int32_t* f : {&video.nEncoderID, &video.nEncoderMode, &video.nFrameRate, &video.nVBRQuality, &video.nBitrate,
                       &video.nKeyFrameInterval, &video.nCapDevIndex, &video.nWidth, &video.nHeigth,
                       &video.nVideoInput, &video.nVideoStandand, &video.nVideoCsp, &video.nRotationAngle,
                       &video.videoModal})
      *f = r.Int<int32_t>();
    for (uint8_t* f : {&video.bAutoAdjust, &video.bDenoise, &video.bShowSysTime, &video.bShowUserName, &video.bVSlip,
                       &video.bHFlip, &video.bDefCamera})
      *f = r.Int<uint8_t>();
    VideoParamObj videoObject;
    ASSERT_TRUE(VideoParamToVideoParamObj(video, &videoObject));
    VideoParam videoBack;
    ASSERT_TRUE(VideoParamObjToVideoParam(&videoObject, videoBack));
    VideoParam videoWant = video;
    videoWant.nVideoCsp = VideoParam().nVideoCsp;
    videoWant.nRotationAngle = VideoParam().nRotationAngle;
    EXPECT_EQ(videoBack, videoWant) << n;

    AudioParam audio;
    for (int32_t* f : {&audio.nCapDevIndex, &audio.nPlayDevIndex, &audio.nCapInput, &audio.nCapVolume,
                       &audio.nPlayVolume, &audio.nEncoderID, &audio.nAEC, &audio.nANS, &audio.nFEC, &audio.nAGC,
                       &audio.nVAD, &audio.bAudioEngine, &audio.nHowlDetect})
      *f = r.Int<int32_t>();
    audio.bCapVolumeAutoAdjust = r.Int<uint8_t>();
    audio.bAutoAdjust = r.Int<uint8_t>();
    audio.strLastCapDevName = r.Text();
    audio.strLastPlayDevName = r.Text();
    AudioParamObj audioObject;
    ASSERT_TRUE(AudioParamToAudioParamObj(audio, &audioObject));
    AudioParam audioBack;
    ASSERT_TRUE(AudioParamObjToAudioParam(&audioObject, audioBack));
    AudioParam audioWant = audio;
    audioWant.nHowlDetect = AudioParam().nHowlDetect;
    EXPECT_EQ(audioBack, audioWant) << n;
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, LayoutComesBack) {
  Random r(kSeed + 5);
  auto block = [&] { return WndDataBlock{r.Int<uint8_t>(), r.Int<int32_t>(), r.Int<uint32_t>(), r.Int<uint32_t>()}; };
  auto area = [&] {
    WndDataArea a{r.Int<uint8_t>(), r.Int<uint8_t>(), r.Int<int32_t>(), r.Int<uint32_t>(), {}};
    for (int i = r.Int<uint8_t>() % 4; i > 0; --i) a.lsBlock.push_back(block());
    return a;
  };
  for (int n = 0; n < kRecords; ++n) {
    WndStateInfo state;
    state.bScreenID = r.Int<uint8_t>();
    state.nLayoutMode = r.Int<int32_t>();
    state.fullArea.nStyle = r.Int<int32_t>();
    state.fullArea.dwUserData = r.Int<uint32_t>();
    for (int i = r.Int<uint8_t>() % 4; i > 0; --i) state.fullArea.lsID.push_back(r.Int<uint8_t>());
    state.tabArea = area();
    state.splitArea = area();
    state.fullDataBlock = block();
    RoomWndStateObj object;
    ASSERT_TRUE(WndStateInfoToRoomWndStateObj(state, &object));
    WndStateInfo back;
    ASSERT_TRUE(RoomWndStateObjToWndStateInfo(&object, back));
    EXPECT_EQ(back, state) << n;
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, ChatMessageComesBackWithItsRealUsers) {
  Random r(kSeed + 6);
  for (int n = 0; n < kRecords; ++n) {
    ChatMsgInfo want;
    want.nSerialNumber = r.Int<int32_t>();
    want.bNeedCheck = r.Int<uint8_t>();
    want.dwColor = r.Int<uint32_t>();
    want.dwSrcUserID = r.Int<uint32_t>();
    want.dwSrcLiveUserID = r.Int<uint32_t>();
    want.bSrcUserType = r.Int<uint8_t>();
    want.dwDstUserID = r.Int<uint32_t>();
    want.bDstUserType = r.Int<uint8_t>();
    want.dwDstLiveUserID = r.Int<uint32_t>();
    want.strText = r.Text(40);
    want.strSrcLiveUserName = r.Text();
    ChatMsgInfoObj object;
    ASSERT_TRUE(ChatMsgInfoToChatMsgInfoObj(want, &object));
    ChatMsgInfo got;
    ASSERT_TRUE(ChatMsgInfoObjToChatMsgInfo(&object, got));
    SAME(nSerialNumber); SAME(bNeedCheck); SAME(dwColor); SAME(dwSrcUserID); SAME(dwSrcLiveUserID);
    SAME(bSrcUserType); SAME(dwDstUserID); SAME(bDstUserType); SAME(dwDstLiveUserID); SAME(strText);
    SAME(strSrcLiveUserName);
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, VoteAndAnswersComeBack) {
  Random r(kSeed + 7);
  for (int n = 0; n < kRecords; ++n) {
    CVoteInfo vote;
    vote.dwUserCount = r.Int<uint32_t>();
    vote.dwCreator = r.Int<uint32_t>();
    vote.dwVoteID = r.Int<uint32_t>();
    vote.strName = r.Text();
    vote.strDesc = r.Text(30);
    vote.dwDuration = r.Int<uint32_t>();
    vote.bRemember = r.Int<uint8_t>();
    for (int i = r.Int<uint8_t>() % 4; i > 0; --i) {
      CVoteItem item{r.Int<uint32_t>(), r.Text(), {}, {}};
      for (int j = r.Int<uint8_t>() % 5; j > 0; --j) item.lsOption.push_back({r.Text(), r.Int<uint32_t>()});
      vote.lsItem.push_back(std::move(item));
    }
    VoteInfoObj object;
    ASSERT_TRUE(VoteInfoToVoteInfoObj(vote, &object));
    CVoteInfo back;
    ASSERT_TRUE(VoteInfoObjToVoteInfo(&object, back));
    CVoteInfo want = vote;
    want.dwUserCount = CVoteInfo().dwUserCount;
    EXPECT_EQ(back, want) << n;
    EXPECT_EQ(object.allUserCount, int64_t(vote.dwUserCount));

    std::vector<VoteAnswer> answers;
    for (int i = r.Int<uint8_t>() % 4; i > 0; --i) {
      VoteAnswer answer{r.Int<int32_t>(), {}};
      for (int j = r.Int<uint8_t>() % 4; j > 0; --j) answer.lsSel.push_back(r.Int<int32_t>());
      answers.push_back(answer);
    }
    auto array = NSMutableArray::make();
    ASSERT_TRUE(VoteResultListToNSArray(answers, array.get()));
    std::vector<VoteAnswer> answersBack;
    ASSERT_TRUE(NSArrayToVoteResultList(array.get(), answersBack));
    EXPECT_EQ(answersBack, answers) << n;
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, InterpreterMapComesBack) {
  Random r(kSeed + 8);
  for (int n = 0; n < kRecords; ++n) {
    TranslateInfoMap map;
    for (int i = r.Int<uint8_t>() % 4; i > 0; --i) {
      const uint32_t id = r.Int<uint32_t>();
      map[id] = TranslateInfo{id, {r.Text(3), r.Text()}, {r.Text(3), r.Text()}};
    }
    auto dictionary = NSMutableDictionary::make();
    ASSERT_TRUE(TranslateMapToNSDictionary(map, dictionary.get()));
    TranslateInfoMap back;
    ASSERT_TRUE(NSDictionaryToTranslateMap(dictionary.get(), back));
    ASSERT_EQ(back.size(), map.size());
    for (const auto& [id, want] : map) {
      ASSERT_TRUE(back.count(id)) << id;
      const TranslateInfo& got = back.at(id);
      SAME(user_id); SAME(src_lan.lan_code); SAME(src_lan.lan_desc); SAME(dst_lan.lan_code); SAME(dst_lan.lan_desc);
    }
    if (HasFailure()) return;
  }
}

TEST(ConversionRoundTrip, FileListItemComesBack) {
  Random r(kSeed + 9);
  auto fill = [&](auto& field, size_t maxChars) {
    const std::wstring text = r.Wide(maxChars);
    std::wmemcpy(field, text.data(), text.size());
  };
  for (int n = 0; n < kRecords; ++n) {
    auto want = std::make_unique<WFILELISTITEM>();
    want->guidFile = {r.Int<uint32_t>(), r.Int<uint16_t>(), r.Int<uint16_t>(), {}};
    want->guidParent = {r.Int<uint32_t>(), r.Int<uint16_t>(), r.Int<uint16_t>(), {}};
    for (int i = 0; i < 8; ++i) {
      want->guidFile.Data4[i] = r.Int<uint8_t>();
      want->guidParent.Data4[i] = r.Int<uint8_t>();
    }
    fill(want->szFileDisplayName, 1039);
    fill(want->szFileName, 1039);
    fill(want->szFileExName, 15);
    want->dwFileSize = r.Int<uint32_t>();
    want->dwCheckCode = r.Int<uint32_t>();
    want->dwCreatorID = r.Int<uint32_t>();
    want->wFileType = r.Int<uint16_t>();
    want->wFileWidth = r.Int<uint16_t>();
    want->wFileHeight = r.Int<uint16_t>();
    want->wSubFileCount = r.Int<uint16_t>();
    fill(want->szFileUrl, 511);
    want->wFileServerAppID = r.Int<uint16_t>();
    std::string link = r.Text(127);  // at most 508 bytes
    std::memcpy(want->szFileServerAddrLink, link.data(), link.size());
    FileListItemObj object;
    ASSERT_TRUE(FileListItemToFileListItemObj(*want, &object));
    auto got = std::make_unique<WFILELISTITEM>();
    ASSERT_TRUE(FileListItemObjToFileListItem(&object, *got));
    EXPECT_EQ(got->guidFile, want->guidFile) << n;
    EXPECT_EQ(got->guidParent, want->guidParent) << n;
    EXPECT_EQ(std::wmemcmp(got->szFileDisplayName, want->szFileDisplayName, WFILELISTITEM::kNameChars), 0) << n;
    EXPECT_EQ(std::wmemcmp(got->szFileName, want->szFileName, WFILELISTITEM::kNameChars), 0) << n;
    EXPECT_EQ(std::wmemcmp(got->szFileExName, want->szFileExName, WFILELISTITEM::kExtensionChars), 0) << n;
    EXPECT_EQ(std::wmemcmp(got->szFileUrl, want->szFileUrl, WFILELISTITEM::kUrlChars), 0) << n;
    EXPECT_EQ(std::memcmp(got->szFileServerAddrLink, want->szFileServerAddrLink, WFILELISTITEM::kAddrLinkBytes), 0)
        << n;
    EXPECT_EQ(got->dwFileSize, want->dwFileSize);
    EXPECT_EQ(got->dwCheckCode, want->dwCheckCode);
    EXPECT_EQ(got->dwCreatorID, want->dwCreatorID);
    EXPECT_EQ(got->wFileType, want->wFileType);
    EXPECT_EQ(got->wFileWidth, want->wFileWidth);
    EXPECT_EQ(got->wFileHeight, want->wFileHeight);
    EXPECT_EQ(got->wSubFileCount, want->wSubFileCount);
    EXPECT_EQ(got->wFileServerAppID, want->wFileServerAppID);
    if (HasFailure()) return;
  }
}

// One-way members of the participant: the private-talk change and the polling state.
TEST(ConversionRoundTrip, OneWayMembersCopyEveryField) {
  Random r(kSeed + 10);
  for (int n = 0; n < kRecords; ++n) {
    const PrivatetalkInfo talk{r.Int<uint32_t>(), r.Int<uint32_t>(), r.Int<uint32_t>(), r.Int<uint8_t>()};
    PrivatetalkInfoObj talkObject;
    ASSERT_TRUE(PrivatetalkInfoToPrivatetalkInfoObj(talk, &talkObject));
    EXPECT_EQ(talkObject.dwOptUserID, talk.dwOptUserID);
    EXPECT_EQ(talkObject.dwStateUserID, talk.dwStateUserID);
    EXPECT_EQ(talkObject.dwDstUserID, talk.dwDstUserID);
    EXPECT_EQ(talkObject.bPrivateTalkState, talk.bPrivateTalkState);

    const VideoPollingStateInfo poll{r.Int<uint8_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(), r.Int<uint8_t>(),
                                     r.Int<uint32_t>(), r.Int<uint32_t>(), r.Int<uint32_t>()};
    VideoPollingStateObj pollObject;
    pollObject.mediaID = 77;
    ASSERT_TRUE(VideoPollingStateToVideoPollingStateObj(poll, &pollObject));
    EXPECT_EQ(pollObject.id, poll.bPollingType);
    EXPECT_EQ(pollObject.operate, poll.bOperation);
    EXPECT_EQ(pollObject.screen, poll.bScreen);
    EXPECT_EQ(pollObject.position, poll.bWindow);
    EXPECT_EQ(pollObject.interval, int64_t(poll.dwInterval));
    EXPECT_EQ(pollObject.current_user, int64_t(poll.dwCurrentUserID));
    EXPECT_EQ(pollObject.next_user, int64_t(poll.dwNextUserID));
    EXPECT_EQ(pollObject.mediaID, 77u);

    TranslateAudioInfoObj audio;
    audio.user_id = r.Int<int32_t>();
    audio.is_translate_user = r.Int<uint8_t>();
    audio.audio_channel = r.Int<uint8_t>();
    audio.pause = r.Int<uint8_t>();
    TranslateAudioInfo audioRecord;
    ASSERT_TRUE(TranslateAudioInfoObjToTranslateAudioInfo(&audio, audioRecord));
    EXPECT_EQ(audioRecord.user_id, uint32_t(audio.user_id));
    EXPECT_EQ(audioRecord.is_translate_user, audio.is_translate_user);
    EXPECT_EQ(audioRecord.audio_channel, audio.audio_channel);
    EXPECT_EQ(audioRecord.pause, audio.pause);
    if (HasFailure()) return;
  }
}

#undef SAME
