// The configuration adaptor on the real client configuration in a folder of its own:
// what a write puts into configData.xml (read back with xmllint), what a fresh
// configuration loaded from the file reads back, and the groups' own rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/confconfig/ConfigFixture.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"

namespace {

using testsupport::ShellOutput;

std::string ConfXPath(const std::string& file, const std::string& expr) {
  std::string out = ShellOutput("xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string U8(const ConfigText& text) { return text ? text->utf8() : "<nil>"; }

// Secrets the run must never log.
const char* const kUserPassword = "uPw-7731-secret";
const char* const kRoomPassword = "rPw-4410-secret";
const char* const kToken = "tok-9182-secret";
const char* const kErrPassword = "errPw-5527-secret";
const char* const kProxyPassword = "pxPw-6605-secret";

class ConfConfigAdaptorTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    Start(m_config);
  }
  void TearDown() override {
    for (const char* secret : {kUserPassword, kRoomPassword, kToken, kErrPassword, kProxyPassword})
      EXPECT_EQ(m_log.CountContaining(secret), 0u) << secret;
    ConfigFixture::TearDown();
  }

  std::shared_ptr<tagOEMInfoObj> Oem() {
    auto oem = std::make_shared<tagOEMInfoObj>();
    const std::pair<ConfigText, const char*> texts[] = {
        {oem->sProductName, "Prod"}, {oem->sCopyRight, "(c)"},       {oem->sCopyRightURL, "https://c"},
        {oem->sMsgBoxTitle, "Box"},  {oem->sMainTitle, "Main"},      {oem->sHotLine, "110"},
        {oem->sServiceLink, "svc"},  {oem->sManualFile, "man.pdf"},  {oem->sTutorialLink, "tut"},
        {oem->sFAQLink, "faq"},      {oem->sErrSrvAddr, "err.host"}, {oem->sErrUserName, "errUser"},
        {oem->sErrUserPwd, kErrPassword}, {oem->sErrSrvPath, "/up"}, {oem->sErrReportExe, "rep"},
        {oem->sVersion, "3.16"},     {oem->sAboutInfo, "about"}};
    for (const auto& [text, value] : texts) text->setString(value);
    return oem;
  }

  CConfConfig m_config;
  ConfConfigAdaptor m_adaptor{&m_config};
};

TEST_F(ConfConfigAdaptorTest, EveryGroupReachesTheFileAndAFreshConfigurationReadsItBack) {
  auto sys = std::make_shared<SysParamObj>();
  sys->wLanguage = 2052;
  sys->bAutoRun = 1;
  sys->strUpgradeSilentVersion->setString("3.17.1");
  auto login = std::make_shared<LoginParamObj>();
  login->lsServerAddr->addObject(NSMutableString::make("10.0.0.7"));
  login->strLastUserName->setString("anna");
  login->strUserPassword->setString(kUserPassword);
  login->strRoomPassword->setString(kRoomPassword);
  login->token->setString(kToken);
  login->bSaveUserPassword = 1;
  login->dwLoginRoomID = 4000000000ull;
  login->nUserLoginType = 2;
  auto net = std::make_shared<NetworkParamObj>();
  net->dwServerPort = 2089;
  net->dwMTU = 1400;
  net->Proxy->nProxyType = 0x4002;
  net->Proxy->wProxyPort = 3128;
  net->Proxy->strProxyIP->setString("10.9.8.7");
  net->Proxy->strUserName->setString("pxuser");
  net->Proxy->strPassword->setString(kProxyPassword);
  auto caption = std::make_shared<CaptionParamObj>();
  caption->strContent->setString("Hello 中文");
  caption->nSize = 24;
  caption->nShowType = 1;
  caption->dwColor = 0x123456;
  auto av = std::make_shared<AVParamObj>();
  av->nVideoDispMode = 5;
  av->strPhotoPath->setString("/photos");
  auto file = std::make_shared<FileParamObj>();
  file->strDownloadFilePath->setString("/srv/in");
  auto record = std::make_shared<RecordParamObj>();
  record->nRecordType = 3;
  record->dwMaxFileSize = 900;
  record->strRecordPath->setString("/rec");
  auto local = std::make_shared<LocalRecordParamObj>();
  local->bEnableLocalRecord = 1;
  local->dwSaveDays = 30;
  auto share = std::make_shared<MediaShareParamObj>();
  share->nVideoBitrate = 64000;
  share->lsPlayList->addObject(NSMutableString::make("/a.mp4"));
  share->lsPlayList->addObject(NSMutableString::make("/b.mp4"));
  auto notify = std::make_shared<MsgNotifyParamObj>();
  notify->bShowUserTips = 1;
  notify->bSaveChatMsg = 1;
  notify->strChatmsgSavePath->setString("/chat");
  auto osd = std::make_shared<VideoOSDParamObj>();
  osd->DateTime->nPos = 4;
  osd->UserName->dwColor = 0xABCDEF;
  auto doc = std::make_shared<DocShareParamObj>();
  doc->nOutType = 7;
  doc->bSaveInServer = 1;
  auto hot = std::make_shared<HotKeyParamObj>();
  hot->bEnableHotKey = 1;
  hot->dwKeyQuit = 81;
  hot->dwKeyMicMute = 77;
  auto audio = std::make_shared<AudioParamObj>();
  ASSERT_TRUE(m_adaptor.ReadAudioParam(audio.get()));
  audio->nCapVolume = 61;
  auto video = std::make_shared<VideoParamObj>();
  ASSERT_TRUE(m_adaptor.ReadVideoParam(video.get(), 1));
  video->nFrameRate = 12;
  auto camera = std::make_shared<CameraParamObj>();
  camera->nBaudRate = 4800;
  camera->nAddrCode = 5;

  ASSERT_TRUE(m_adaptor.WriteSysParam(sys.get()));
  ASSERT_TRUE(m_adaptor.WriteLoginParam(login.get()));
  ASSERT_TRUE(m_adaptor.WriteNetParam(net.get()));
  ASSERT_TRUE(m_adaptor.WriteCaptionParam(caption.get()));
  ASSERT_TRUE(m_adaptor.WriteAVParam(av.get()));
  ASSERT_TRUE(m_adaptor.WriteFileParam(file.get()));
  ASSERT_TRUE(m_adaptor.WriteRecordParam(record.get()));
  ASSERT_TRUE(m_adaptor.WriteLocalRecordParam(local.get()));
  ASSERT_TRUE(m_adaptor.WriteMediaShareParam(share.get()));
  ASSERT_TRUE(m_adaptor.WriteMsgNotifyParam(notify.get()));
  ASSERT_TRUE(m_adaptor.WriteOSDParam(osd.get()));
  ASSERT_TRUE(m_adaptor.WriteDocShareParam(doc.get()));
  ASSERT_TRUE(m_adaptor.WriteHotKeyDefParam(hot.get()));
  ASSERT_TRUE(m_adaptor.WriteCameraParam(camera.get(), 0));
  ASSERT_TRUE(m_adaptor.WriteAudioParam(audio.get()));
  ASSERT_TRUE(m_adaptor.WriteVideoParam(video.get(), 1));
  ASSERT_TRUE(m_adaptor.WriteWaterMarkParam(45));
  ASSERT_TRUE(m_adaptor.WriteOEMInfoParam(Oem().get()));
  ASSERT_TRUE(m_adaptor.saveConfig());

  const std::string f = DataFile();
  const std::pair<const char*, std::string> stored[] = {
      {"//System/Language", "2052"},        {"//System/AutoRun", "1"},
      {"//System/UpgradeSilentVersion", "3.17.1"},
      {"//Login/LastUserName", "anna"},     {"//Login/UserLoginType", "2"},
      {"//Login/ServerAddr0", "10.0.0.7"},  {"//Network/ServerPort", "2089"},
      {"//Network/MTU", "1400"},            {"//Network/ProxyType", std::to_string(0x4002)},
      {"//Network/ProxyPort", "3128"},      {"//Network/ProxyAddr", "10.9.8.7"},
      {"//Network/ProxyUserName", "pxuser"}, {"//SubTitles/Content", "Hello 中文"},
      {"//SubTitles/Size", "24"},           {"//SubTitles/ShowType", "1"},
      {"//SubTitles/Color", std::to_string(0x123456)},
      {"//AVSetting/VideoDispMode", "5"},   {"//AVSetting/PhotoSavePath", "/photos"},
      {"//File/DownloadPath", "/srv/in"},   {"//Record/RecordType", "3"},
      {"//Record/MaxFileSize", "900"},      {"//Record/RecordPath", "/rec"},
      {"//LocalRecord/Enable", "1"},        {"//LocalRecord/SaveDays", "30"},
      {"//MediaShare/VideoBitrate", "64000"}, {"//MediaShare/PlayListCount", "2"},
      {"//MediaShare/PlayItem1", "/b.mp4"}, {"//MsgNotify/ShowUserTips", "1"},
      {"//MsgNotify/ChatMsgSavePath", "/chat"}, {"//OSD/DateTimePos", "4"},
      {"//OSD/UserNameColor", std::to_string(0xABCDEF)}, {"//DocShare/OutType", "7"},
      {"//DocShare/SaveInServer", "1"},     {"//HotKey/Enable", "1"},
      {"//HotKey/Quit", "81"},              {"//HotKey/MicMute", "77"},
      {"//Cam0/BaudRate", "4800"},          {"//Cam0/AddrCode", "5"},
      {"//WaterMark/Timer", "45"},          {"//Audio/CaptureVolume", "61"},
      {"//Video1/FrameRate", "12"},          {"//OEM/ProductName", "Prod"},
      {"//OEM/ErrUserName", "errUser"},     {"//OEM/AboutInfo", "about"},
  };
  for (const auto& [path, value] : stored) EXPECT_EQ(ConfXPath(f, path), value) << path;

  CConfConfig fresh;
  Start(fresh);
  ConfConfigAdaptor again(&fresh);
  auto sys2 = std::make_shared<SysParamObj>();
  auto login2 = std::make_shared<LoginParamObj>();
  auto net2 = std::make_shared<NetworkParamObj>();
  auto caption2 = std::make_shared<CaptionParamObj>();
  auto share2 = std::make_shared<MediaShareParamObj>();
  auto osd2 = std::make_shared<VideoOSDParamObj>();
  auto hot2 = std::make_shared<HotKeyParamObj>();
  auto doc2 = std::make_shared<DocShareParamObj>();
  auto record2 = std::make_shared<RecordParamObj>();
  auto local2 = std::make_shared<LocalRecordParamObj>();
  auto notify2 = std::make_shared<MsgNotifyParamObj>();
  auto camera2 = std::make_shared<CameraParamObj>();
  auto oem2 = std::make_shared<tagOEMInfoObj>();
  EXPECT_TRUE(again.ReadSysParam(sys2.get()));
  EXPECT_TRUE(again.ReadLoginParam(login2.get()));
  EXPECT_TRUE(again.ReadNetParam(net2.get()));
  EXPECT_TRUE(again.ReadCaptionParam(caption2.get()));
  EXPECT_TRUE(again.ReadMediaShareParam(share2.get()));
  EXPECT_TRUE(again.ReadOSDParam(osd2.get()));
  EXPECT_TRUE(again.ReadHotKeyDefParam(hot2.get()));
  EXPECT_TRUE(again.ReadDocShareParam(doc2.get()));
  EXPECT_TRUE(again.ReadRecordParam(record2.get()));
  EXPECT_TRUE(again.ReadLocalRecordParam(local2.get()));
  EXPECT_TRUE(again.ReadMsgNotifyParam(notify2.get()));
  EXPECT_TRUE(again.ReadCameraParam(camera2.get(), 0));
  EXPECT_TRUE(again.ReadOEMInfoParam(oem2.get()));
  int64_t watermark = -1;
  EXPECT_TRUE(again.ReadWaterMarkParam(&watermark));
  EXPECT_EQ(watermark, 45);
  EXPECT_EQ(sys2->wLanguage, 2052);
  EXPECT_EQ(U8(sys2->strUpgradeSilentVersion), "3.17.1");
  EXPECT_EQ(U8(login2->strLastUserName), "anna");
  EXPECT_EQ(U8(login2->strUserPassword), kUserPassword);
  EXPECT_EQ(login2->dwLoginRoomID, 4000000000ull);
  ASSERT_EQ(login2->lsServerAddr->count(), 1u);
  EXPECT_EQ(net2->dwServerPort, 2089u);
  EXPECT_EQ(net2->Proxy->nProxyType, 0x4002);
  EXPECT_EQ(net2->Proxy->wProxyPort, 3128);
  EXPECT_EQ(U8(net2->Proxy->strProxyIP), "10.9.8.7");
  EXPECT_EQ(U8(net2->Proxy->strUserName), "pxuser");
  EXPECT_EQ(U8(net2->Proxy->strPassword), kProxyPassword);
  EXPECT_EQ(U8(caption2->strContent), "Hello 中文");
  EXPECT_EQ(caption2->nSize, 24);
  EXPECT_EQ(share2->nVideoBitrate, 64000);
  EXPECT_EQ(share2->lsPlayList->count(), 2u);
  EXPECT_EQ(osd2->DateTime->nPos, 4);
  EXPECT_EQ(osd2->UserName->dwColor, 0xABCDEFu);
  EXPECT_EQ(hot2->dwKeyQuit, 81u);
  EXPECT_EQ(doc2->nOutType, 7);
  EXPECT_EQ(record2->dwMaxFileSize, 900u);
  EXPECT_EQ(local2->dwSaveDays, 30u);
  EXPECT_EQ(U8(notify2->strChatmsgSavePath), "/chat");
  EXPECT_EQ(camera2->nBaudRate, 4800);
  auto audio2 = std::make_shared<AudioParamObj>();
  auto video2 = std::make_shared<VideoParamObj>();
  EXPECT_TRUE(again.ReadAudioParam(audio2.get()));
  EXPECT_TRUE(again.ReadVideoParam(video2.get(), 1));
  EXPECT_EQ(audio2->nCapVolume, 61);
  EXPECT_EQ(video2->nFrameRate, 12);
  EXPECT_EQ(U8(oem2->sErrUserPwd), kErrPassword);
  EXPECT_TRUE(again.IsEqualOEMInfo(Oem().get()));
}

TEST_F(ConfConfigAdaptorTest, ANilProxyKeepsTheStoredProxy) {
  auto net = std::make_shared<NetworkParamObj>();
  net->Proxy->nProxyType = 0x4001;
  net->Proxy->wProxyPort = 8080;
  net->Proxy->strProxyIP->setString("px.example");
  net->Proxy->strPassword->setString(kProxyPassword);
  ASSERT_TRUE(m_adaptor.WriteNetParam(net.get()));
  net->Proxy = nullptr;
  net->dwMTU = 1300;
  ASSERT_TRUE(m_adaptor.WriteNetParam(net.get()));
  NetworkParam stored;
  m_config.GetNetworkParam(&stored);
  EXPECT_EQ(stored.nProxyType, 0x4001);
  EXPECT_EQ(stored.wProxyPort, 8080);
  EXPECT_EQ(stored.strProxyAddr, "px.example");
  EXPECT_STREQ(stored.strPassword, kProxyPassword);
  EXPECT_EQ(stored.dwMTU, 1300u);
}

TEST_F(ConfConfigAdaptorTest, ReadingTheMediaShareTwiceKeepsOnePlayList) {
  auto share = std::make_shared<MediaShareParamObj>();
  share->lsPlayList->addObject(NSMutableString::make("/x.mp4"));
  ASSERT_TRUE(m_adaptor.WriteMediaShareParam(share.get()));
  auto read = std::make_shared<MediaShareParamObj>();
  read->lsPlayList->addObject(NSMutableString::make("/stale.mp4"));
  EXPECT_TRUE(m_adaptor.ReadMediaShareParam(read.get()));
  EXPECT_TRUE(m_adaptor.ReadMediaShareParam(read.get()));
  ASSERT_EQ(read->lsPlayList->count(), 1u);
  EXPECT_EQ(ns_cast<NSString>(read->lsPlayList->objectAtIndex(0))->utf8(), "/x.mp4");
}

TEST_F(ConfConfigAdaptorTest, DefaultAudioSetsOnlyTheCoresFieldsAndKeepsTheRest) {
  auto audio = std::make_shared<AudioParamObj>();
  audio->nCapDevIndex = 5;   // not a default the core sets
  audio->nPlayDevIndex = 6;  // nor this
  audio->nCapVolume = 3;
  audio->nEncoderID = 99;
  m_adaptor.GetDefaultAudioParam(audio.get());
  const AudioParam d;
  EXPECT_EQ(audio->nCapDevIndex, 5);
  EXPECT_EQ(audio->nPlayDevIndex, 6);
  EXPECT_EQ(audio->nCapVolume, d.nCapVolume);
  EXPECT_EQ(audio->nEncoderID, d.nEncoderID);
}

TEST_F(ConfConfigAdaptorTest, OemTextsCompareEqualUntilOneChanges) {
  auto oem = Oem();
  ASSERT_TRUE(m_adaptor.WriteOEMInfoParam(oem.get()));
  EXPECT_TRUE(m_adaptor.IsEqualOEMInfo(oem.get()));
  oem->sAboutInfo->setString("changed");
  EXPECT_FALSE(m_adaptor.IsEqualOEMInfo(oem.get()));
  OEMInfo stored;
  m_config.ReadOEMInfoParam(&stored);
  EXPECT_EQ(stored.sSubSwitch, "");
  EXPECT_EQ(stored.sErrUserPwd, kErrPassword);
  OEMInfo record;
  EXPECT_FALSE(m_adaptor.octocpp_oemInfo_cppPointer(oem.get(), nullptr));
  EXPECT_TRUE(m_adaptor.octocpp_oemInfo_cppPointer(oem.get(), &record));
  EXPECT_EQ(record.sAboutInfo, "changed");
}

TEST_F(ConfConfigAdaptorTest, EmptyStoredTextsLeaveOemTextsButEmptyTheVersion) {
  auto oem = Oem();
  oem->sHotLine->setString("");
  ASSERT_TRUE(m_adaptor.WriteOEMInfoParam(oem.get()));
  auto read = std::make_shared<tagOEMInfoObj>();
  read->sHotLine->setString("kept");
  EXPECT_TRUE(m_adaptor.ReadOEMInfoParam(read.get()));
  EXPECT_EQ(U8(read->sHotLine), "kept");
  EXPECT_EQ(U8(read->sProductName), "Prod");

  auto sys = std::make_shared<SysParamObj>();
  sys->strUpgradeSilentVersion->setString("");
  ASSERT_TRUE(m_adaptor.WriteSysParam(sys.get()));
  sys->strUpgradeSilentVersion->setString("9.9");
  EXPECT_TRUE(m_adaptor.ReadSysParam(sys.get()));
  EXPECT_EQ(U8(sys->strUpgradeSilentVersion), "");
}

TEST_F(ConfConfigAdaptorTest, ReadsOfLocalRecordAndDocShareFillAndChangeNothingStored) {
  LocalRecordParam local;
  local.bEnableLocalRecord = 1;
  local.dwSaveDays = 12;
  local.strRecordPath = "/lr";
  m_config.WriteLocalRecordParam(local);
  DocShareParam doc;
  doc.nOutType = 9;
  doc.bSaveNotify = 0;
  doc.bSaveInServer = 1;
  m_config.WriteDocShareParam(doc);

  auto localObj = std::make_shared<LocalRecordParamObj>();
  auto docObj = std::make_shared<DocShareParamObj>();
  EXPECT_TRUE(m_adaptor.ReadLocalRecordParam(localObj.get()));
  EXPECT_TRUE(m_adaptor.ReadDocShareParam(docObj.get()));
  EXPECT_EQ(localObj->bEnableLocalRecord, 1);
  EXPECT_EQ(localObj->dwSaveDays, 12u);
  EXPECT_EQ(U8(localObj->strRecordPath), "/lr");
  EXPECT_EQ(docObj->nOutType, 9);
  EXPECT_EQ(docObj->bSaveNotify, 0);
  EXPECT_EQ(docObj->bSaveInServer, 1);

  LocalRecordParam localAfter;
  DocShareParam docAfter;
  m_config.ReadLocalRecordParam(&localAfter);
  m_config.ReadDocShareParam(&docAfter);
  EXPECT_EQ(localAfter.dwSaveDays, 12u);
  EXPECT_EQ(localAfter.strRecordPath, "/lr");
  EXPECT_EQ(docAfter.nOutType, 9);
  EXPECT_EQ(docAfter.bSaveInServer, 1);
}

TEST_F(ConfConfigAdaptorTest, SmallOperationsReachTheConfiguration) {
  auto software = NSMutableDictionary::make();
  EXPECT_TRUE(m_adaptor.SearchP2PSoftware(software.get()));
  EXPECT_EQ(software->count(), 0u);

  ClientConfig client;
  m_config.GetClientConfig(&client);
  for (int32_t type : {2, 1}) {
    client.nTerminalType = type;
    m_config.SetClientConfig(client);
    EXPECT_EQ(m_adaptor.isHardwareClient(), type == 2) << type;
  }

  m_adaptor.SetDeviceID(NSString::from("dev-42").get());
  m_config.GetClientConfig(&client);
  EXPECT_EQ(client.strDeviceID, "dev-42");

  auto value = NSMutableString::make("stale");
  EXPECT_FALSE(m_adaptor.ReadAppCustomParam(NSString::from("NoSuchKey").get(), value.get()));
  EXPECT_EQ(value->utf8(), "");

  int64_t watermark = 77;
  ASSERT_TRUE(m_adaptor.WriteWaterMarkParam(31));
  EXPECT_TRUE(m_adaptor.ReadWaterMarkParam(&watermark));
  EXPECT_EQ(watermark, 31);
}

TEST_F(ConfConfigAdaptorTest, ClientConfigRoundTripsAndAFailedRoomConversionAdjustsNothing) {
  auto client = std::make_shared<ClientConfigObj>();
  ASSERT_TRUE(m_adaptor.ReadClientConfig(client.get()));
  client->Series = 3;
  client->ClientType = 7;
  ASSERT_TRUE(m_adaptor.WriteClientConfig(client.get()));
  auto read = std::make_shared<ClientConfigObj>();
  ASSERT_TRUE(m_adaptor.ReadClientConfig(read.get()));
  EXPECT_EQ(read->Series, 3);
  EXPECT_EQ(read->ClientType, 7);

  ClientConfig before;
  m_config.GetClientConfig(&before);
  m_adaptor.AdjustByRoomConfig(nullptr);
  ClientConfig after;
  m_config.GetClientConfig(&after);
  EXPECT_EQ(after.config.bEnableChat, before.config.bEnableChat);
  EXPECT_EQ(after.config.dwAudioBrdCount, before.config.dwAudioBrdCount);

  // The control: a room that allows nothing narrows the client.
  auto room = std::make_shared<RoomConfigObj>();
  m_adaptor.AdjustByRoomConfig(room.get());
  m_config.GetClientConfig(&after);
  EXPECT_EQ(after.config.bEnableChat, 0);
  EXPECT_EQ(after.config.dwAudioBrdCount, 0u);

  auto broken = std::make_shared<ClientConfigObj>();
  broken->config = nullptr;
  broken->Series = 11;
  EXPECT_FALSE(m_adaptor.WriteClientConfig(broken.get()));
  m_config.GetClientConfig(&after);
  EXPECT_EQ(after.nSeries, 3);
}

TEST_F(ConfConfigAdaptorTest, WritesKeepWhatTheObjectsDoNotCarry) {
  m_adaptor.SetDeviceID(NSString::from("dev-7").get());
  LoginParam login;
  m_config.GetLoginInfo(&login);
  login.dwMeetingModel = 3;
  login.strLastLoginRoomName = "Room A";
  login.lsUserName = {"old"};
  m_config.SetLoginInfo(login);

  auto client = std::make_shared<ClientConfigObj>();
  ASSERT_TRUE(m_adaptor.ReadClientConfig(client.get()));
  ASSERT_TRUE(m_adaptor.WriteClientConfig(client.get()));
  auto loginObj = std::make_shared<LoginParamObj>();
  ASSERT_TRUE(m_adaptor.ReadLoginParam(loginObj.get()));
  ASSERT_TRUE(m_adaptor.WriteLoginParam(loginObj.get()));

  ClientConfig storedClient;
  m_config.GetClientConfig(&storedClient);
  EXPECT_EQ(storedClient.strDeviceID, "dev-7");
  m_config.GetLoginInfo(&login);
  EXPECT_EQ(login.dwMeetingModel, 3u);
  EXPECT_EQ(login.strLastLoginRoomName, "Room A");
  EXPECT_EQ(login.lsUserName, std::vector<std::string>{"old"});  // replaced, not doubled
}

}  // namespace
