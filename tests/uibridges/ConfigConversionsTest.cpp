// The client, room-limit, login, network and caption conversions: the fields each
// direction carries and leaves, and the proxy's fixed-width texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/bridges/conversions/ConfigConversions.h"

namespace {

std::string Utf8Of(const ConfigText& text) { return text ? text->utf8() : "<nil>"; }

TEST(ConfigConversions, ClientConfigFieldsCrossAsTheirDirectionSays) {
  ClientConfig record;
  record.nSeries = 3;
  record.nClientType = 7;
  record.nEdition = 42;
  record.mapAppCustomParam = {{"Key", "fromRecord"}, {"Other", "o"}};
  auto object = std::make_shared<ClientConfigObj>();
  object->mapAppCustomParam->setObject(NSMutableString::make("old"), NSMutableString::make("Key"));
  object->mapAppCustomParam->setObject(NSMutableString::make("keep"), NSMutableString::make("Own"));
  ASSERT_TRUE(ClientConfigToClientConfigObj(record, object.get()));
  EXPECT_EQ(object->Series, 3);
  EXPECT_EQ(object->ClientType, 7);
  EXPECT_EQ(object->edition, 42);
  // Into the object an entry replaces the key's value; nothing is emptied first.
  EXPECT_EQ(ns_cast<NSString>(object->mapAppCustomParam->objectForKey("Key"))->utf8(), "fromRecord");
  EXPECT_EQ(ns_cast<NSString>(object->mapAppCustomParam->objectForKey("Own"))->utf8(), "keep");
  EXPECT_EQ(object->mapAppCustomParam->count(), 3u);

  ClientConfig back;
  back.mapAppCustomParam = {{"Key", "held"}};
  object->edition = 99;
  ASSERT_TRUE(ClientConfigObjToClientConfig(object.get(), back));
  EXPECT_EQ(back.nSeries, 3);
  EXPECT_EQ(back.nClientType, 7);
  EXPECT_EQ(back.nEdition, ClientConfig{}.nEdition);  // never written into the record
  EXPECT_EQ(back.mapAppCustomParam["Key"], "held");   // a held key keeps its value
  EXPECT_EQ(back.mapAppCustomParam["Own"], "keep");
  EXPECT_EQ(back.mapAppCustomParam["Other"], "o");
}

TEST(ConfigConversions, RoomCountsNarrowToTheirLowBitsAndLeaveTheObjectsOwnFlags) {
  auto object = std::make_shared<RoomConfigObj>();
  object->bEnableWEB = 1;
  object->bEnablePhoneInvite = 1;
  RoomConfig record;
  record.dwVideoWidth = 0xFFFFFFFFu;
  record.bEnableVote = 0;
  ASSERT_TRUE(RoomConfigToRoomConfigObj(record, object.get()));
  EXPECT_EQ(object->dwVideoWidth, 0xFFFFFFFFull);
  EXPECT_EQ(object->bEnableWEB, 1);
  EXPECT_EQ(object->bEnablePhoneInvite, 1);
  object->dwVideoHeight = 0x1'0000'0123ull;
  RoomConfig back;
  ASSERT_TRUE(RoomConfigObjToRoomConfig(object.get(), back));
  EXPECT_EQ(back.dwVideoHeight, 0x123u);
  EXPECT_FALSE(RoomConfigObjToRoomConfig(nullptr, back));
}

TEST(ConfigConversions, AnEmptyServerListEmptiesTheObjectsListAndTheReverseAppends) {
  auto object = std::make_shared<LoginParamObj>();
  object->lsServerAddr->addObject(NSMutableString::make("old.example"));
  LoginParam record;
  record.dwLoginRoomID = 4000000000u;
  record.token = "tok";
  ASSERT_TRUE(LoginParamToLoginParamObj(record, object.get()));
  EXPECT_EQ(object->lsServerAddr->count(), 0u);
  EXPECT_EQ(object->dwLoginRoomID, 4000000000ull);
  EXPECT_EQ(Utf8Of(object->token), "tok");

  object->lsServerAddr->addObject(NSMutableString::make("b"));
  LoginParam back;
  back.lsServerAddr = {"a"};
  ASSERT_TRUE(LoginParamObjToLoginParam(object.get(), back));
  EXPECT_EQ(back.lsServerAddr, (std::vector<std::string>{"a", "b"}));
}

TEST(ConfigConversions, CaptionSizeAndTypeCrossBothWays) {
  CaptionParam record;
  record.nSize = 24;
  record.nShowType = 1;
  record.dwColor = 0xFFEEDDCCu;
  auto object = std::make_shared<CaptionParamObj>();
  ASSERT_TRUE(CaptionParamToCaptionParamObj(record, object.get()));
  EXPECT_EQ(object->nSize, 24);
  EXPECT_EQ(object->nShowType, 1);
  EXPECT_EQ(object->dwColor, 0xFFEEDDCCull);
  CaptionParam back;
  ASSERT_TRUE(CaptionParamObjToCaptionParam(object.get(), back));
  EXPECT_EQ(back.nSize, 24);
  EXPECT_EQ(back.nShowType, 1);
  EXPECT_EQ(back.dwColor, 0xFFEEDDCCu);
}

TEST(ConfigConversions, NilObjectsAnswerFalse) {
  ClientConfig client;
  LoginParam login;
  NetworkParam network;
  CaptionParam caption;
  EXPECT_FALSE(ClientConfigToClientConfigObj(client, nullptr));
  EXPECT_FALSE(ClientConfigObjToClientConfig(nullptr, client));
  EXPECT_FALSE(LoginParamToLoginParamObj(login, nullptr));
  EXPECT_FALSE(LoginParamObjToLoginParam(nullptr, login));
  EXPECT_FALSE(NetworkParamToNetworkParamObj(network, nullptr));
  EXPECT_FALSE(NetworkParamObjToNetworkParam(nullptr, network));
  EXPECT_FALSE(CaptionParamToCaptionParamObj(caption, nullptr));
  EXPECT_FALSE(CaptionParamObjToCaptionParam(nullptr, caption));
  // A client object without its room part does not convert.
  auto object = std::make_shared<ClientConfigObj>();
  object->config = nullptr;
  EXPECT_FALSE(ClientConfigObjToClientConfig(object.get(), client));
}

// The bytes of a fixed field: the text, then zeros to the end.
template <size_t N>
void ExpectField(const char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N);
  EXPECT_EQ(std::string(field, text.size()), text);
  for (size_t i = text.size(); i < N; ++i) ASSERT_EQ(field[i], 0) << "byte " << i;
}

TEST(ConfigConversions, ProxyTextsAreCutAtACharacterBoundaryAndZeroPadded) {
  const std::string cjk = "\xE4\xB8\xAD";  // three bytes
  struct Case {
    const char* what;
    std::string user, password, address;
    std::string wantUser, wantPassword, wantAddress;
  } cases[] = {
      {"short texts are padded", std::string(10, 'u'), "pw", "10.1.2.3", std::string(10, 'u'), "pw", "10.1.2.3"},
      {"full width loses its last byte", std::string(64, 'u'), std::string(64, 'p'), std::string(32, 'a'),
       std::string(63, 'u'), std::string(63, 'p'), std::string(31, 'a')},
      // 40 bytes, the first CJK character over bytes 29 to 31: it is left out whole.
      {"a CJK address ends on a character", "u", "p", std::string(29, 'h') + cjk + cjk + cjk + "xy",
       "u", "p", std::string(29, 'h')},
      {"a CJK password ends on a character", "u", std::string(61, 'p') + cjk, "a", "u", std::string(61, 'p'), "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto object = std::make_shared<NetworkParamObj>();
    object->Proxy->strUserName->setString(c.user);
    object->Proxy->strPassword->setString(c.password);
    object->Proxy->strProxyIP->setString(c.address);
    NetworkParam record;
    std::memset(record.strUserName, 'X', sizeof record.strUserName);
    std::memset(record.strPassword, 'X', sizeof record.strPassword);
    std::memset(record.strProxyIP, 'X', sizeof record.strProxyIP);
    ASSERT_TRUE(NetworkParamObjToNetworkParam(object.get(), record));
    ExpectField(record.strUserName, c.wantUser);
    ExpectField(record.strPassword, c.wantPassword);
    ExpectField(record.strProxyIP, c.wantAddress);
    EXPECT_EQ(record.strProxyAddr, c.address);  // stored whole
  }
}

TEST(ConfigConversions, AllFiveProxyFieldsCrossBothWays) {
  auto object = std::make_shared<NetworkParamObj>();
  object->Proxy->nProxyType = 0x4001;
  object->Proxy->wProxyPort = 3128;
  object->Proxy->strProxyIP->setString("proxy.example");
  object->Proxy->strUserName->setString("user");
  object->Proxy->strPassword->setString("secret");
  NetworkParam record;
  ASSERT_TRUE(NetworkParamObjToNetworkParam(object.get(), record));
  auto read = std::make_shared<NetworkParamObj>();
  ASSERT_TRUE(NetworkParamToNetworkParamObj(record, read.get()));
  EXPECT_EQ(read->Proxy->nProxyType, 0x4001);
  EXPECT_EQ(read->Proxy->wProxyPort, 3128);
  EXPECT_EQ(Utf8Of(read->Proxy->strProxyIP), "proxy.example");
  EXPECT_EQ(Utf8Of(read->Proxy->strUserName), "user");
  EXPECT_EQ(Utf8Of(read->Proxy->strPassword), "secret");
}

TEST(ConfigConversions, ANilProxyLeavesTheRecordsProxyAsItWas) {
  NetworkParam record;
  record.nProxyType = 0x4002;
  record.wProxyPort = 1234;
  std::strcpy(record.strUserName, "kept");
  record.strProxyAddr = "kept.example";
  auto object = std::make_shared<NetworkParamObj>();
  object->Proxy = nullptr;
  object->dwMTU = 1400;
  ASSERT_TRUE(NetworkParamObjToNetworkParam(object.get(), record));
  EXPECT_EQ(record.nProxyType, 0x4002);
  EXPECT_EQ(record.wProxyPort, 1234);
  EXPECT_STREQ(record.strUserName, "kept");
  EXPECT_EQ(record.strProxyAddr, "kept.example");
  EXPECT_EQ(record.dwMTU, 1400u);
  EXPECT_TRUE(NetworkParamToNetworkParamObj(record, object.get()));  // and nothing to fill
}

}  // namespace
