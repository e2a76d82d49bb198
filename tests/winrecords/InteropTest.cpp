// The layout and chat elements written here, relayed by the server as 6613 and 6612,
// read by the landed conference core's parser into the same values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/LayoutRecords.h"

namespace {

// Collects what the core's parser reports. The records are copied because the parser and the
// message bytes are locals of Relay and are gone when the tests look at them. newForm starts at 9,
// so a callback that did not run cannot pass for either form.
struct ParsedByCore final : IConfEventCallback {
  std::vector<WndStateInfo> screens;
  uint8_t validFullMode = 0;
  uint8_t newForm = 9;
  bool hasChat = false;
  ::ChatMsgInfo chat;
  bool hasFont = false;
  ChatFontInfo font;
  void OnWndState(const std::vector<WndStateInfo>& s, uint8_t valid, uint8_t form) override {
    screens = s, validFullMode = valid, newForm = form;
  }
  void OnChatMsg(const ::ChatMsgInfo& c, const ChatFontInfo* f) override {
    hasChat = true, chat = c, hasFont = f != nullptr;
    // A null font means the message carried none; hasFont keeps that apart from a font with empty
    // fields.
    if (f) font = *f;
  }
};

// The element as the server relays it: stored body, flag byte 0.
void Relay(TiXmlElement* cmd, ParsedByCore* out) {
  const std::string text = XmlMsgPacker::Print(cmd);
  std::vector<uint8_t> body(1, 0);
  body.insert(body.end(), text.begin(), text.end());
  ConfMsgParser parser;
  // The callback has to run inside this call: body and parser end with the function, and the tests
  // read the result straight afterwards.
  parser.ProcessMsg(1, body.data(), uint32_t(body.size()), out);
}

void ExpectSameArea(const meetingcore::LayoutDataArea& ours, const WndDataArea& core) {
  EXPECT_EQ(ours.bID, core.bID);
  EXPECT_EQ(ours.bScreenID, core.bScreenID);
  EXPECT_EQ(ours.nStyle, core.nStyle);
  // The fields here are signed and those of the core unsigned, so the casts compare the same 32
  // bits.
  EXPECT_EQ(uint32_t(ours.nUserData), core.dwUserData);
  // The loop below moves the core's iterator in step without testing for its end, so the lengths
  // must match first. A failure here leaves this helper, not the test that called it.
  ASSERT_EQ(ours.lsItem.size(), core.lsBlock.size());
  auto block = core.lsBlock.begin();
  for (const meetingcore::LayoutItem& item : ours.lsItem) {
    EXPECT_EQ(item.bPos, block->bPos);
    EXPECT_EQ(item.nType, block->nDataType);
    EXPECT_EQ(uint32_t(item.nData), block->dwDataID);
    EXPECT_EQ(uint32_t(item.nUserData), block->dwUserData);
    ++block;
  }
}

TEST(CoreReadsRecordsWrittenHere, Layout) {
  meetingcore::MeetingLayoutInfo layout;
  layout.bValidFullMode = 1;
  meetingcore::LayoutScreen& first = layout.mapScreen[0];
  first.nLayoutMode = 2;
  first.vecFullArea = {1};
  first.nFullStyle = 3;
  first.nFullUserData = 8;
  first.area1.nUserData = 2;
  first.area1.lsItem = {{0, 1, 501, 0}};
  // The positions are deliberately not in rising order, 1 before 0: items have to arrive in the
  // order of the list, not sorted by position. The first item, data 31 with user data 1, is also
  // the one named below as the full data.
  first.area2.lsItem = {{1, 6, 31, 1}, {0, 6, 32, 2}};
  first.nFullDataID = 31;
  first.nFullDataUserData = 1;
  meetingcore::LayoutScreen& second = layout.mapScreen[1];
  second.bScreenID = 1;
  // The second screen leaves the full area and the full data at their defaults, so the written
  // form is tested with and without them. Its id is set on the screen and on both areas, since the
  // map key alone does not fill those fields.
  second.nLayoutMode = 3;
  second.area1.bScreenID = 1;
  second.area2.bScreenID = 1;
  second.area2.lsItem = {{0, 6, 33, 3}};
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6613);
  WXmlParser_AddIntValue(&cmd, "User", 4);
  meetingcore::WriteMeetingLayoutXml(&cmd, &layout);
  ParsedByCore core;
  Relay(&cmd, &core);
  EXPECT_EQ(core.newForm, 1);
  EXPECT_EQ(core.validFullMode, 1);
  ASSERT_EQ(core.screens.size(), 2u);
  size_t i = 0;
  // Screens are paired by position, so this also checks that they are written and read in the
  // order of the map.
  for (const auto& [id, ours] : layout.mapScreen) {
    const WndStateInfo& theirs = core.screens[i++];
    EXPECT_EQ(ours.bScreenID, theirs.bScreenID);
    EXPECT_EQ(ours.nLayoutMode, theirs.nLayoutMode);
    EXPECT_EQ(ours.vecFullArea, theirs.fullArea.lsID);
    // Style and user data of the full area are compared only for a screen that lists one: the
    // first, with 3 and 8.
    if (!ours.vecFullArea.empty()) {
      EXPECT_EQ(ours.nFullStyle, theirs.fullArea.nStyle);
      EXPECT_EQ(uint32_t(ours.nFullUserData), theirs.fullArea.dwUserData);
    }
    EXPECT_EQ(ours.nFullDataType, theirs.fullDataBlock.nDataType);
    EXPECT_EQ(uint32_t(ours.nFullDataID), theirs.fullDataBlock.dwDataID);
    EXPECT_EQ(uint32_t(ours.nFullDataUserData), theirs.fullDataBlock.dwUserData);
    // The two sides name the areas differently: area1 corresponds to the core's tabArea and area2
    // to its splitArea.
    ExpectSameArea(ours.area1, theirs.tabArea);
    ExpectSameArea(ours.area2, theirs.splitArea);
  }
}

TEST(CoreReadsRecordsWrittenHere, Chat) {
  meetingcore::ChatMsgInfo chat;
  chat.dwSrcUserID = 11;
  chat.dwDstUserID = 0;
  chat.dwColor = 0xFF8000;
  // The last character lies outside the 16-bit range, so Windows wide text holds it as two units.
  // It must reach the core as the single four-byte UTF-8 sequence F0 9F 98 80 and not as two
  // separately encoded halves.
  chat.strText = L"Grüße \U0001F600";
  chat.dwHasFont = 1;
  // A negative height is ordinary in a Windows font record, so the sign has to survive the way
  // through the XML text.
  chat.font.lfHeight = -14;
  chat.font.lfWidth = 3;
  chat.font.lfWeight = 700;
  chat.font.lfItalic = 1;
  chat.font.lfUnderline = 1;
  chat.font.lfStrikeOut = 0;
  chat.font.lfCharSet = 134;
  chat.font.SetFaceName(L"Arial");
  // Type, id and name of the live user. The core has no such record and spreads the values over
  // separate fields of the message, where they are checked one by one.
  chat.srcLiveUser = {2, 77, L"Zoë"};
  chat.dstLiveUser = {1, 5, L""};
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6612);
  meetingcore::WriteChatMsgXml(&cmd, chat);
  ParsedByCore core;
  Relay(&cmd, &core);
  // Stops here if no chat arrived, since the fields below would then be defaults and their
  // failures would mislead. The font has a check of its own for the same reason.
  ASSERT_TRUE(core.hasChat);
  EXPECT_EQ(core.chat.dwSrcUserID, 11u);
  EXPECT_EQ(core.chat.dwDstUserID, 0u);
  EXPECT_EQ(core.chat.dwColor, 0xFF8000u);
  EXPECT_EQ(core.chat.strText, "Grüße \xF0\x9F\x98\x80");
  EXPECT_EQ(core.chat.bSrcUserType, 2);
  EXPECT_EQ(core.chat.dwSrcLiveUserID, 77u);
  EXPECT_EQ(core.chat.strSrcLiveUserName, "Zoë");
  EXPECT_EQ(core.chat.bDstUserType, 1);
  EXPECT_EQ(core.chat.dwDstLiveUserID, 5u);
  ASSERT_TRUE(core.hasFont);
  EXPECT_EQ(core.font.lfHeight, -14);
  EXPECT_EQ(core.font.lfWidth, 3);
  EXPECT_EQ(core.font.lfWeight, 700);
  EXPECT_EQ(core.font.lfItalic, 1);
  EXPECT_EQ(core.font.lfUnderline, 1);
  EXPECT_EQ(core.font.lfCharSet, 134);
  EXPECT_STREQ(core.font.lfFaceName, "Arial");
}

}  // namespace
