// configData.xml as a file: what a save puts on disk (read back with xmllint), what a
// new configuration loads from it, and what happens when the file or its folder fails.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/confconfig/ConfigFixture.h"
#include "tools/corecli/ConfigFields.h"

using testsupport::ReadFile;
using testsupport::ShellOutput;
using testsupport::WriteFile;

namespace {

// The names of the children of `parent` in document order, as xmllint sees them.
std::vector<std::string> ChildNames(const std::string& file, const std::string& parent) {
  const std::string out = ShellOutput("n=$(xmllint --xpath 'count(" + parent + "/*)' '" + file +
                                      "'); i=1; while [ $i -le $n ]; do xmllint --xpath 'name(" + parent +
                                      "/*['$i'])' '" + file + "'; i=$((i+1)); done");
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    names.push_back(out.substr(start, end - start));
  }
  return names;
}

// xmllint ends its answer with a line break, left out here.
std::string XPath(const std::string& file, const std::string& expr) {
  std::string out = ShellOutput("xmllint --xpath '" + expr + "' '" + file + "' 2>/dev/null");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<std::string> Indexed(const std::string& prefix) {
  std::vector<std::string> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(prefix + std::to_string(i));
  return keys;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A value of every stored field that differs from its default; long, marked-up and
// non-ASCII texts among them.
const std::string kLong(300, 'x');
std::vector<std::string> NonDefaultAssignments() {
  return {
      "SysParam.wLanguage=2052", "SysParam.bNotifyP2PSoftware=0", "SysParam.strUpgradeSilentVersion=3.17.1.2",
      "SysParam.bAutoRun=1", "SysParam.bShowDept=1",
      "LoginParam.lsServerAddr=10.0.0.1,10.0.0.2", "LoginParam.strLastServerAddr=10.0.0.2",
      "LoginParam.lsUserName=anna,bert", "LoginParam.strLastUserName=bert", "LoginParam.lsNickName=Änne <&> \"q\"",
      "LoginParam.strLastNickName=Änne", "LoginParam.dwMeetingModel=3", "LoginParam.bExitNormalOnMeetingRoom=0",
      "LoginParam.bMainSpeakerWhenException=1", "LoginParam.strLastLoginRoomName=" + kLong,
      "LoginParam.bSaveUserPassword=1", "LoginParam.strUserPassword=pw<&>" + kLong,
      "LoginParam.bLoginWithUnRegister=1", "LoginParam.nUserLoginType=2", "LoginParam.dwLoginRoomID=4000000000",
      "LoginParam.bAutoLogin=1", "LoginParam.bSetServerAddr=1",
      "AudioParam.nCapDevIndex=2", "AudioParam.nPlayDevIndex=3", "AudioParam.nCapInput=7", "AudioParam.nCapVolume=11",
      "AudioParam.nPlayVolume=12", "AudioParam.bCapVolumeAutoAdjust=1", "AudioParam.nEncoderID=9", "AudioParam.nAEC=0",
      "AudioParam.nANS=0", "AudioParam.nFEC=0", "AudioParam.nAGC=0", "AudioParam.nVAD=0",
      "AudioParam.strLastCapDevName=Mic ü", "AudioParam.strLastPlayDevName=Speaker",
      "VideoParam2.nEncoderID=4", "VideoParam2.nEncoderMode=1", "VideoParam2.nFrameRate=25",
      "VideoParam2.nVBRQuality=50", "VideoParam2.nBitrate=1000000", "VideoParam2.nKeyFrameInterval=60",
      "VideoParam2.nWidth=320", "VideoParam2.nHeigth=240", "VideoParam2.nVideoInput=1", "VideoParam2.nVideoStandand=2",
      "VideoParam2.bDenoise=0", "VideoParam2.bShowSysTime=1", "VideoParam2.bShowUserName=0", "VideoParam2.bVSlip=1",
      "VideoParam2.bHFlip=1", "VideoParam5.nFrameRate=5",
      "CameraParam3.nCameraType=2", "CameraParam3.nControlPort=3", "CameraParam3.nBaudRate=4800",
      "CameraParam3.nAddrCode=7", "CameraParam0.nBaudRate=2400",
      "FileParam.strDownloadFilePath=/srv/in", "RecordParam.nRecordType=3", "RecordParam.nRecordQuality=1",
      "RecordParam.nRecordProfile=1", "RecordParam.nRecordRect=0", "RecordParam.nRecordLeft=-5",
      "RecordParam.nRecordTop=6", "RecordParam.nRecordWidth=7", "RecordParam.nRecordHeight=8",
      "RecordParam.bClipUponWnd=1", "RecordParam.bRecordAudio=0", "RecordParam.bRecordVideo=0",
      "RecordParam.bRecordChat=0", "RecordParam.bRecordWB=0", "RecordParam.bRecordWE=0", "RecordParam.bRecordVNC=0",
      "RecordParam.dwMaxFileSize=9", "RecordParam.strRecordPath=/srv/rec",
      "CaptionParam.strContent=Hello", "CaptionParam.dwColor=4294967295", "CaptionParam.nSize=3",
      "CaptionParam.nShowType=1",
      "NetworkParam.bSetServerPort=1", "NetworkParam.dwServerPort=443", "NetworkParam.bUserProxy=1",
      "NetworkParam.nProxyType=16385", "NetworkParam.wProxyPort=3128", "NetworkParam.strProxyAddr=proxy.test",
      "NetworkParam.strUserName=proxyuser", "NetworkParam.strPassword=proxy<pw>", "NetworkParam.bEnableQos=1",
      "NetworkParam.bPreferLoginIP=0", "NetworkParam.bReuseUdpPort=0", "NetworkParam.dwMTU=1400",
      "AVParam.wVideoPollTime=30", "AVParam.nVideoDispMode=1", "AVParam.bOpenScreenDevice=1",
      "AVParam.bVNCShareStopVideoBrd=0", "AVParam.bMediaShareStopVideoBrd=0", "AVParam.nLastAudioCapDevCount=2",
      "AVParam.nLastAudioPlayDevCount=3", "AVParam.strPhotoPath=/srv/photo",
      "LocalRecordParam.bEnableLocalRecord=1", "LocalRecordParam.bRecordAudio=0", "LocalRecordParam.bRecordVideo=0",
      "LocalRecordParam.strRecordPath=/srv/local", "LocalRecordParam.dwSaveDays=30", "LocalRecordParam.dwMaxFileSize=1",
      "MediaShareParam.nAudioEncoderID=1", "MediaShareParam.nAudioFEC=0", "MediaShareParam.nVideoEncoderID=2",
      "MediaShareParam.nVideoFrameRate=30", "MediaShareParam.nVideoBitrate=2000000", "MediaShareParam.bShareAudio=0",
      "MediaShareParam.bShareVideo=0", "MediaShareParam.bUserRawVideSize=0", "MediaShareParam.bAutoAdjust=0",
      "MediaShareParam.bShowPlayList=0", "MediaShareParam.lsPlayList=/m/a.mp4,/m/b.mp4,/m/c.mp4",
      "MsgNotifyParam.bMsgFlashWindow=0", "MsgNotifyParam.bMsgAudioNotify=1", "MsgNotifyParam.bMsgPopupWindow=1",
      "MsgNotifyParam.bMsgHotShow=0", "MsgNotifyParam.bKnockWndNotify=0", "MsgNotifyParam.bKnockAudioNotify=0",
      "MsgNotifyParam.strKnockNotifyAudioPath=/srv/sounds/door.wav", "MsgNotifyParam.bShowUserTips=1",
      "MsgNotifyParam.bSaveChatMsg=1", "MsgNotifyParam.strChatmsgSavePath=/srv/chat",
      "MsgNotifyParam.bAllowVoicePrompts=1",
      "VideoOSDParam.DateTime.nPos=1", "VideoOSDParam.DateTime.nSize=1", "VideoOSDParam.DateTime.dwColor=255",
      "VideoOSDParam.UserName.nPos=2", "VideoOSDParam.UserName.nSize=3", "VideoOSDParam.UserName.dwColor=65535",
      "DocShareParam.nOutType=1", "DocShareParam.bSaveNotify=0", "DocShareParam.bSaveInServer=1",
      "WaterMark.nTimer=9",
      "HotKeyDef.bEnableHotKey=1", "HotKeyDef.dwKeyMicMute=1", "HotKeyDef.dwKeySoundMute=2",
      "HotKeyDef.dwKeyFullWnd=3", "HotKeyDef.dwKeyCycleVideoLayout=4", "HotKeyDef.dwKeyIncVolume=5",
      "HotKeyDef.dwKeyDecVolume=6", "HotKeyDef.dwKeySpeak=7", "HotKeyDef.dwKeyDataControl=8",
      "HotKeyDef.dwKeyRecord=9", "HotKeyDef.dwKeyQuit=10",
      "OEMInfo.sProductName=P", "OEMInfo.sCopyRight=C", "OEMInfo.sCopyRightURL=U", "OEMInfo.sMsgBoxTitle=M",
      "OEMInfo.sMainTitle=T", "OEMInfo.sHotLine=H", "OEMInfo.sSubSwitch=1", "OEMInfo.sServiceLink=S",
      "OEMInfo.sManualFile=F", "OEMInfo.sTutorialLink=L", "OEMInfo.sFAQLink=Q", "OEMInfo.sErrSrvAddr=A",
      "OEMInfo.sErrUserName=N", "OEMInfo.sErrUserPwd=W", "OEMInfo.sErrSrvPath=R", "OEMInfo.sErrReportExe=E",
      "OEMInfo.sVersion=V", "OEMInfo.sAboutInfo=" + kLong,
      "UserLastConfigInfo.UserID=5", "UserLastConfigInfo.RoomID=6", "UserLastConfigInfo.LastTime=2026-01-01 10:00",
      "AppShareParam.nQualityBias=2", "AppShareParam.bShareSound=1", "AppShareParam.bUseDriver=1"};
}

}  // namespace

using ConfigFile = ConfigFixture;

TEST_F(ConfigFile, DefaultsSavedAndLoadedAgainAreTheDefaults) {
  std::string expected;
  {
    CConfConfig config;
    Start(config);
    ASSERT_EQ(config.SaveUserConfig(), 1);
    expected = corecli::ConfigToJson(config, true);
  }
  CConfConfig again;
  Start(again);
  EXPECT_EQ(corecli::ConfigToJson(again, true), expected);
}

TEST_F(ConfigFile, EveryStoredFieldSetToAnotherValueSurvivesASaveAndALoad) {
  std::string expected;
  std::string defaults;
  {
    CConfConfig config;
    Start(config);
    defaults = corecli::ConfigToJson(config, true);
    for (const std::string& assignment : NonDefaultAssignments()) {
      std::string error;
      ASSERT_TRUE(corecli::SetConfigField(config, assignment, &error)) << error;
    }
    ASSERT_EQ(config.SaveUserConfig(), 1);
    expected = corecli::ConfigToJson(config, true);
  }
  ASSERT_NE(expected, defaults);
  CConfConfig again;
  Start(again);
  EXPECT_EQ(corecli::ConfigToJson(again, true), expected);
  LoginParam login;
  again.GetLoginInfo(&login);
  EXPECT_EQ(login.strUserPassword, "pw<&>" + kLong);
  OEMInfo oem;
  again.ReadOEMInfoParam(&oem);
  EXPECT_EQ(oem.sAboutInfo.size(), 300u);
}

TEST_F(ConfigFile, ASaveWritesTheSectionsAndKeysInTheirOrder) {
  CConfConfig config;
  Start(config);
  ASSERT_EQ(config.SaveUserConfig(), 1);
  const std::string file = DataFile();
  EXPECT_EQ(ShellOutput("head -n 1 '" + file + "'"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n");
  EXPECT_EQ(ChildNames(file, "/Root"),
            (std::vector<std::string>{"System", "Login", "Audio", "Video0", "Video1", "Video2", "Video3", "Video4",
                                      "Video5", "Cam0", "Cam1", "Cam2", "Cam3", "Cam4", "Cam5", "File", "Record",
                                      "SubTitles", "Network", "AVSetting", "LocalRecord", "MediaShare", "MsgNotify",
                                      "OSD", "DocShare", "HotKey", "WaterMark", "OEM", "UpdateCfg",
                                      "UserLastConfigInfo", "Client"}));
  EXPECT_EQ(ChildNames(file, "/Root/Login"),
            Join({Indexed("ServerAddr"), Indexed("UserName"), Indexed("NickName"),
                  {"LastNickName", "LastServerAddr", "LastUserName", "SavePwd", "UserLoginType", "LoginRoomID",
                   "UnRegister", "AutoLogin", "UserPwd", "SetServerAddr", "MeetingModel", "ExitNormalOnMeetingRoom",
                   "MainSpeakerWhenException", "LastLoginRoomName"}}));
  EXPECT_EQ(ChildNames(file, "/Root/Audio"),
            (std::vector<std::string>{"AudioCapture", "AudioPlayer", "AudioInput", "CaptureVolume", "PlayerVolume",
                                      "CapVolumeAutoAdjust", "AudioEncoder", "AEC", "ANS", "AGC", "FEC", "VAD",
                                      "AutoAdjust", "AudioEngine", "LastCapDevName", "LastPlayDevName"}));
  EXPECT_EQ(ChildNames(file, "/Root/Video3"),
            (std::vector<std::string>{"VideoCapture", "VideoEncoder", "EncoderMode", "FrameRate", "VBRQuality",
                                      "Bitrate", "KeyFrameInterval", "VideoWidth", "VideoHeight", "VideoInput",
                                      "VideoStandand", "AutoAdjust", "Denoise", "VSlip", "ShowSysTime",
                                      "ShowUserName", "HFlip"}));
  EXPECT_EQ(ChildNames(file, "/Root/Network"),
            (std::vector<std::string>{"SetServerPort", "ServerPort", "UseProxy", "ProxyType", "ProxyPort", "ProxyAddr",
                                      "ProxyUserName", "ProxyUserPassword", "QOS", "PreferLoginIP", "ReusePort",
                                      "MTU"}));
  EXPECT_EQ(ChildNames(file, "/Root/AVSetting"),
            (std::vector<std::string>{"PhotoSavePath", "VideoPollTime", "VideoDispMode", "OpenScreenDevice",
                                      "VNCShareStopVideoBrd", "MediaShareStopVideoBrd", "LastAudioCapDevCount",
                                      "LastAudioPlayDevCount"}));
  EXPECT_EQ(ChildNames(file, "/Root/LocalRecord"),
            (std::vector<std::string>{"Enable", "RecordAudio", "RecordVideo", "RecordPath", "SaveDays",
                                      "MaxFileSize"}));
  EXPECT_EQ(ChildNames(file, "/Root/MsgNotify"),
            (std::vector<std::string>{"MsgFlashWnd", "MsgPopupWindow", "MsgHotShow", "MsgAudioNotify",
                                      "MsgAudioPath", "KnockWndNotify", "KnockAudioNotify", "KnockAudioPath",
                                      "ShowUserTips", "SaveChatMsg", "ChatMsgSavePath", "AllowVoicePrompts"}));
  EXPECT_EQ(ChildNames(file, "/Root/HotKey"),
            (std::vector<std::string>{"Enable", "Quit", "Speak", "DataControl", "Record", "FullScreen",
                                      "CycleVideoLayout", "MicMute", "SoundMute", "DecVolume", "IncVolume"}));
  EXPECT_EQ(ChildNames(file, "/Root/File"), (std::vector<std::string>{"DownloadPath"}));
  EXPECT_EQ(ChildNames(file, "/Root/UpdateCfg"), (std::vector<std::string>{"Timer"}));
  EXPECT_EQ(XPath(file, "string(/Root/Client/Version)"), "3.16.0.0");
  EXPECT_EQ(XPath(file, "string(/Root/MsgNotify/MsgAudioPath)"), "notify.wav");
  EXPECT_EQ(XPath(file, "string(/Root/MsgNotify/KnockAudioPath)"), Documents() + "Sound/knocking.wav");
}

TEST_F(ConfigFile, HistoryKeysPasswordAndAppShareFollowTheirRules) {
  CConfConfig config;
  Start(config);
  LoginParam login;
  config.GetLoginInfo(&login);
  login.lsServerAddr = {"a", "b"};
  login.strUserPassword = "topsecret";
  login.bSaveUserPassword = 0;
  config.SetLoginInfo(login);
  ASSERT_EQ(config.SaveUserConfig(), 1);
  const std::string file = DataFile();
  EXPECT_EQ(XPath(file, "count(/Root/Login/*[starts-with(name(),\"ServerAddr\")])"), "10");
  EXPECT_EQ(XPath(file, "count(/Root/Login/*[starts-with(name(),\"UserName\")])"), "10");
  EXPECT_EQ(XPath(file, "count(/Root/Login/*[starts-with(name(),\"NickName\")])"), "10");
  EXPECT_EQ(XPath(file, "count(/Root/Login/*[starts-with(name(),\"ServerAddr\") and string()=\"\"])"), "8");
  EXPECT_EQ(XPath(file, "string-length(/Root/Login/UserPwd)"), "0");
  EXPECT_EQ(XPath(file, "count(/Root/Login/UserPwd)"), "1");
  EXPECT_EQ(XPath(file, "count(/Root/AppShareParam)"), "0");

  AppShareParam share;
  share.nQualityBias = 3;
  config.WriteAppShareParam(share);
  EXPECT_EQ(XPath(file, "string(/Root/AppShareParam/QualityBias)"), "3");
}

TEST_F(ConfigFile, AutoAdjustAndAudioEngineAreWrittenButNotReadBack) {
  {
    CConfConfig config;
    Start(config);
    ASSERT_EQ(config.SaveUserConfig(), 1);
  }
  const std::string file = DataFile();
  EXPECT_EQ(XPath(file, "string(/Root/Audio/AutoAdjust)"), "1");
  EXPECT_EQ(XPath(file, "string(/Root/Audio/AudioEngine)"), "1");
  EXPECT_EQ(XPath(file, "string(/Root/Video0/AutoAdjust)"), "0");
  std::string text = ReadFile(file);
  for (const auto& [from, to] : {std::pair{"<AutoAdjust>1</AutoAdjust>\n        <AudioEngine>1</AudioEngine>",
                                           "<AutoAdjust>0</AutoAdjust>\n        <AudioEngine>7</AudioEngine>"},
                                 std::pair{"<AutoAdjust>0</AutoAdjust>", "<AutoAdjust>1</AutoAdjust>"}}) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::strlen(from), to);
  }
  WriteFile(file, text);
  CConfConfig again;
  Start(again);
  AudioParam audio;
  again.GetAudioParam(&audio);
  EXPECT_EQ(audio.bAutoAdjust, 1);
  EXPECT_EQ(audio.bAudioEngine, 1);
  VideoParam video;
  again.ReadVideoParam(&video, 0);
  EXPECT_EQ(video.bAutoAdjust, 0);
}

TEST_F(ConfigFile, OneSectionWriterPutsItsSectionOnDiskBeforeItReturns) {
  CConfConfig config;
  Start(config);
  EXPECT_EQ(XPath(DataFile(), "count(/Root/WaterMark)"), "0");
  config.WriteWaterMarkParam(42);
  EXPECT_EQ(XPath(DataFile(), "string(/Root/WaterMark/Timer)"), "42");
  AudioParam audio;
  config.GetAudioParam(&audio);
  audio.nCapVolume = 17;
  config.SetAudioParam(audio);
  EXPECT_EQ(XPath(DataFile(), "string(/Root/Audio/CaptureVolume)"), "17");
}

TEST_F(ConfigFile, SaveUserConfigReplacesTheFileOnce) {
  CConfConfig config;
  Start(config);
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, m_dataFolder.c_str(), IN_CREATE), 0);
  ASSERT_EQ(config.SaveUserConfig(), 1);
  // Each save writes a temporary file of its own name beside the file (names that
  // differ keep the kernel from merging the events), all queued by the time it returns.
  size_t replaced = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len && std::string(event->name).rfind("configData.xml.", 0) == 0) ++replaced;
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  EXPECT_EQ(replaced, 1u);
  EXPECT_EQ(XPath(DataFile(), "count(/Root/*)"), "31");
}

TEST_F(ConfigFile, SavedFileIsPrivateToTheUser) {
  CConfConfig config;
  Start(config);
  ASSERT_EQ(config.SaveUserConfig(), 1);
  struct stat st {};
  ASSERT_EQ(stat(DataFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(m_dataFolder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // No temporary file is left beside it.
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_dataFolder)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST_F(ConfigFile, AnUnparsableFileIsKeptAsBadAndTheDefaultsLoad) {
  std::filesystem::create_directories(m_dataFolder);
  const std::string broken = "<Root><Audio><CaptureVolume>5</Audio>";
  WriteFile(DataFile(), broken);
  CConfConfig config;
  Start(config);
  AudioParam audio;
  config.GetAudioParam(&audio);
  EXPECT_EQ(audio.nCapVolume, 80);
  EXPECT_EQ(ReadFile(m_dataFolder + "/configData.xml.bad"), broken);
  EXPECT_EQ(XPath(DataFile(), "count(/Root)"), "1");
  EXPECT_EQ(m_log.CountContaining("kept as " + DataFile() + ".bad"), 1u);
}

TEST_F(ConfigFile, AFailedSaveAnswersZeroLogsOnceAndKeepsMemory) {
  CConfConfig config;
  Start(config);
  ASSERT_EQ(chmod(m_dataFolder.c_str(), 0500), 0);
  m_log.Clear();
  // Root writes into read-only folders, so the save runs in a child without that power.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
    AudioParam audio;
    config.GetAudioParam(&audio);
    audio.nCapVolume = 23;
    if (config.SetAudioParam(audio) != 1) _exit(11);  // memory is updated, the writer answers 1
    m_log.Clear();
    if (config.SaveUserConfig() != 0) _exit(12);
    if (m_log.CountContaining("CXmlPersist::Save " + DataFile() + " failed: ") != 1) _exit(13);
    if (m_log.Lines().size() != 1) _exit(14);
    AudioParam kept;
    config.GetAudioParam(&kept);
    _exit(kept.nCapVolume == 23 ? 0 : 15);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(m_dataFolder.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ConfigFile, ASettingsFileThatCouldNotBeOpenedMakesSaveUserConfigAnswerZero) {
  std::filesystem::create_directories(m_dataFolder);
  const std::string kept = "<Root><Audio><CaptureVolume>5</CaptureVolume></Audio></Root>";
  WriteFile(DataFile(), kept);
  ASSERT_EQ(chmod(DataFile().c_str(), 0), 0);
  // The child below must reach the file to be refused by the file itself.
  ASSERT_EQ(chmod(m_home.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(m_dataFolder.c_str(), 0777), 0);
  // Root reads every file, so the load and the save run in a child without that power.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
    CConfConfig config;
    config.SetConfigPath(m_configPath.c_str(), m_dataFolder.c_str());
    if (!config.LoadConfigXml()) _exit(11);
    config.LoadUserConfig();
    m_log.Clear();
    if (config.SaveUserConfig() != 0) _exit(12);
    if (m_log.CountContaining("CConfConfig::SaveUserConfig: the settings file could not be opened") != 1) _exit(13);
    _exit(m_log.Lines().size() == 1 ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(DataFile().c_str(), 0600);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(DataFile()), kept);
}

TEST_F(ConfigFile, BackslashSoundPathsOfOtherClientsLoadTheSameFileNames) {
  std::filesystem::create_directories(m_dataFolder);
  WriteFile(DataFile(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root><MsgNotify>"
            "<MsgAudioPath>Sound\\ding.wav</MsgAudioPath>"
            "<KnockAudioPath>C:\\Users\\u\\Documents\\Sound\\door.wav</KnockAudioPath>"
            "</MsgNotify><File><DownloadPath>/srv/in</DownloadPath></File></Root>\n");
  CConfConfig config;
  Start(config);
  MsgNotifyParam notify;
  config.ReadMsgNotifyParam(&notify);
  EXPECT_EQ(notify.strMsgNotifyAudioPath, Documents() + "Sound/ding.wav");
  EXPECT_EQ(notify.strKnockNotifyAudioPath, Documents() + "Sound/door.wav");
  FileParam file;
  config.ReadFileParam(&file);
  EXPECT_EQ(file.strFileFixedFolder, Documents());
}

TEST_F(ConfigFile, ProxyCredentialsLongerThanTheirFieldsAreRefusedNotCut) {
  std::filesystem::create_directories(m_dataFolder);
  const std::string name(64, 'n');
  const std::string password(70, 'p');
  WriteFile(DataFile(), "<Root><Network><ProxyUserName>" + name + "</ProxyUserName><ProxyUserPassword>" + password +
                            "</ProxyUserPassword><ProxyPort>8080</ProxyPort></Network></Root>");
  CConfConfig config;
  Start(config);
  NetworkParam network;
  config.GetNetworkParam(&network);
  EXPECT_STREQ(network.strUserName, "");
  EXPECT_STREQ(network.strPassword, "");
  EXPECT_EQ(network.wProxyPort, 8080);
  EXPECT_EQ(m_log.CountContaining("ProxyUserName in "), 1u);
  EXPECT_EQ(m_log.CountContaining("ProxyUserPassword in "), 1u);
  EXPECT_EQ(m_log.CountContaining(password), 0u);
}

TEST_F(ConfigFile, AConfigXmlPathOfAnyLengthLoads) {
  std::string folder = m_home.path();
  for (int i = 0; i < 6; ++i) folder += "/" + std::string(60, char('a' + i));
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/config.xml";
  ASSERT_GT(path.size(), 300u);
  WriteFile(path, DefaultServerConfig("<GroupName>" + kLong + "</GroupName>"));
  CConfConfig config;
  config.SetConfigPath(path.c_str(), m_dataFolder.c_str());
  ASSERT_TRUE(config.LoadConfigXml());
  ClientConfig client;
  config.GetClientConfig(&client);
  EXPECT_EQ(client.strGroupName, kLong);
}

TEST_F(ConfigFile, AUserDataFolderDeeperThan255BytesKeepsTheSettings) {
  for (int i = 0; i < 5; ++i) m_dataFolder += "/" + std::string(60, char('a' + i));
  ASSERT_GT(DataFile().size(), 300u);
  {
    CConfConfig config;
    Start(config);
    config.WriteWaterMarkParam(77);
    ASSERT_EQ(config.SaveUserConfig(), 1);
  }
  CConfConfig again;
  Start(again);
  int32_t timer = 0;
  again.ReadWaterMarkParam(&timer);
  EXPECT_EQ(timer, 77);
}

TEST_F(ConfigFile, NoPasswordReachesALogLineOrStandardOutput) {
  const std::string userPassword = "UsrSecret-4711";
  const std::string proxyPassword = "PrxSecret-0815";
  const std::string run = std::string("CORVALINK_HOME='") + m_home.path() + "' '" + CORECLI_PATH + "' config ";
  const std::string paths = "--config '" + m_configPath + "' --data '" + m_dataFolder + "' ";
  std::string out = ShellOutput(run + "set " + paths + "LoginParam.bSaveUserPassword=1 LoginParam.strUserPassword=" +
                                userPassword + " NetworkParam.bUserProxy=1 NetworkParam.strPassword=" +
                                proxyPassword + " 2>&1");
  out += ShellOutput(run + "show " + paths + " 2>&1");
  // A password given as an argument of its own, without "Record.Field=", is not named back.
  out += ShellOutput(run + "set " + paths + "LoginParam.strLastNickName= " + userPassword + " 2>&1");
  out += ShellOutput(run + "set " + paths + "Login=" + proxyPassword + " 2>&1");
  // In process too, through a save, a load and a refused over-long value.
  {
    CConfConfig config;
    Start(config);
    config.SaveUserConfig();
    CConfConfig again;
    Start(again);
  }
  ASSERT_NE(out.find("\"strUserPassword\":\"***\""), std::string::npos) << out;
  ASSERT_NE(ReadFile(DataFile()).find(userPassword), std::string::npos);  // the file keeps its plain form
  EXPECT_EQ(out.find(userPassword), std::string::npos);
  EXPECT_EQ(out.find(proxyPassword), std::string::npos);
  EXPECT_EQ(m_log.CountContaining(userPassword), 0u);
  EXPECT_EQ(m_log.CountContaining(proxyPassword), 0u);
  // Every other file of the home (logs included) is free of both.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path())) {
    if (!entry.is_regular_file() || entry.path().filename() == "configData.xml") continue;
    const std::string text = ReadFile(entry.path());
    EXPECT_EQ(text.find(userPassword), std::string::npos) << entry.path();
    EXPECT_EQ(text.find(proxyPassword), std::string::npos) << entry.path();
  }
}

TEST_F(ConfigFile, CorecliShowsTheSampleConfigurationAndSetsOneFieldThroughItsWriter) {
  const std::string run = std::string("CORVALINK_HOME='") + m_home.path() + "' '" + CORECLI_PATH + "' config ";
  const std::string paths = std::string("--config '") + CORVA_SAMPLE_CONFIG + "' --data '" + m_dataFolder + "' ";
  ASSERT_EQ(testsupport::Shell(run + "set " + paths + "AudioParam.nCapVolume=33 VideoParam1.nWidth=320 >/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(run + "set " + paths + "AudioParam.nNoSuchField=1 2>/dev/null"), 0);
  std::string out = ShellOutput(run + "show " + paths + "2>/dev/null");
  out = out.substr(out.find('{'));  // after config.xml's own line
  rapidjson::Document json;
  ASSERT_FALSE(json.Parse(out.c_str()).HasParseError()) << out;
  EXPECT_EQ(json.MemberCount(), 34u);  // every record, six video and six camera channels
  EXPECT_EQ(json["AudioParam"]["nCapVolume"].GetInt(), 33);
  EXPECT_EQ(json["VideoParam1"]["nWidth"].GetInt(), 320);
  EXPECT_STREQ(json["ClientConfig"]["lsDefServer"][0].GetString(), "127.0.0.1:1089");
  EXPECT_STREQ(json["ClientConfig"]["mapAppCustomParam"]["UserDataDirName"].GetString(), "user");
  EXPECT_EQ(json["LoginParam"]["bSetServerAddr"].GetInt(), 0);
  // The sample names a folder of its own for the user's data.
  EXPECT_NE(ReadFile(m_dataFolder + "/user//configData.xml").find("<CaptureVolume>33</CaptureVolume>"),
            std::string::npos);
}
