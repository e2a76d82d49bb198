// The configuration adaptor on the real client configuration in a folder of its own:
// what a write puts into configData.xml (read back with xmllint), what a fresh
// configuration loaded from the file reads back, and the groups' own rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <functional>
#include <string>

#include "tests/confconfig/ConfigFixture.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"

namespace {

using testsupport::ShellOutput;

// Reads one value from the XML file from outside the program, as the XPath string() of the
// expression. A missing element and an empty one both give "". Both arguments stand in single
// quotes on the shell's command line, so neither may contain one.
std::string ConfXPath(const std::string& file, const std::string& expr) {
  std::string out = ShellOutput("xmllint --xpath 'string(" + expr + ")' '" + file + "' 2>/dev/null");
  // Takes off the one newline that ends the tool's output. Further newlines would belong to the
  // value and stay.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A null text becomes "<nil>", so it fails a comparison with "" instead of passing for an empty
// text.
std::string U8(const ConfigText& text) { return text ? text->utf8() : "<nil>"; }

// Secrets the run must never log.
const char* const kUserPassword = "uPw-7731-secret";
const char* const kRoomPassword = "rPw-4410-secret";
const char* const kToken = "tok-9182-secret";
const char* const kErrPassword = "errPw-5527-secret";
const char* const kProxyPassword = "pxPw-6605-secret";

// Each test gets a started configuration and an adaptor that writes into it. Tests look at the
// result from both sides: through the adaptor's objects and through the records of m_config
// itself.
class ConfConfigAdaptorTest : public ConfigFixture {
 protected:
  // The base class has to be set up first, since starting the configuration builds on what it
  // prepares.
  void SetUp() override {
    ConfigFixture::SetUp();
    Start(m_config);
  }
  // The log is searched after every test, whatever the test was about, and before the base class
  // is torn down. The search is for a part of the text, so a password with a random ending is
  // found as well.
  void TearDown() override {
    for (const char* secret : {kUserPassword, kRoomPassword, kToken, kErrPassword, kProxyPassword})
      EXPECT_EQ(m_log.CountContaining(secret), 0u) << secret;
    ConfigFixture::TearDown();
  }

  // Makes an OEM object with a different text in each field listed, so a value that lands in the
  // wrong field can be recognised. Tests replace single texts afterwards.
  std::shared_ptr<tagOEMInfoObj> Oem() {
    auto oem = std::make_shared<tagOEMInfoObj>();
    // The pairs refer to the object's own text objects, so setting a text through the list changes
    // the object that is returned.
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

  // The adaptor keeps a pointer to the configuration, so the configuration must stay declared
  // first: members are built in this order and destroyed in reverse. At that point the adaptor
  // only takes the address; the configuration is started later, in SetUp.
  CConfConfig m_config;
  ConfConfigAdaptor m_adaptor{&m_config};
};

// Values drawn from a fixed seed (printed, so that a failure can be replayed): texts mix
// ASCII with two- and three-byte characters, numbers span their fields.
class ConfValues {
 public:
  // The values depend on the seed and on the order of the draws. A draw added in the middle shifts
  // all values that come after it.
  explicit ConfValues(uint32_t seed) : m_gen(seed) {}
  // Both bounds are included, so Int(0, 1) yields 0 or 1.
  int64_t Int(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(m_gen); }
  // The lengths count pieces, not bytes: a piece has one to three bytes, so Text(1, 10) can be 30
  // bytes long. None of the pieces is a quote, a blank, a slash or a character that XML would have
  // to escape.
  std::string Text(size_t minLength, size_t maxLength) {
    static const char* const kTextBits[] = {"a", "Z", "7", "_", "-", ".", "q", "M", "\xC3\xA9", "\xE4\xB8\xAD", "\xE6\x96\x87"};
    std::string text;
    const size_t length = size_t(Int(int64_t(minLength), int64_t(maxLength)));
    // The upper bound is an index and is included, hence the size less one.
    for (size_t i = 0; i < length; ++i) text += kTextBits[Int(0, std::size(kTextBits) - 1)];
    return text;
  }

 private:
  std::mt19937 m_gen;
};

constexpr uint32_t kConfSeed = 20261215;

// Fills an object for each group, writes them all through the adaptor and saves. The file is then
// checked twice: element by element with xmllint, and by loading it into a second configuration
// whose adaptor fills new objects.
TEST_F(ConfConfigAdaptorTest, EveryGroupReachesTheFileAndAFreshConfigurationReadsItBack) {
  std::printf("configuration values from seed %u\n", kConfSeed);
  ConfValues r(kConfSeed);
  auto sys = std::make_shared<SysParamObj>();
  sys->wLanguage = uint16_t(r.Int(1, 65535));
  sys->bAutoRun = int8_t(r.Int(0, 1));
  // At least one piece is drawn, because an empty text could not be told from a missing element
  // when the file is queried.
  const std::string silentVersion = r.Text(1, 12);
  sys->strUpgradeSilentVersion->setString(silentVersion);
  auto login = std::make_shared<LoginParamObj>();
  const std::string serverAddr = r.Text(1, 20);
  const std::string lastUser = r.Text(1, 20);
  // The random ending varies the length, while the fixed beginning still lets the log search in
  // TearDown recognise the password.
  const std::string userPassword = kUserPassword + r.Text(0, 8);
  login->lsServerAddr->addObject(NSMutableString::make(serverAddr));
  login->strLastUserName->setString(lastUser);
  login->strUserPassword->setString(userPassword);
  login->strRoomPassword->setString(kRoomPassword);
  login->token->setString(kToken);
  // The password is expected back from the file further down, so saving it is switched on here.
  login->bSaveUserPassword = 1;
  // The upper bound is the largest 32-bit value, although the field itself is 64 bits wide.
  login->dwLoginRoomID = uint64_t(r.Int(1, 4294967295));
  login->nUserLoginType = int32_t(r.Int(0, 3));
  auto net = std::make_shared<NetworkParamObj>();
  net->dwServerPort = uint32_t(r.Int(1, 65535));
  net->dwMTU = uint32_t(r.Int(576, 9000));
  net->Proxy->nProxyType = int32_t(r.Int(0x4001, 0x4003));
  net->Proxy->wProxyPort = uint16_t(r.Int(1, 65535));
  const std::string proxyIp = r.Text(1, 10);  // at most 30 bytes: fits the 32-byte field
  const std::string proxyUser = r.Text(1, 20);
  net->Proxy->strProxyIP->setString(proxyIp);
  net->Proxy->strUserName->setString(proxyUser);
  net->Proxy->strPassword->setString(kProxyPassword);
  auto caption = std::make_shared<CaptionParamObj>();
  const std::string captionText = r.Text(1, 40);
  caption->strContent->setString(captionText);
  caption->nSize = int32_t(r.Int(8, 96));
  caption->nShowType = int32_t(r.Int(0, 3));
  caption->dwColor = uint32_t(r.Int(0, 0xFFFFFF));
  auto av = std::make_shared<AVParamObj>();
  av->nVideoDispMode = int32_t(r.Int(0, 9));
  const std::string photoPath = "/" + r.Text(1, 20);
  av->strPhotoPath->setString(photoPath);
  auto file = std::make_shared<FileParamObj>();
  const std::string downloadPath = "/" + r.Text(1, 20);
  file->strDownloadFilePath->setString(downloadPath);
  auto record = std::make_shared<RecordParamObj>();
  record->nRecordType = int32_t(r.Int(0, 5));
  record->dwMaxFileSize = uint32_t(r.Int(1, 4000000));
  const std::string recordPath = "/" + r.Text(1, 20);
  record->strRecordPath->setString(recordPath);
  auto local = std::make_shared<LocalRecordParamObj>();
  local->bEnableLocalRecord = 1;
  local->dwSaveDays = uint32_t(r.Int(1, 3650));
  auto share = std::make_shared<MediaShareParamObj>();
  share->nVideoBitrate = int32_t(r.Int(1000, 8000000));
  // The two declarators are evaluated from left to right, so play0 takes its draws first and the
  // sequence stays the same from run to run.
  const std::string play0 = "/" + r.Text(1, 16), play1 = "/" + r.Text(1, 16);
  share->lsPlayList->addObject(NSMutableString::make(play0));
  share->lsPlayList->addObject(NSMutableString::make(play1));
  auto notify = std::make_shared<MsgNotifyParamObj>();
  notify->bShowUserTips = 1;
  notify->bSaveChatMsg = 1;
  const std::string chatPath = "/" + r.Text(1, 20);
  notify->strChatmsgSavePath->setString(chatPath);
  auto osd = std::make_shared<VideoOSDParamObj>();
  osd->DateTime->nPos = int32_t(r.Int(0, 8));
  osd->UserName->dwColor = uint32_t(r.Int(0, 0xFFFFFF));
  auto doc = std::make_shared<DocShareParamObj>();
  doc->nOutType = int32_t(r.Int(0, 9));
  doc->bSaveInServer = 1;
  auto hot = std::make_shared<HotKeyDefObj>();
  hot->bEnableHotKey = 1;
  hot->dwKeyQuit = uint32_t(r.Int(1, 0xFFFF));
  hot->dwKeyMicMute = uint32_t(r.Int(1, 0xFFFF));
  auto audio = std::make_shared<AudioParamObj>();
  // Audio and video objects are filled from the configuration before one field is changed. The
  // write stores the whole object, so the other fields go back as they were read.
  ASSERT_TRUE(m_adaptor.ReadAudioParam(audio.get()));
  audio->nCapVolume = int32_t(r.Int(0, 100));
  auto video = std::make_shared<VideoParamObj>();
  // The index chosen here must be the one used for the write and for the later read; it also
  // appears in the element name, Video1.
  ASSERT_TRUE(m_adaptor.ReadVideoParam(video.get(), 1));
  video->nFrameRate = int32_t(r.Int(1, 60));
  auto camera = std::make_shared<CameraParamObj>();
  camera->nBaudRate = int32_t(r.Int(1200, 115200));
  camera->nAddrCode = int32_t(r.Int(1, 255));
  const int64_t watermark = r.Int(1, 100000);
  // Starts from the full set of fixed texts and then replaces three of them with random ones. The
  // same object is compared with the reloaded configuration at the very end.
  auto oem = Oem();
  const std::string productName = r.Text(1, 20), errUser = r.Text(1, 20), about = r.Text(1, 40);
  oem->sProductName->setString(productName);
  oem->sErrUserName->setString(errUser);
  oem->sAboutInfo->setString(about);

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
  ASSERT_TRUE(m_adaptor.WriteWaterMarkParam(watermark));
  ASSERT_TRUE(m_adaptor.WriteOEMInfoParam(oem.get()));
  // Both checks below work on the file, so the written groups must be saved before either begins.
  ASSERT_TRUE(m_adaptor.saveConfig());

  const std::string f = DataFile();
  // Maps element paths to the expected text, so numbers are turned into decimal strings first. An
  // int8_t such as bAutoRun is promoted to int by to_string and gives "1", not a character.
  const std::pair<const char*, std::string> stored[] = {
      {"//System/Language", std::to_string(sys->wLanguage)},     {"//System/AutoRun", std::to_string(sys->bAutoRun)},
      {"//System/UpgradeSilentVersion", silentVersion},
      {"//Login/LastUserName", lastUser},           {"//Login/UserLoginType", std::to_string(login->nUserLoginType)},
      {"//Login/ServerAddr0", serverAddr},          {"//Network/ServerPort", std::to_string(net->dwServerPort)},
      {"//Network/MTU", std::to_string(net->dwMTU)},             {"//Network/ProxyType", std::to_string(net->Proxy->nProxyType)},
      {"//Network/ProxyPort", std::to_string(net->Proxy->wProxyPort)}, {"//Network/ProxyAddr", proxyIp},
      {"//Network/ProxyUserName", proxyUser},       {"//SubTitles/Content", captionText},
      {"//SubTitles/Size", std::to_string(caption->nSize)},      {"//SubTitles/ShowType", std::to_string(caption->nShowType)},
      {"//SubTitles/Color", std::to_string(caption->dwColor)},
      {"//AVSetting/VideoDispMode", std::to_string(av->nVideoDispMode)}, {"//AVSetting/PhotoSavePath", photoPath},
      {"//File/DownloadPath", downloadPath},        {"//Record/RecordType", std::to_string(record->nRecordType)},
      {"//Record/MaxFileSize", std::to_string(record->dwMaxFileSize)}, {"//Record/RecordPath", recordPath},
      {"//LocalRecord/Enable", "1"},                {"//LocalRecord/SaveDays", std::to_string(local->dwSaveDays)},
      {"//MediaShare/VideoBitrate", std::to_string(share->nVideoBitrate)}, {"//MediaShare/PlayListCount", "2"},
      {"//MediaShare/PlayItem0", play0},            {"//MediaShare/PlayItem1", play1},
      {"//MsgNotify/ShowUserTips", "1"},            {"//MsgNotify/ChatMsgSavePath", chatPath},
      {"//OSD/DateTimePos", std::to_string(osd->DateTime->nPos)}, {"//OSD/UserNameColor", std::to_string(osd->UserName->dwColor)},
      {"//DocShare/OutType", std::to_string(doc->nOutType)},     {"//DocShare/SaveInServer", "1"},
      {"//HotKey/Enable", "1"},                     {"//HotKey/Quit", std::to_string(hot->dwKeyQuit)},
      {"//HotKey/MicMute", std::to_string(hot->dwKeyMicMute)},   {"//Cam0/BaudRate", std::to_string(camera->nBaudRate)},
      {"//Cam0/AddrCode", std::to_string(camera->nAddrCode)},    {"//WaterMark/Timer", std::to_string(watermark)},
      {"//Audio/CaptureVolume", std::to_string(audio->nCapVolume)}, {"//Video1/FrameRate", std::to_string(video->nFrameRate)},
      {"//OEM/ProductName", productName},           {"//OEM/ErrUserName", errUser},
      {"//OEM/AboutInfo", about},
  };
  // A mismatch does not stop the loop, so one run names every element that differs.
  for (const auto& [path, value] : stored) EXPECT_EQ(ConfXPath(f, path), value) << path;

  // The first configuration still holds the values in memory. Only a second one, started on the
  // same folder, shows that they can be recovered from the file.
  CConfConfig fresh;
  Start(fresh);
  ConfConfigAdaptor again(&fresh);
  // The objects are new ones, so a field that a read fails to fill cannot pass by still holding
  // the value that was written.
  auto sys2 = std::make_shared<SysParamObj>();
  auto login2 = std::make_shared<LoginParamObj>();
  auto net2 = std::make_shared<NetworkParamObj>();
  auto caption2 = std::make_shared<CaptionParamObj>();
  auto share2 = std::make_shared<MediaShareParamObj>();
  auto osd2 = std::make_shared<VideoOSDParamObj>();
  auto hot2 = std::make_shared<HotKeyDefObj>();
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
  // The value -1 lies outside the drawn range of 1 to 100000, so an output left untouched would
  // fail the comparison.
  int64_t watermarkRead = -1;
  EXPECT_TRUE(again.ReadWaterMarkParam(&watermarkRead));
  EXPECT_EQ(watermarkRead, watermark);
  EXPECT_EQ(sys2->wLanguage, sys->wLanguage);
  EXPECT_EQ(U8(sys2->strUpgradeSilentVersion), silentVersion);
  EXPECT_EQ(U8(login2->strLastUserName), lastUser);
  // The password must come back complete, with its random ending. It is not in the table of stored
  // elements above, so this test does not fix the form in which the file holds it.
  EXPECT_EQ(U8(login2->strUserPassword), userPassword);
  // The room password and the token live for the session only: the file never holds them.
  EXPECT_EQ(U8(login2->strRoomPassword), "");
  EXPECT_EQ(U8(login2->token), "");
  // Searching the raw text finds the room password or the token under any element or attribute,
  // where an XPath query would look in one place only.
  const std::string fileText = testsupport::ReadFile(f);
  EXPECT_EQ(fileText.find(kRoomPassword), std::string::npos);
  EXPECT_EQ(fileText.find(kToken), std::string::npos);
  EXPECT_EQ(login2->dwLoginRoomID, login->dwLoginRoomID);
  ASSERT_EQ(login2->lsServerAddr->count(), 1u);
  EXPECT_EQ(net2->dwServerPort, net->dwServerPort);
  EXPECT_EQ(net2->Proxy->nProxyType, net->Proxy->nProxyType);
  EXPECT_EQ(net2->Proxy->wProxyPort, net->Proxy->wProxyPort);
  EXPECT_EQ(U8(net2->Proxy->strProxyIP), proxyIp);
  EXPECT_EQ(U8(net2->Proxy->strUserName), proxyUser);
  EXPECT_EQ(U8(net2->Proxy->strPassword), kProxyPassword);
  EXPECT_EQ(U8(caption2->strContent), captionText);
  EXPECT_EQ(caption2->nSize, caption->nSize);
  EXPECT_EQ(share2->nVideoBitrate, share->nVideoBitrate);
  // The count must be exactly two: a read that added to entries already present would give more.
  EXPECT_EQ(share2->lsPlayList->count(), 2u);
  EXPECT_EQ(osd2->DateTime->nPos, osd->DateTime->nPos);
  EXPECT_EQ(osd2->UserName->dwColor, osd->UserName->dwColor);
  EXPECT_EQ(hot2->dwKeyQuit, hot->dwKeyQuit);
  EXPECT_EQ(doc2->nOutType, doc->nOutType);
  EXPECT_EQ(record2->dwMaxFileSize, record->dwMaxFileSize);
  EXPECT_EQ(local2->dwSaveDays, local->dwSaveDays);
  EXPECT_EQ(U8(notify2->strChatmsgSavePath), chatPath);
  EXPECT_EQ(camera2->nBaudRate, camera->nBaudRate);
  auto audio2 = std::make_shared<AudioParamObj>();
  auto video2 = std::make_shared<VideoParamObj>();
  EXPECT_TRUE(again.ReadAudioParam(audio2.get()));
  EXPECT_TRUE(again.ReadVideoParam(video2.get(), 1));
  EXPECT_EQ(audio2->nCapVolume, audio->nCapVolume);
  EXPECT_EQ(video2->nFrameRate, video->nFrameRate);
  EXPECT_EQ(U8(oem2->sErrUserPwd), kErrPassword);
  EXPECT_EQ(U8(oem2->sProductName), productName);
  // Compares the object that was written with what the second configuration loaded, and so takes
  // the three replaced texts into account.
  EXPECT_TRUE(again.IsEqualOEMInfo(oem.get()));
}

// A null Proxy in the object means that the proxy is to be left alone, not cleared. The second
// write also changes the MTU, which shows that the rest of the group is stored all the same.
TEST_F(ConfConfigAdaptorTest, ANilProxyKeepsTheStoredProxy) {
  auto net = std::make_shared<NetworkParamObj>();
  net->Proxy->nProxyType = 0x4001;
  net->Proxy->wProxyPort = 8080;
  net->Proxy->strProxyIP->setString("px.example");
  net->Proxy->strPassword->setString(kProxyPassword);
  ASSERT_TRUE(m_adaptor.WriteNetParam(net.get()));
  // Drops the proxy object altogether, so the adaptor has to check the pointer before it copies
  // any proxy field.
  net->Proxy = nullptr;
  net->dwMTU = 1300;
  ASSERT_TRUE(m_adaptor.WriteNetParam(net.get()));
  NetworkParam stored;
  m_config.GetNetworkParam(&stored);
  EXPECT_EQ(stored.nProxyType, 0x4001);
  EXPECT_EQ(stored.wProxyPort, 8080);
  EXPECT_EQ(stored.strProxyAddr, "px.example");
  // The password is compared by its characters, since == on character arrays would compare
  // addresses.
  EXPECT_STREQ(stored.strPassword, kProxyPassword);
  EXPECT_EQ(stored.dwMTU, 1300u);
}

// A read replaces the list in the object. If it appended, the stale entry and the two reads would
// leave three entries instead of one.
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

// Asking for defaults overwrites the fields the core has defaults for and leaves the others as the
// caller set them. The device indexes 5 and 6 must survive, while volume 3 and encoder 99 must go.
TEST_F(ConfConfigAdaptorTest, DefaultAudioSetsOnlyTheCoresFieldsAndKeepsTheRest) {
  auto audio = std::make_shared<AudioParamObj>();
  audio->nCapDevIndex = 5;   // not a default the core sets
  audio->nPlayDevIndex = 6;  // nor this
  audio->nCapVolume = 3;
  audio->nEncoderID = 99;
  m_adaptor.GetDefaultAudioParam(audio.get());
  // The expected values come from a default-made record, so the test follows when a default
  // changes.
  const AudioParam d;
  EXPECT_EQ(audio->nCapDevIndex, 5);
  EXPECT_EQ(audio->nPlayDevIndex, 6);
  EXPECT_EQ(audio->nCapVolume, d.nCapVolume);
  EXPECT_EQ(audio->nEncoderID, d.nEncoderID);
}

// The comparison is between the object and the configuration, so changing one text of the object
// after the write is enough to make them differ.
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
  // Without a target record the conversion answers false instead of writing through the null
  // pointer.
  EXPECT_FALSE(m_adaptor.octocpp_oemInfo_cppPointer(oem.get(), nullptr));
  EXPECT_TRUE(m_adaptor.octocpp_oemInfo_cppPointer(oem.get(), &record));
  // The conversion takes the object's present text, "changed", while the configuration still holds
  // the text written earlier.
  EXPECT_EQ(record.sAboutInfo, "changed");
}

// The groups treat an empty stored text differently. An OEM read skips it, so an object that is
// used again keeps its earlier text; a system read copies it and empties the version.
TEST_F(ConfConfigAdaptorTest, EmptyStoredTextsLeaveOemTextsButEmptyTheVersion) {
  auto oem = Oem();
  oem->sHotLine->setString("");
  ASSERT_TRUE(m_adaptor.WriteOEMInfoParam(oem.get()));
  auto read = std::make_shared<tagOEMInfoObj>();
  // Set before the read to show that the empty hot line in the configuration does not overwrite
  // it.
  read->sHotLine->setString("kept");
  EXPECT_TRUE(m_adaptor.ReadOEMInfoParam(read.get()));
  EXPECT_EQ(U8(read->sHotLine), "kept");
  EXPECT_EQ(U8(read->sProductName), "Prod");

  auto sys = std::make_shared<SysParamObj>();
  sys->strUpgradeSilentVersion->setString("");
  ASSERT_TRUE(m_adaptor.WriteSysParam(sys.get()));
  // The object gets another version after the write, so it can only be empty afterwards if the
  // read emptied it.
  sys->strUpgradeSilentVersion->setString("9.9");
  EXPECT_TRUE(m_adaptor.ReadSysParam(sys.get()));
  EXPECT_EQ(U8(sys->strUpgradeSilentVersion), "");
}

// The records are stored directly in the configuration, past the adaptor's own writes, so the
// reads are tested by themselves.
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

  // Read once more from the configuration: had the adaptor's reads stored the objects' initial
  // values, the 12 days and the path would be lost here.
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
  // The search answers true although it adds no entry, so a caller must look at the count to learn
  // whether something was found.
  auto software = NSMutableDictionary::make();
  EXPECT_TRUE(m_adaptor.SearchP2PSoftware(software.get()));
  EXPECT_EQ(software->count(), 0u);

  // The whole record is fetched once and only the terminal type is changed before each store, so
  // the other client settings go back unaltered.
  ClientConfig client;
  m_config.GetClientConfig(&client);
  // Type 2 is tried first and type 1 after it, so the answer must follow the stored type from true
  // to false and cannot be kept from the first call.
  for (int32_t type : {2, 1}) {
    client.nTerminalType = type;
    m_config.SetClientConfig(client);
    EXPECT_EQ(m_adaptor.isHardwareClient(), type == 2) << type;
  }

  // The temporary string lives until the end of the statement, so the raw pointer is valid for
  // this call only.
  m_adaptor.SetDeviceID(NSString::from("dev-42").get());
  m_config.GetClientConfig(&client);
  EXPECT_EQ(client.strDeviceID, "dev-42");

  // An unknown key gives false and also clears the output, so the caller never sees the text that
  // was there before.
  auto value = NSMutableString::make("stale");
  EXPECT_FALSE(m_adaptor.ReadAppCustomParam(NSString::from("NoSuchKey").get(), value.get()));
  EXPECT_EQ(value->utf8(), "");

  // Starts with a value other than the stored 31, so the read must really write its output.
  int64_t watermark = 77;
  ASSERT_TRUE(m_adaptor.WriteWaterMarkParam(31));
  EXPECT_TRUE(m_adaptor.ReadWaterMarkParam(&watermark));
  EXPECT_EQ(watermark, 31);
}

// Covers a normal round trip, a null room, a room with default rights, and a client object without
// its nested config. The steps build on each other: the series 3 stored first is checked again at
// the end.
TEST_F(ConfConfigAdaptorTest, ClientConfigRoundTripsAndAFailedRoomConversionAdjustsNothing) {
  auto client = std::make_shared<ClientConfigObj>();
  // The object is filled from the configuration first, so the write below changes only the two
  // fields set here.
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
  // A null room cannot be converted, and the client's rights must then stay as they were. Taking
  // it for an empty room would switch the chat off.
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
  // The nested config is taken away and the series is changed as well. The write must fail as a
  // whole: series 3 must remain, since storing 11 before noticing the null would leave a
  // half-written record.
  broken->config = nullptr;
  broken->Series = 11;
  EXPECT_FALSE(m_adaptor.WriteClientConfig(broken.get()));
  m_config.GetClientConfig(&after);
  EXPECT_EQ(after.nSeries, 3);
}

// The object classes lack some fields of the stored records. A write must therefore start from the
// stored record and lay the object's fields over it; building a new record would reset the device
// ID, the meeting model and the last room name.
TEST_F(ConfConfigAdaptorTest, WritesKeepWhatTheObjectsDoNotCarry) {
  m_adaptor.SetDeviceID(NSString::from("dev-7").get());
  LoginParam login;
  m_config.GetLoginInfo(&login);
  login.dwMeetingModel = 3;
  login.strLastLoginRoomName = "Room A";
  // The object does carry this list. Reading it and writing it back must leave one "old", while
  // appending to the stored list would make two.
  login.lsUserName = {"old"};
  m_config.SetLoginInfo(login);

  auto client = std::make_shared<ClientConfigObj>();
  // Nothing is changed between the read and the write, so a difference found afterwards comes from
  // the conversion itself.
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

  MsgNotifyParam notify;
  m_config.ReadMsgNotifyParam(&notify);
  // One flag is set directly in the record and another one through the object. Both must be set
  // after the write, which shows that the two sources are merged.
  notify.bAllowVoicePrompts = 1;
  m_config.WriteMsgNotifyParam(notify);
  auto notifyObj = std::make_shared<MsgNotifyParamObj>();
  ASSERT_TRUE(m_adaptor.ReadMsgNotifyParam(notifyObj.get()));
  notifyObj->bShowUserTips = 1;
  ASSERT_TRUE(m_adaptor.WriteMsgNotifyParam(notifyObj.get()));
  m_config.ReadMsgNotifyParam(&notify);
  EXPECT_EQ(notify.bAllowVoicePrompts, 1);
  EXPECT_EQ(notify.bShowUserTips, 1);

  // The same check for video and audio: fields set in the records must outlast a write that
  // changes only the frame rate and the volume.
  VideoParam video;
  m_config.ReadVideoParam(&video, 1);
  video.nVideoCsp = 3;
  video.nRotationAngle = 90;
  m_config.WriteVideoParam(video, 1);
  AudioParam audio;
  m_config.GetAudioParam(&audio);
  // Set explicitly, so that a write starting from a default-made record would show if its default
  // differs from 0.
  audio.nHowlDetect = 0;
  m_config.SetAudioParam(audio);
  auto videoObj = std::make_shared<VideoParamObj>();
  auto audioObj = std::make_shared<AudioParamObj>();
  ASSERT_TRUE(m_adaptor.ReadVideoParam(videoObj.get(), 1));
  ASSERT_TRUE(m_adaptor.ReadAudioParam(audioObj.get()));
  videoObj->nFrameRate = 9;
  audioObj->nCapVolume = 33;
  ASSERT_TRUE(m_adaptor.WriteVideoParam(videoObj.get(), 1));
  ASSERT_TRUE(m_adaptor.WriteAudioParam(audioObj.get()));
  m_config.ReadVideoParam(&video, 1);
  m_config.GetAudioParam(&audio);
  EXPECT_EQ(video.nFrameRate, 9);
  EXPECT_EQ(video.nVideoCsp, 3);
  EXPECT_EQ(video.nRotationAngle, 90);
  EXPECT_EQ(audio.nCapVolume, 33);
  EXPECT_EQ(audio.nHowlDetect, 0);
}

}  // namespace

namespace {

// The objects carry 64-bit sizes, colours and key codes; the configuration keeps 32 bits.
TEST_F(ConfConfigAdaptorTest, AValueBeyondTheRecordsThirtyTwoBitsIsRefusedNotCut) {
  // This is 2 to the power of 32 plus 5. Cut to 32 bits it would become 5, a plausible value that
  // nobody would notice as wrong.
  const uint64_t beyond = 0x1'0000'0005ULL;
  // Ordinary values, 81 and 700, are stored first, so that the reads below can tell a refused
  // write from one that stored 5 or 0.
  auto keys = std::make_shared<HotKeyDefObj>();
  keys->dwKeyQuit = 81;
  ASSERT_TRUE(m_adaptor.WriteHotKeyDefParam(keys.get()));
  auto record = std::make_shared<RecordParamObj>();
  record->dwMaxFileSize = 700;
  ASSERT_TRUE(m_adaptor.WriteRecordParam(record.get()));
  // Each case makes a new object with a single field too large, so the refusal can only be due to
  // that field. The functions refer to the test's locals and are run before it returns.
  const struct {
    const char* name;
    std::function<bool()> write;
  } cases[] = {
      {"hot key", [&] { auto k = std::make_shared<HotKeyDefObj>(); k->dwKeyQuit = beyond; return m_adaptor.WriteHotKeyDefParam(k.get()); }},
      {"record size", [&] { auto r = std::make_shared<RecordParamObj>(); r->dwMaxFileSize = beyond; return m_adaptor.WriteRecordParam(r.get()); }},
      {"local record days", [&] { auto l = std::make_shared<LocalRecordParamObj>(); l->dwSaveDays = beyond; return m_adaptor.WriteLocalRecordParam(l.get()); }},
      {"osd colour", [&] { auto o = std::make_shared<VideoOSDParamObj>(); o->UserName->dwColor = beyond; return m_adaptor.WriteOSDParam(o.get()); }},
  };
  // The loop goes on after a failure, and the name tells which group accepted the value.
  for (const auto& c : cases) EXPECT_FALSE(c.write()) << c.name;
  // Answering false is not enough: the stored record must also be unchanged. The hot key must
  // still be 81 and the file size 700.
  auto keysBack = std::make_shared<HotKeyDefObj>();
  ASSERT_TRUE(m_adaptor.ReadHotKeyDefParam(keysBack.get()));
  EXPECT_EQ(keysBack->dwKeyQuit, 81u);
  auto recordBack = std::make_shared<RecordParamObj>();
  ASSERT_TRUE(m_adaptor.ReadRecordParam(recordBack.get()));
  EXPECT_EQ(recordBack->dwMaxFileSize, 700u);
  // The largest value that fits goes through.
  keys->dwKeyQuit = UINT32_MAX;
  // The limit itself, 4294967295, still belongs to the accepted range, so the check must refuse
  // only what is greater.
  EXPECT_TRUE(m_adaptor.WriteHotKeyDefParam(keys.get()));
}

}  // namespace
