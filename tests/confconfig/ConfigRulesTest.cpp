// The rules the configuration applies to what it reads and writes: history lists,
// integer widths, custom parameters, folder paths, the play list, the AGC version rule
// and the per-channel records.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/confconfig/ConfigFixture.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class ConfigRules : public ConfigFixture {
 protected:
  // A configData.xml holding these sections (the text inside "Root").
  void WriteDataFile(const std::string& sections) {
    std::filesystem::create_directories(m_dataFolder);
    WriteFile(DataFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root>" + sections + "</Root>\n");
  }
};


TEST_F(ConfigRules, HistoryListsLeaveOutGapsEmptiesAndRepeats) {
  WriteDataFile(
      "<Login><ServerAddr0>srv-a</ServerAddr0><ServerAddr1></ServerAddr1><ServerAddr2>srv-a</ServerAddr2>"
      "<ServerAddr3>srv-b</ServerAddr3><ServerAddr7>srv-c</ServerAddr7>"
      "<UserName0>u</UserName0><UserName1>U</UserName1></Login>");
  CConfConfig config;
  Start(config);
  LoginParam login;
  config.GetLoginInfo(&login);
  EXPECT_EQ(login.lsServerAddr, (std::vector<std::string>{"srv-a", "srv-b", "srv-c"}));
  EXPECT_EQ(login.lsUserName, (std::vector<std::string>{"u", "U"}));
  EXPECT_TRUE(login.lsNickName.empty());
}

TEST_F(ConfigRules, ElevenServersAreSavedAsTheFirstTen) {
  {
    CConfConfig config;
    Start(config);
    LoginParam login;
    config.GetLoginInfo(&login);
    for (int i = 0; i < 11; ++i) login.lsServerAddr.push_back("srv" + std::to_string(i));
    config.SetLoginInfo(login);
  }
  CConfConfig again;
  Start(again);
  LoginParam login;
  again.GetLoginInfo(&login);
  ASSERT_EQ(login.lsServerAddr.size(), 10u);
  EXPECT_EQ(login.lsServerAddr.back(), "srv9");
  EXPECT_EQ(ReadFile(DataFile()).find("srv10"), std::string::npos);
}

TEST_F(ConfigRules, WithoutADefaultServerTheUserMustEnterOne) {
  struct Case {
    const char* name;
    std::string configXml;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"no list", "<root></root>", 1},
      {"a list without content", "<root><DefaultServerList><Server/><Server></Server></DefaultServerList></root>", 1},
      {"one server", DefaultServerConfig(), 0},
  };
  for (const Case& c : cases) {
    WriteConfigXml(c.configXml);
    CConfConfig config;
    config.SetConfigPath(m_configPath.c_str(), m_dataFolder.c_str());
    ASSERT_TRUE(config.LoadConfigXml()) << c.name;
    LoginParam login;
    config.GetLoginInfo(&login);
    EXPECT_EQ(login.bSetServerAddr, c.expected) << c.name << " (config.xml)";
    // The load of the user's file keeps to the same rule, and SetLoginInfo cannot
    // clear it for good.
    login.bSetServerAddr = 0;
    config.SetLoginInfo(login);
    config.LoadUserConfig();
    config.GetLoginInfo(&login);
    EXPECT_EQ(login.bSetServerAddr, c.expected) << c.name << " (configData.xml)";
  }
}

TEST_F(ConfigRules, IntegersKeepTheLowBitsOfTheirWidthAndTextReadsAsZero) {
  WriteConfigXml(DefaultServerConfig(
      "<FrontSrvAppID>65556</FrontSrvAppID><RoomAppID>eleven</RoomAppID><SupportDualMode>257</SupportDualMode>"
      "<TerminalType>  2x</TerminalType><EntranceSrvAppID></EntranceSrvAppID>"));
  WriteDataFile("<System><Language>65537</Language><AutoRun>yes</AutoRun></System>"
                "<Network><ProxyPort>-1</ProxyPort><MTU>4294967295</MTU></Network>");
  CConfConfig config;
  Start(config);
  ClientConfig client;
  config.GetClientConfig(&client);
  EXPECT_EQ(client.wFrontSrvAppID, 20);
  EXPECT_EQ(client.wRoomAppID, 0);
  EXPECT_EQ(client.config.bEnableDualDisp, 1);
  EXPECT_EQ(client.nTerminalType, 2);
  EXPECT_TRUE(config.IsHardwareClient());
  EXPECT_EQ(client.wEntranceSrvAppID, 0);
  SysParam sys;
  config.ReadSysParam(&sys);
  EXPECT_EQ(sys.wLanguage, 1);
  EXPECT_EQ(sys.bAutoRun, 0);
  NetworkParam network;
  config.GetNetworkParam(&network);
  EXPECT_EQ(network.wProxyPort, 65535);
  EXPECT_EQ(network.dwMTU, 4294967295u);
}

TEST_F(ConfigRules, TheFirstCustomParameterOfANameWins) {
  WriteConfigXml(DefaultServerConfig(
      "<AppCustomParam><Param Name=\"Skin\" Value=\"dark\"/><Param Name=\"Skin\" Value=\"light\"/>"
      "<Param Name=\"NoValue\"/><Param Value=\"no name\"/><Param Name=\"Empty\" Value=\"\"/></AppCustomParam>"));
  CConfConfig config;
  Start(config);
  std::string value = "stale";
  EXPECT_TRUE(config.ReadAppCustomParam("Skin", &value));
  EXPECT_EQ(value, "dark");
  EXPECT_FALSE(config.ReadAppCustomParam("NoValue", &value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(config.ReadAppCustomParam("Empty", &value));
  EXPECT_FALSE(config.ReadAppCustomParam(nullptr, &value));
  ClientConfig client;
  config.GetClientConfig(&client);
  EXPECT_EQ(client.mapAppCustomParam.size(), 2u);
}

TEST_F(ConfigRules, DataFolderAndUserDataPaths) {
  struct Case {
    const char* folder;
    const char* dirName;  // null: no "UserDataDirName"
    const char* userDataPath;
    const char* dataFile;
  };
  const std::vector<Case> cases = {
      {"/d/data", nullptr, "/d/data/", "/d/data//configData.xml"},
      {"/d/data/", nullptr, "/d/data/", "/d/data//configData.xml"},
      {"", nullptr, "/", "//configData.xml"},
      {"/d/data", "alice", "/d/data/alice/", "/d/data/alice//configData.xml"},
      {"/d/data/", "alice/", "/d/data/alice/", "/d/data/alice//configData.xml"},
  };
  for (const Case& c : cases) {
    WriteConfigXml(DefaultServerConfig(c.dirName ? std::string("<AppCustomParam><Param Name=\"UserDataDirName\" Value=\"") +
                                                       c.dirName + "\"/></AppCustomParam>"
                                                 : ""));
    CConfConfig config;
    config.SetConfigPath(m_configPath.c_str(), c.folder);
    ASSERT_TRUE(config.LoadConfigXml());
    std::string path;
    config.GetUserDataPath(&path);
    EXPECT_EQ(path, c.userDataPath) << c.folder;
    config.GetConfigDataFilePath(&path);
    EXPECT_EQ(path, c.dataFile) << c.folder;
  }
}

TEST_F(ConfigRules, PlayListCountsGapsAndTheCap) {
  struct Case {
    const char* name;
    std::string section;
    size_t entries;
  };
  std::string many;
  for (int i = 0; i < 120; ++i) many += "<PlayItem" + std::to_string(i) + ">f" + std::to_string(i) + "</PlayItem" + std::to_string(i) + ">";
  const std::vector<Case> cases = {
      {"count 5, items 0 1 3", "<PlayListCount>5</PlayListCount><PlayItem0>a</PlayItem0><PlayItem1></PlayItem1><PlayItem3>d</PlayItem3>", 2},
      {"count 0", "<PlayListCount>0</PlayListCount><PlayItem0>a</PlayItem0>", 0},
      {"no count", "<PlayItem0>a</PlayItem0>", 0},
      {"negative count", "<PlayListCount>-1</PlayListCount>" + many, 100},
      {"count 150", "<PlayListCount>150</PlayListCount>" + many, 100},
  };
  for (const Case& c : cases) {
    WriteDataFile("<MediaShare>" + c.section + "</MediaShare>");
    CConfConfig config;
    Start(config);
    MediaShareParam share;
    config.ReadMediaShareParam(&share);
    EXPECT_EQ(share.lsPlayList.size(), c.entries) << c.name;
  }

  WriteDataFile("");
  CConfConfig config;
  Start(config);
  MediaShareParam share;
  config.ReadMediaShareParam(&share);
  share.lsPlayList.clear();
  for (int i = 0; i < 150; ++i) share.lsPlayList.push_back("/m/" + std::to_string(i));
  config.WriteMediaShareParam(share);
  const std::string file = ReadFile(DataFile());
  EXPECT_NE(file.find("<PlayListCount>100</PlayListCount>"), std::string::npos);
  EXPECT_NE(file.find("<PlayItem99>/m/99</PlayItem99>"), std::string::npos);
  EXPECT_EQ(file.find("<PlayItem100>"), std::string::npos);
}

TEST_F(ConfigRules, OlderClientsGetAgcBackOn) {
  struct Case {
    const char* client;  // null: no Client section
    int32_t agc;
  };
  const std::vector<Case> cases = {
      {"3.14.9.9", 1}, {"3.15.0.0", 0}, {"3.16.0.0", 0}, {"3.15", 0}, {"3.14", 1}, {"3.15.0.1", 0}, {"", 1}, {nullptr, 1},
  };
  for (const Case& c : cases) {
    WriteDataFile((c.client ? std::string("<Client><Version>") + c.client + "</Version></Client>" : std::string()) +
                  "<Audio><AGC>0</AGC><ANS>0</ANS></Audio>");
    CConfConfig config;
    Start(config);
    AudioParam audio;
    config.GetAudioParam(&audio);
    EXPECT_EQ(audio.nAGC, c.agc) << (c.client ? c.client : "no version");
    EXPECT_EQ(audio.nANS, 0);
  }
  // Also when the Audio section is missing.
  WriteDataFile("<Client><Version>3.0</Version></Client>");
  CConfConfig config;
  Start(config);
  AudioParam audio;
  config.GetAudioParam(&audio);
  audio.nAGC = 0;
  config.SetAudioParam(audio);
  config.LoadUserConfig();
  config.GetAudioParam(&audio);
  EXPECT_EQ(audio.nAGC, 1);
}

TEST_F(ConfigRules, VersionComparisonCountsMissingComponentsAsZero) {
  EXPECT_EQ(CompareClientVersion("3.15", "3.15.0.0"), 0);
  EXPECT_LT(CompareClientVersion("3.14.9.9", "3.15.0.0"), 0);
  EXPECT_GT(CompareClientVersion("3.16", "3.15.0.0"), 0);
  EXPECT_GT(CompareClientVersion("10.0", "9.99.99.99"), 0);
  EXPECT_LT(CompareClientVersion("", "3.15.0.0"), 0);
}

TEST_F(ConfigRules, ReadVideoParamIsCappedByTheRoomWhileTheStoredRecordKeepsItsSize) {
  CConfConfig config;
  Start(config);
  VideoParam video;
  config.ReadVideoParam(&video, 4);
  video.nWidth = 1920;
  video.nHeigth = 1080;
  video.nCapDevIndex = 0;
  config.WriteVideoParam(video, 4);
  VideoParam read;
  config.ReadVideoParam(&read, 4);
  EXPECT_EQ(read.nWidth, 1280);
  EXPECT_EQ(read.nHeigth, 720);
  EXPECT_EQ(read.nCapDevIndex, 4);
  EXPECT_NE(ReadFile(DataFile()).find("<VideoWidth>1920</VideoWidth>"), std::string::npos);
  ClientConfig client;
  config.GetClientConfig(&client);
  client.config.dwVideoWidth = 4096;
  client.config.dwVideoHeight = 2160;
  config.SetClientConfig(client);
  config.ReadVideoParam(&read, 4);
  EXPECT_EQ(read.nWidth, 1920);
  EXPECT_EQ(read.nHeigth, 1080);
  EXPECT_EQ(config.ReadVideoParam(&read, MAX_VIDEOCHANNEL_COUNT), 0);
}

TEST_F(ConfigRules, WithoutMultiVideoACameraRecordGoesToEntryZero) {
  CConfConfig config;
  Start(config);
  ClientConfig client;
  config.GetClientConfig(&client);
  client.config.bEnableMultiVideo = 0;
  config.SetClientConfig(client);
  CameraParam camera;
  camera.nBaudRate = 1200;
  config.WriteCameraParam(camera, 3);
  CameraParam zero, three;
  config.ReadCameraParam(&zero, 0);
  config.ReadCameraParam(&three, 3);
  EXPECT_EQ(zero.nBaudRate, 1200);
  EXPECT_EQ(three.nBaudRate, 9600);
  EXPECT_EQ(three.nDevIndex, 3);
  client.config.bEnableMultiVideo = 1;
  config.SetClientConfig(client);
  camera.nBaudRate = 4800;
  config.WriteCameraParam(camera, 3);
  config.ReadCameraParam(&three, 3);
  EXPECT_EQ(three.nBaudRate, 4800);
}

TEST_F(ConfigRules, OemTextsCompareWithoutTheSubtitleSwitch) {
  CConfConfig config;
  Start(config);
  OEMInfo oem;
  oem.sProductName = "Meeting";
  oem.sSubSwitch = "1";
  config.WriteOEMInfoParam(oem);
  OEMInfo other = oem;
  other.sSubSwitch = "0";
  EXPECT_TRUE(config.IsEqualOEMInfo(other));
  other.sAboutInfo = "x";
  EXPECT_FALSE(config.IsEqualOEMInfo(other));
  other = oem;
  other.sProductName = "Meeting ";
  EXPECT_FALSE(config.IsEqualOEMInfo(other));
}

TEST_F(ConfigRules, ReloadClientConfigBringsBackWhatConfigXmlNames) {
  WriteConfigXml(DefaultServerConfig("<GroupName>g1</GroupName><MaxVideoWidth>1920</MaxVideoWidth>"));
  CConfConfig config;
  Start(config);
  ClientConfig client;
  config.GetClientConfig(&client);
  client.strGroupName = "changed";
  client.config.dwVideoWidth = 320;
  client.config.dwVideoHeight = 240;
  client.nEdition = 9;
  client.lsDefServer = {"x", "y"};
  config.SetClientConfig(client);
  ASSERT_TRUE(config.ReloadClientConfig());
  config.GetClientConfig(&client);
  EXPECT_EQ(client.strGroupName, "g1");
  EXPECT_EQ(client.config.dwVideoWidth, 1920u);
  EXPECT_EQ(client.lsDefServer, (std::vector<std::string>{"127.0.0.1:1089"}));
  EXPECT_EQ(client.config.dwVideoHeight, 240u);  // not named by the file
  EXPECT_EQ(client.nEdition, 9);
}

TEST_F(ConfigRules, MessageSoundIsStoredAsItsFileNameInTheSoundFolder) {
  {
    WriteDataFile("<MsgNotify><MsgAudioPath>ding.wav</MsgAudioPath><KnockAudioPath>door.wav</KnockAudioPath></MsgNotify>");
    CConfConfig config;
    Start(config);
    MsgNotifyParam notify;
    config.ReadMsgNotifyParam(&notify);
    EXPECT_EQ(notify.strMsgNotifyAudioPath, Documents() + "Sound/ding.wav");
    EXPECT_EQ(notify.strKnockNotifyAudioPath, Documents() + "Sound/door.wav");
    config.WriteMsgNotifyParam(notify);
    EXPECT_NE(ReadFile(DataFile()).find("<MsgAudioPath>ding.wav</MsgAudioPath>"), std::string::npos);
  }
  WriteDataFile("<MsgNotify><MsgFlashWnd>0</MsgFlashWnd></MsgNotify>");
  CConfConfig config;
  Start(config);
  MsgNotifyParam notify;
  config.ReadMsgNotifyParam(&notify);
  EXPECT_EQ(notify.strMsgNotifyAudioPath, Documents() + "Sound/notify.wav");
  EXPECT_EQ(notify.bMsgFlashWindow, 0);
}

TEST_F(ConfigRules, SoundPathsWithEitherSeparatorLoadAsFilesOfTheSoundFolder) {
  struct Case {
    const char* msgAudioPath;
    const char* knockAudioPath;
    std::string msgExpected;
    std::string knockExpected;
  };
  const std::string sound = Documents() + "Sound/";
  const Case cases[] = {
      {"Sound/chime.wav", "bell.wav", sound + "chime.wav", sound + "bell.wav"},
      {"Sound\\chime.wav", "D:\\Sound\\bell.wav", sound + "chime.wav", sound + "bell.wav"},
      {"../../elsewhere/chime.wav", "/srv/sounds/bell.wav", sound + "chime.wav", "/srv/sounds/bell.wav"},
  };
  for (const Case& c : cases) {
    WriteDataFile(std::string("<MsgNotify><MsgAudioPath>") + c.msgAudioPath + "</MsgAudioPath><KnockAudioPath>" +
                  c.knockAudioPath + "</KnockAudioPath></MsgNotify>");
    CConfConfig config;
    Start(config);
    MsgNotifyParam notify;
    config.ReadMsgNotifyParam(&notify);
    EXPECT_EQ(notify.strMsgNotifyAudioPath, c.msgExpected) << c.msgAudioPath;
    EXPECT_EQ(notify.strKnockNotifyAudioPath, c.knockExpected) << c.knockAudioPath;
  }
}

TEST_F(ConfigRules, ReloadConfigNeedsBothPaths) {
  CConfConfig config;
  EXPECT_FALSE(config.ReloadConfig());
  config.SetConfigPath(m_configPath.c_str(), "");
  EXPECT_FALSE(config.ReloadConfig());
  config.SetConfigPath(m_configPath.c_str(), m_dataFolder.c_str());
  EXPECT_TRUE(config.ReloadConfig());
  WriteConfigXml("<root>");
  EXPECT_FALSE(config.ReloadConfig());
  WriteConfigXml("<other/>");
  EXPECT_FALSE(config.ReloadConfig());
  EXPECT_EQ(m_log.Count("LoadClientConfig Not Found room element!"), 1u);
}

TEST_F(ConfigRules, SectionsReadAgainFromTheFileBeforeTheyAnswer) {
  CConfConfig config;
  Start(config);
  WriteDataFile("<UpdateCfg><Timer>60</Timer><LastUpdate>77</LastUpdate></UpdateCfg>"
                "<UserLastConfigInfo><UserID>8</UserID></UserLastConfigInfo>"
                "<AppShareParam><UseDriver>1</UseDriver></AppShareParam>");
  // The document in memory is the one loaded at start; a reload of it picks up the file.
  config.LoadUserConfig();
  UpdateCfg update;
  config.ReadUpdateCfg(&update);
  EXPECT_EQ(update.Timer, 60u);
  EXPECT_EQ(update.LastUpdate, 77u);
  UserLastConfigInfo last;
  config.ReadUserLastConfigInfo(&last);
  EXPECT_EQ(last.UserID, 8u);
  AppShareParam share;
  config.ReadAppShareParam(&share);
  EXPECT_EQ(share.bUseDriver, 1);
}

}  // namespace
