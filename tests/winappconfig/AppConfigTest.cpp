// The application configuration over enciphered product configurations.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace appconfigtest {
namespace {

using meetingcore::AppConfig;
using meetingcore::ProductInfo;

// A configuration loaded from <root>inner</root>, with the four folders set.
struct Loaded {
  testsupport::TempDir dir;
  AppConfig config;
  bool ok = false;

  explicit Loaded(const std::string& inner) {
    const std::string path = dir / "config.data";
    WriteProductConfig(path, inner);
    config.SetDataFolder(L"/data");
    config.SetTempFolder(L"/tmp/t");
    config.SetResourceFolder(L"/res");
    config.SetDocFolder(L"/doc");
    ok = config.LoadProductConfig(Wide(path).c_str());
  }
  const ProductInfo& info() { return *config.GetProductInfoRef(); }
};

TEST(AppConfig, DefaultsStandWhereElementsAreAbsent) {
  Loaded loaded("");
  ASSERT_TRUE(loaded.ok);
  const ProductInfo& info = loaded.info();
  const ProductInfo defaults;
  EXPECT_EQ(info.strGroupName, L"Qvt");
  EXPECT_EQ(info.strProductName, L"KQDesktop");
  EXPECT_EQ(info.strProductID.size(), 6u);
  EXPECT_EQ(info.strVersion, L"0.0.0.0");
  EXPECT_EQ(info.nDownloadBitrate, 256000);
  EXPECT_EQ(info.nEntranceSrvAppID, 8);
  EXPECT_EQ(info.nFrontSrvAppID, 20);
  EXPECT_EQ(info.nRoomAppID, 11);
  EXPECT_EQ(info.nMaxVideoSplitCount, 64);
  EXPECT_EQ(info.nLogLevel, 2);
  EXPECT_EQ(info.roomConfig.bEnableWB, 1);
  EXPECT_EQ(info.roomConfig.bEnableWeb, 0);
  EXPECT_EQ(info.roomConfig.nAudioBrdCount, 300);
  EXPECT_EQ(info.roomConfig.nVideoWidth, 1280);
  EXPECT_EQ(info.roomConfig.nVideoHeight, 720);
  EXPECT_EQ(info.roomConfig.nVideoBitrate, 512);
  EXPECT_EQ(info.roomConfig.nVideoBitrate2, 256);
  EXPECT_TRUE(info.lsDefServer.empty());
  EXPECT_EQ(loaded.config.GetLanguage(), 2052);
}

TEST(AppConfig, ReadsEachKindOfElement) {
  struct Row {
    std::string inner;
    std::function<bool(const ProductInfo&)> holds;
  } rows[] = {
      {"<GroupName>Grp</GroupName>", [](const ProductInfo& i) { return i.strGroupName == L"Grp"; }},
      {"<GroupName>\xE4\xBC\x9A</GroupName>", [](const ProductInfo& i) { return i.strGroupName == L"\u4F1A"; }},
      {"<TerminalType>12</TerminalType>",
       [](const ProductInfo& i) { return i.nTerminalType == 12 && i.nTerminalType2 == 12; }},
      {"<RoomAppID>-5</RoomAppID>", [](const ProductInfo& i) { return i.nRoomAppID == -5; }},
      {"<EnableWEB>257</EnableWEB>", [](const ProductInfo& i) { return i.roomConfig.bEnableWeb == 1; }},
      {"<EnableVNC>0</EnableVNC>", [](const ProductInfo& i) { return i.roomConfig.bEnableApp == 0; }},
      {"<MaxFrameRate>25</MaxFrameRate>", [](const ProductInfo& i) { return i.roomConfig.nVideoFrameRate == 25; }},
      {"<GroupName>" + std::string(258, 'g') + "</GroupName>",
       [](const ProductInfo& i) { return i.strGroupName == std::wstring(258, L'g'); }},
      {"<GroupName>" + std::string(259, 'g') + "</GroupName>",
       [](const ProductInfo& i) { return i.strGroupName == L"Qvt"; }},
      {"<DefaultServerList><Server>a.example:1089</Server><Server/><Server>b</Server></DefaultServerList>",
       [](const ProductInfo& i) {
         return i.lsDefServer == std::list<std::wstring>{L"a.example:1089", L"b"};
       }},
      {"<DefaultServerList><Server>" + std::string(300, 's') + "</Server><Server>" + std::string(254, 's') +
           "</Server></DefaultServerList>",
       [](const ProductInfo& i) {
         return i.lsDefServer == std::list<std::wstring>{L"", std::wstring(254, L's')};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inner.substr(0, 80));
    Loaded loaded(row.inner);
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(row.holds(loaded.info()));
  }
}

TEST(AppConfig, RefusesWhatIsNotAProductConfiguration) {
  testsupport::TempDir dir;
  AppConfig config;
  EXPECT_FALSE(config.LoadProductConfig(nullptr));
  EXPECT_FALSE(config.LoadProductConfig(L""));
  EXPECT_FALSE(config.LoadProductConfig(Wide(dir / "missing.data").c_str()));
  testsupport::WriteFile(dir / "plain.data", "<root><GroupName>x</GroupName></root>");
  EXPECT_FALSE(config.LoadProductConfig(Wide(dir / "plain.data").c_str()));
  ASSERT_TRUE(kqcore::WriteConfigFile(BuildKey(), dir / "noroot.data", "<top><GroupName>x</GroupName></top>"));
  EXPECT_FALSE(config.LoadProductConfig(Wide(dir / "noroot.data").c_str()));
  ASSERT_TRUE(kqcore::WriteConfigFile(BuildKey(), dir / "bad.data", "<root><GroupName>x</root>"));
  EXPECT_FALSE(config.LoadProductConfig(Wide(dir / "bad.data").c_str()));
  EXPECT_EQ(config.GetProductInfoRef()->strGroupName, L"Qvt");
  meetingcore::VideoParam* param = nullptr;
  EXPECT_FALSE(config.GetVideoParam(0, &param)) << "a failed load fills no video parameters";
}

TEST(AppConfig, CustomParameters) {
  struct Row {
    const char* params;
    const wchar_t* name;
    const wchar_t* value;
  } rows[] = {
      {"<Param Name=\"A\" Value=\"first\"/><Param Name=\"A\" Value=\"second\"/>", L"A", L"first"},
      {"<Param Name=\"A\" Value=\"\"/><Param Name=\"A\" Value=\"kept\"/>", L"A", L"kept"},
      {"<Param Name=\"\" Value=\"v\"/>", L"", L""},
      {"<Param Name=\"A\"/>", L"A", L""},
      {"<Param Name=\"DefaultNetFeature\" Value=\"[{&quot;code&quot;:&quot;k&quot;}]\"/>", L"DefaultNetFeature",
       L"[{\"code\":\"k\"}]"},
      {"<Param Name=\"A\" Value=\"x\"/>", L"B", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.params);
    Loaded loaded(std::string("<AppCustomParam>") + row.params + "</AppCustomParam>");
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.config.GetCustomParam(row.name), row.value);
  }
  Loaded loaded("<AppCustomParam><Param Name=\"L\" Value=\"" + std::string(1022, 'v') + "\"/><Param Name=\"M\" Value=\"" +
                std::string(1023, 'v') + "\"/></AppCustomParam>");
  EXPECT_EQ(loaded.config.GetCustomParam(L"L").size(), 1022u);
  EXPECT_EQ(loaded.config.GetCustomParam(L"M"), L"") << "1023 characters count as missing";
  EXPECT_EQ(loaded.config.GetCustomParam(nullptr), L"");
}

TEST(AppConfig, UserDataFolderGoesUnderThreeFoldersOnly) {
  struct Row {
    const char* params;
    const wchar_t* data;
    const wchar_t* custom;
  } rows[] = {
      {"", L"/data/Qvt/KQDesktop/", L"\\Qvt\\KQDesktop\\"},
      {"<Param Name=\"UserDataDirName\" Value=\"\\Brand\\App\\\"/>", L"/data/Brand/App/", L"\\Brand\\App\\"},
      {"<Param Name=\"UserDataDirName\" Value=\"/Brand/\"/>", L"/data/Brand/", L"/Brand/"},
      // A value that would leave the user's folders is refused; the default stands.
      {"<Param Name=\"UserDataDirName\" Value=\"\\..\\..\\etc\\\"/>", L"/data/Qvt/KQDesktop/",
       L"\\Qvt\\KQDesktop\\"},
      {"<Param Name=\"UserDataDirName\" Value=\"/a/../../b/\"/>", L"/data/Qvt/KQDesktop/", L"\\Qvt\\KQDesktop\\"},
      {"<Param Name=\"UserDataDirName\" Value=\"C:\\Windows\\\"/>", L"/data/Qvt/KQDesktop/",
       L"\\Qvt\\KQDesktop\\"},
      {"<Param Name=\"UserDataDirName\" Value=\"\\\\server\\share\\\"/>", L"/data/Qvt/KQDesktop/",
       L"\\Qvt\\KQDesktop\\"},
      {"<Param Name=\"UserDataDirName\" Value=\"~/x\"/>", L"/data/Qvt/KQDesktop/", L"\\Qvt\\KQDesktop\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.params);
    Loaded loaded(std::string("<AppCustomParam>") + row.params + "</AppCustomParam>");
    ASSERT_TRUE(loaded.ok);
    const std::wstring data = row.data;
    EXPECT_EQ(loaded.config.GetDataFolder(), data);
    EXPECT_EQ(loaded.config.GetTempFolder(), L"/tmp/t" + data.substr(5));
    EXPECT_EQ(loaded.config.GetDocFolder(), L"/doc" + data.substr(5));
    EXPECT_EQ(loaded.config.GetResourceFolder(), std::wstring(L"/res"));
    EXPECT_EQ(loaded.config.GetCustomParam(L"UserDataDirName"), row.custom);
  }
}

TEST(AppConfig, VideoParametersFollowTheProduct) {
  Loaded plain("<ProductID>KQT200</ProductID>");
  ASSERT_TRUE(plain.ok);
  meetingcore::VideoParam* param = nullptr;
  EXPECT_FALSE(plain.config.GetVideoParam(64, &param));
  EXPECT_EQ(plain.config.GetVideoParamRef(64), nullptr);
  ASSERT_TRUE(plain.config.GetVideoParam(63, &param));
  EXPECT_EQ(param->nCapDevId, 63);
  EXPECT_EQ(param->nWidth, 640);
  EXPECT_EQ(param->nHeight, 480);
  EXPECT_EQ(param->nBitrate, 280000);
  EXPECT_EQ(param->nEncoderID, 3);
  EXPECT_EQ(param->nFrameRate, 15);
  EXPECT_EQ(param->nRemoteSet, 1);
  plain.config.FreeVideoParam(param, false);
  EXPECT_FALSE(winclient::IsShareDongleTerminal());

  Loaded dongle("<ProductID>AKQSD1</ProductID>");
  ASSERT_TRUE(dongle.ok);
  const meetingcore::VideoParam hd = dongle.config.GetDefaultVideoParam(5);
  EXPECT_EQ(hd.nWidth, 1920);
  EXPECT_EQ(hd.nHeight, 1080);
  EXPECT_EQ(hd.nBitrate, 1536000);
  EXPECT_EQ(hd.nCapDevId, 5);
  ASSERT_NE(dongle.config.GetVideoParamRef(2), nullptr);
  EXPECT_EQ(dongle.config.GetVideoParamRef(2)->nWidth, 1920);
  EXPECT_TRUE(winclient::IsShareDongleTerminal());
  winclient::SetConfiguredProductId(L"");
}

TEST(AppConfig, TheFirstDeviceIdStays) {
  Loaded loaded("");
  loaded.config.SetAppDeviceID(L"");
  EXPECT_EQ(loaded.info().strDeviceID, L"");
  loaded.config.SetAppDeviceID(L"{first}");
  loaded.config.SetAppDeviceID(L"{second}");
  EXPECT_EQ(loaded.info().strDeviceID, L"{first}");
  loaded.config.ResetProductInfo();
  EXPECT_EQ(loaded.info().strDeviceID, L"{first}") << "the loaded copy has it too";
}

TEST(AppConfig, BuiltInDefaultsAndRecordFamilies) {
  AppConfig config;
  const meetingcore::AudioParam& audio = config.GetDefaultAudioParam();
  EXPECT_EQ(audio.nCapInput, 4099);
  EXPECT_EQ(audio.nCapVolume, 80);
  EXPECT_EQ(audio.nEncoderID, 6);
  EXPECT_EQ(config.GetDefaultChannelRecord().values[3], 9600);
  EXPECT_EQ(config.GetDefaultMediaShareEncodeParam().values[4], 1024000);
  EXPECT_EQ(config.GetDefaultFlagPair().second, 1);
  EXPECT_EQ(config.GetDefaultSwitchSet().values[1], 0);
  EXPECT_EQ(config.GetDefaultVideoOSDParam().userName.dwColor, 0xFF9731u);
  config.SetDataFolder(L"/d/");
  EXPECT_EQ(config.GetDefaultLocalRecordParam().strRecordFolder, L"/d/Video Record");
  config.SetDataFolder(L"/other/");
  EXPECT_EQ(config.GetDefaultLocalRecordParam().strRecordFolder, L"/d/Video Record");
  EXPECT_TRUE(config.GetDefaultDevicesRef()->followSystemCapture);
  EXPECT_TRUE(config.GetDefaultDevicesRef()->followSystemPlay);

  meetingcore::ChannelRecord record;
  record.values[0] = 7;
  config.SetChannelRecord(3, record);
  meetingcore::ChannelRecord* copy = nullptr;
  ASSERT_TRUE(config.GetChannelRecord(3, &copy));
  copy->values[0] = 9;
  EXPECT_EQ(config.GetChannelRecordRef(3)->values[0], 7) << "the copy is the caller's";
  config.FreeChannelRecord(copy, false);
  config.RemoveChannelRecord(3);
  EXPECT_EQ(config.GetChannelRecordRef(3), nullptr);
  EXPECT_FALSE(config.GetProductInfo(nullptr));
}

}  // namespace
}  // namespace appconfigtest
