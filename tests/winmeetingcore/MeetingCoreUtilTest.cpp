// The meeting core's text, link, channel and command-print utilities.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/meetingcore/AssistantLinkRequests.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/VideoChannelUtil.h"

namespace {

using meetingcore::ServerAddress;
using meetingcore::ServerParam;

TEST(MeetingCoreText, Utf8AndWideRoundTripKeepsZerosAndLeavesOutputForEmptyInput) {
  // The length is given because the text holds a zero byte, where a plain literal would end: 1 + 1
  // + 2 + 3 + 4 + 1 = 12 bytes.
  const std::string utf8("a\0\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z", 12);
  std::wstring wide = L"old";
  EXPECT_TRUE(meetingcore::Utf8ToWString(utf8, &wide));
  // Six wide characters: the letter a, the zero, three beyond ASCII and z. The last of the three
  // counts as one, which takes a 32-bit wchar_t.
  EXPECT_EQ(wide, std::wstring(L"a\0\u00E9\u4E2D\U0001F600z", 6));
  std::string back = "old";
  EXPECT_TRUE(meetingcore::WStringToUtf8(wide, &back));
  EXPECT_EQ(back, utf8);

  // Empty input and bad input differ: the empty text leaves the output alone, while a lead byte
  // without its continuation byte returns false and clears it.
  std::wstring untouched = L"keep";
  meetingcore::Utf8ToWString("", &untouched);
  EXPECT_EQ(untouched, L"keep");
  std::wstring bad = L"x";
  EXPECT_FALSE(meetingcore::Utf8ToWString("\xC3", &bad));
  EXPECT_TRUE(bad.empty());
}

TEST(MeetingCoreText, GuidTextOfTheNilGuidAndOfAKnownOne) {
  std::wstring text;
  meetingcore::GuidToWString(GUID{}, &text);
  EXPECT_EQ(text, L"{00000000-0000-0000-0000-000000000000}");
  // 32 hex digits, 4 hyphens and 2 braces.
  EXPECT_EQ(text.size(), 38u);
  const GUID known = {0x842E6574, 0x7314, 0x4CB7, {0x9A, 0x9A, 0xE0, 0x61, 0xA2, 0x54, 0xDA, 0xCF}};
  // `text` still holds the nil GUID's text, so this also shows that the output is replaced and not
  // extended. The digits come out in lower case.
  meetingcore::GuidToWString(known, &text);
  EXPECT_EQ(text, L"{842e6574-7314-4cb7-9a9a-e061a254dacf}");
}

TEST(MeetingCoreText, StripInvalidFileNameChars) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } rows[] = {
      {L"a\\b/c:d*e?f\"g<h>i|j", L"abcdefghij"},
      {L"rec:<<||>>ord.mp4", L"record.mp4"},
      {L"", L""},
      {L"\\/:*?\"<>|", L""},
      {L"plain name (1).mp4", L"plain name (1).mp4"},
  };
  // A long run of them, across the matcher's slices, from a peer-given name.
  std::wstring longName = L"a" + std::wstring(300000, L'|') + L"b" + std::wstring(5000, L'x');
  meetingcore::StripInvalidFileNameChars(&longName);
  EXPECT_EQ(longName, L"ab" + std::wstring(5000, L'x'));
  for (const auto& row : rows) {
    std::wstring text = row.in;
    meetingcore::StripInvalidFileNameChars(&text);
    EXPECT_EQ(text, row.out) << std::wstring(row.in).size();
  }
}

// The result is what `b` has and `a` lacks: with cam1 and mic known, cam1, cam2, mic, spk gives
// cam2, spk. The return value is the number of items in it.
TEST(MeetingCoreText, WStringListDifferenceKeepsBsOrder) {
  const struct {
    std::list<std::wstring> a, b, expected;
  } rows[] = {
      {{L"cam1", L"mic"}, {L"cam1", L"cam2", L"mic", L"spk"}, {L"cam2", L"spk"}},
      {{}, {L"x", L"y"}, {L"x", L"y"}},
      {{L"x", L"y"}, {}, {}},
      {{L"x", L"y"}, {L"x", L"y"}, {}},
  };
  for (const auto& row : rows) {
    // Starts with an item that must go, also in the rows whose result is empty.
    std::list<std::wstring> out = {L"stale"};
    EXPECT_EQ(meetingcore::WStringListDifference(row.a, row.b, &out), row.expected.size());
    EXPECT_EQ(out, row.expected);
  }
}

TEST(ServerParamLink, BuildsItemsAndSkipsWhatDoesNotFit) {
  wincoretest::ClientLogRecorder log;
  // "tcp:" takes 4 characters and ":1089;" takes 6, so a host of 117 gives an item of exactly 127,
  // the longest accepted. One more h makes 128, and that item is left out.
  const std::wstring longest(127 - 10, L'h');  // "tcp:" + host + ":1089;" = 127
  const struct {
    const char* behaviour;
    std::list<ServerAddress> addresses;
    bool result;
    std::wstring link;
  } rows[] = {
      {"port 0 is 1089, an empty host is left out", {{0, L"10.0.0.1"}, {5, L""}}, true, L"tcp:10.0.0.1:1089;"},
      {"items in list order", {{8080, L"a"}, {9, L"b"}}, true, L"tcp:a:8080;tcp:b:9;"},
      {"no address", {}, false, L"unchanged"},
      {"only empty hosts", {{5, L""}}, false, L""},
      {"an item of exactly 127 characters", {{0, longest}}, true, L"tcp:" + longest + L":1089;"},
      {"one character more is skipped, not cut", {{0, longest + L"h"}, {7, L"b"}}, true, L"tcp:b:7;"},
      {"a host holding the separator is skipped", {{1, L"a;tcp:evil"}, {2, L"b"}}, true, L"tcp:b:2;"},
  };
  for (const auto& row : rows) {
    ServerParam param;
    // Tells the two false results apart: an empty address list leaves the link as it was, while a
    // list of only empty hosts leaves it empty.
    param.strLink = L"unchanged";
    param.lsAddress = row.addresses;
    EXPECT_EQ(param.BuildLink(), row.result) << row.behaviour;
    EXPECT_EQ(param.strLink, row.link) << row.behaviour;
  }
  // Counted over all the rows: the item that is too long and the host with the separator give one
  // message each, and the empty hosts add to neither count.
  EXPECT_EQ(log.CountContaining("does not fit a link item, skipped"), 1u);
  EXPECT_EQ(log.CountContaining("holding ';' is skipped"), 1u);
}

TEST(VideoChannelUtilTest, ChangesTheParticipantsChannelsUnlessReadOnly) {
  meetingcore::RoomUserInfo user;
  meetingcore::VideoChannelUtil util(&user, false);
  meetingcore::VideoChannel channel;
  channel.bID = 3;
  channel.bState = 2;
  channel.strExtra = L"kept";
  util.SetChannel(channel);
  // Channel 1 is added after channel 3, so the first channel is the one with the lowest id, not
  // the one added first.
  channel.bID = 1;
  channel.bState = 0;
  util.SetChannel(channel);
  EXPECT_EQ(util.GetFirstChannelID(), 1);

  meetingcore::VideoChannel update;
  update.bID = 3;
  update.bState = 2;
  update.strName = L"new";
  update.strExtra = L"dropped";
  // Setting a channel that already exists takes over the new name but keeps the old strExtra.
  util.SetChannel(update);
  meetingcore::VideoChannel read;
  ASSERT_EQ(util.GetChannel(&read, 3), 1);
  EXPECT_EQ(read.strName, L"new");
  EXPECT_EQ(read.strExtra, L"kept");
  EXPECT_EQ(util.GetChannel(&read, 9), 0);
  EXPECT_EQ(util.GetChannel(nullptr, 3), 0);

  // Channel 3 counts as open with its state 2, channel 1 with state 0 does not. An entry the
  // caller's map already has is left as it is, so the name stays "already" although the
  // participant's channel is called "new".
  meetingcore::VideoChannelMap open;
  open[3].strName = L"already";
  EXPECT_EQ(util.GetOpenChannels(&open), 1u);
  EXPECT_EQ(open[3].strName, L"already");
  EXPECT_EQ(util.SetChannelState(1, 2), 1);
  EXPECT_EQ(util.SetChannelSecondFlag(1, 7), 1);
  EXPECT_EQ(user.mapVideoChannel[1].bLocalFlag, 7);
  EXPECT_EQ(util.SetChannelState(9, 2), 0);

  // A second util on the same participant, read-only this time. Its setters answer 0 and its
  // remove does nothing, so both channels are still there for the writable util.
  meetingcore::VideoChannelUtil reader(&user, true);
  reader.RemoveChannel(1);
  EXPECT_EQ(reader.SetChannelState(1, 0), 0);
  EXPECT_EQ(reader.SetChannelSecondFlag(1, 0), 0);
  EXPECT_EQ(user.mapVideoChannel.size(), 2u);
  util.RemoveChannel(1);
  EXPECT_EQ(util.GetFirstChannelID(), 3);
  // With no channel left, 0 is the answer for none.
  util.RemoveChannel(3);
  EXPECT_EQ(util.GetFirstChannelID(), 0);
}

TEST(PrintXmlLog, LongTextInNumberedLinesAndShortInOne) {
  wincoretest::ClientLogRecorder log;
  // 7662 is twice 3831, the most one line takes, so two numbered lines come out. A text of exactly
  // 3831 stays one line without a number, and an empty text logs nothing, which makes three lines.
  PrintXmlPieces(std::string(7662, 'x'));
  PrintXmlPieces(std::string(3831, 'y'));
  PrintXmlPieces("");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "PrintXml:" + std::string(3831, 'x') + " /*[1/2]*/\n");
  EXPECT_EQ(lines[1], "PrintXml:" + std::string(3831, 'x') + " /*[2/2]*/\n");
  EXPECT_EQ(lines[2], "PrintXml:" + std::string(3831, 'y') + "\n");
}

TEST(PrintXmlLog, AFormatInTheTextIsPrintedAsItStandsAndNoCutSplitsACharacter) {
  wincoretest::ClientLogRecorder log;
  // 3830 bytes, then a two-byte character across the line limit.
  PrintXmlPieces(std::string(3830, '%') + "\xC3\xA9" + "%s%n");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "PrintXml:" + std::string(3830, '%') + " /*[1/2]*/\n");
  EXPECT_EQ(lines[1], "PrintXml:\xC3\xA9%s%n /*[2/2]*/\n");
}

TEST(PrintXmlLog, ALoginCommandPrintsWithItsSecretsMaskedAndIsSentUnchanged) {
  wincoretest::ClientLogRecorder log;
  TiXmlElement cmd("cmd");
  cmd.SetAttribute("id", "30000");
  const char* fields[][2] = {{"UserName", "alice"},     {"UserPassword", "hunter22"}, {"RoomPassword", "r00m"},
                             {"ChairPwd", "chair"},     {"Token", "tok-secret"},     {"CheckCode", "4242"}};
  for (const auto& field : fields) {
    TiXmlElement child(field[0]);
    // InsertEndChild stores a copy of the element, so the attribute has to be set before the
    // insertion.
    child.SetAttribute("val", field[1]);
    cmd.InsertEndChild(child);
  }
  // Of the four calls only these first two log. A false first argument or a null element prints
  // nothing, and the third argument does not affect the masking.
  MeetingImplementUtil::PrintXml(true, &cmd, false);
  MeetingImplementUtil::PrintXml(true, &cmd, true);
  MeetingImplementUtil::PrintXml(false, &cmd, false);
  MeetingImplementUtil::PrintXml(true, nullptr, false);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("<UserName val=\"alice\""), std::string::npos) << line;
    EXPECT_NE(line.find("<UserPassword val=\"********\""), std::string::npos) << line;
    for (const char* secret : {"hunter22", "r00m", "\"chair\"", "tok-secret", "4242"})
      EXPECT_EQ(line.find(secret), std::string::npos) << secret;
  }
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(lines[0].rfind("PrintXml:<cmd id=\"30000\">", 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), ".\n");
  // Masking applies to the printed text alone; the element itself goes out with its real values.
  EXPECT_STREQ(cmd.FirstChildElement("UserPassword")->Attribute("val"), "hunter22");
}

TEST(PrintXmlLog, ALivePushRequestPrintsItsAddressWithoutTheStreamKey) {
  wincoretest::ClientLogRecorder log;
  meetingcore::LiveOutputSettings settings;
  settings.nCanvasWidth = 1280;
  settings.nCanvasHeight = 720;
  settings.strOutputAddr = "rtmp://live.example:1935/app/sk-7f3a9?auth=z9";
  TiXmlElement cmd("cmd");
  meetingcore::BuildOutputParamCmd(&cmd, 1, {}, {{2, 0, 5, 0, 1}}, 0, false, &settings);
  MeetingImplementUtil::PrintXml(true, &cmd, false);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // Scheme, host and port stay readable, and each of the 21 characters after the port becomes one
  // star.
  EXPECT_NE(lines[0].find(R"(<OutUrl val="rtmp://live.example:1935*********************" />)"), std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].find("sk-7f3a9"), std::string::npos) << lines[0];
  EXPECT_STREQ(cmd.FirstChildElement("OutUrlList")->FirstChildElement("OutUrl")->Attribute("val"),
               settings.strOutputAddr.c_str())
      << "sent unchanged";
}

TEST(PrintXmlLog, PushAddressesKeepOnlyTheirSchemeAndHostReadable) {
  struct Case {
    const char* address;
    const char* logged;
  };
  // What is hidden keeps its length: "/app/key" gives 8 stars. A user part ends at the last @, so
  // "user:p@ss@" is hidden as 10 stars and the host after it stays. An address without a scheme is
  // masked whole, since no host can be told apart in it.
  const Case cases[] = {
      {"rtmp://h/app/key", "rtmp://h********"},
      {"rtmp://user:p@ss@h:1935/app", "rtmp://**********h:1935****"},
      {"rtmp://h?key=1", "rtmp://h******"},
      {"rtmp://h", "rtmp://h"},
      {"h/app/key", "*********"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TiXmlElement cmd("cmd");
    TiXmlElement list("OutUrlList");
    TiXmlElement url("OutUrl");
    url.SetAttribute("val", c.address);
    // Built from the inside out, because each insertion copies the element as it is at that
    // moment.
    list.InsertEndChild(url);
    cmd.InsertEndChild(list);
    EXPECT_EQ(CConfMsgProcessor::MaskedPrint(&cmd),
              std::string(R"(<cmd><OutUrlList><OutUrl val=")") + c.logged + R"(" /></OutUrlList></cmd>)")
        << c.address;
  }
}

}  // namespace
