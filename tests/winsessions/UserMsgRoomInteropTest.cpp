// Chat, file offers and user-to-user messages between the conference core (macOS side:
// CConfMsgProcessor writing, ConfMsgParser reading) and the Windows meeting core in one
// room of the fake server: what one side writes, the room relays, the other side reads.
// Every sub-message of the macOS reader's table is tried each way a writer exists.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/charset.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/RoomInteropKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace sessiontest {
namespace usermsgroom {
namespace {

namespace Proto = meetingcore::MeetingServerProtocol;

// Users 7 and 8 are the digits the expected call texts carry: "(8,7,2)" means sent by the Windows
// user to the core user with value 2.
constexpr uint16_t kRoomApp = 23;
constexpr uint32_t kRoom = 813;
constexpr uint32_t kCoreUser = 7;
constexpr uint32_t kWindowsUser = 8;
// Stands in for a file id and a roll call id alike. Its sixteen bytes all differ, so a GUID
// written or read in the wrong byte order no longer compares equal.
constexpr GUID kFile = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

// Takes uint32_t, so byte values print as numbers. A negative int32_t would wrap here (-1 becomes
// 4294967295), which is why signed arguments below go through std::to_string directly.
std::string D(uint32_t v) { return std::to_string(v); }

// The core's callbacks, as text, on the fake room's pump thread.
struct CoreRecorder final : CoreCallRecorder {
  ::ChatMsgInfo chat;
  ::ChatFontInfo font;
  // Tells whether the latest chat message came with a font. When it is false, font still holds
  // whatever it held before, so test this first.
  bool hasFont = false;

  void OnChatMsg(const ::ChatMsgInfo& c, const ::ChatFontInfo* f) override {
    {
      // The record is stored before the call text is added: a test that has waited for
      // "OnChatMsg(8)" then finds the matching record in place. The inner block ends the lock
      // first, so Add runs with the mutex free.
      std::lock_guard<std::mutex> hold(mutex);
      chat = c;
      hasFont = f != nullptr;
      if (f) font = *f;
    }
    Add("OnChatMsg(" + D(c.dwSrcUserID) + ")");
  }
  // Puts the whole offer into the call text, so one WaitFor checks it all. The GUID is reduced to
  // "guid" when it equals kFile and "other" when not, which makes a damaged id fail the wait.
  void OnSendFile(uint32_t src, const GUID& guid, const char* name, uint32_t size, uint32_t check, uint16_t app,
                  const char* link) override {
    Add("OnSendFile(" + D(src) + "," + (std::memcmp(&guid, &kFile, sizeof guid) == 0 ? "guid" : "other") + "," +
        name + "," + D(size) + "," + D(check) + "," + D(app) + "," + link + ")");
  }
  void OnVNCControlState(uint32_t s, uint32_t d, uint8_t state) override {
    Add("OnVNCControlState(" + D(s) + "," + D(d) + "," + D(state) + ")");
  }
  void OnControlCamera(uint32_t s, uint32_t d, uint8_t c, uint8_t id) override {
    Add("OnControlCamera(" + D(s) + "," + D(d) + "," + D(c) + "," + D(id) + ")");
  }
  // Same reduction of the GUID as in OnSendFile: the text matches "guid" when all sixteen bytes
  // equal kFile.
  void OnRecvFileState(uint32_t s, uint32_t d, const GUID& guid, uint8_t state) override {
    Add("OnRecvFileState(" + D(s) + "," + D(d) + "," +
        (std::memcmp(&guid, &kFile, sizeof guid) == 0 ? "guid" : "other") + "," + D(state) + ")");
  }
  void OnUserCmd6749(uint32_t s) override { Add("OnUserCmd6749(" + D(s) + ")"); }
  void OnUserCmd6748(uint32_t s) override { Add("OnUserCmd6748(" + D(s) + ")"); }

  // The other sub-messages: the call with its plain values, the records kept whole.
  ::VideoParam video;
  ::RemoteAudioParam audio;
  RemoteVideoCapability capability;
  // Shared by the camera reply and the single camera setting, which is kept as a list of one. The
  // next camera callback overwrites it, so check it before the next case is sent.
  std::vector<RemoteCameraParam> cameras;
  // Filled by both the start of a vote and its broadcast result. The call text names which of the
  // two wrote it last.
  CVoteInfo vote;
  std::vector<VoteAnswer> answers;
  // Shared by the start, stop and acknowledgement of a roll call; starts zeroed, so it cannot
  // equal kFile before a callback has stored one.
  GUID rollCall{};
  // Copies the record under the lock, then adds the call text with the lock released. Keep this
  // order: the text is the signal a test waits for, and a record stored after it could be read too
  // early.
  template <class Record>
  void Keep(Record* field, const Record& value, const std::string& call) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      *field = value;
    }
    Add(call);
  }
  // The numbers that fit in the text go there and are matched by WaitFor; the parameter record is
  // kept whole for a field by field check.
  void OnSetVideoParam(uint32_t s, uint32_t d, uint8_t qos, const ::VideoParam& p) override {
    Keep(&video, p, "OnSetVideoParam(" + D(s) + "," + D(d) + "," + D(qos) + ")");
  }
  // The device number is signed, so it bypasses D and a value such as -1 would keep its sign in
  // the text.
  void OnSetVVDev(uint32_t s, uint32_t d, int32_t device) override {
    Add("OnSetVVDev(" + D(s) + "," + D(d) + "," + std::to_string(device) + ")");
  }
  void OnCameraParamReq(uint32_t s, uint32_t d) override { Add("OnCameraParamReq(" + D(s) + "," + D(d) + ")"); }
  void OnCameraParamRep(uint32_t s, uint32_t d, const std::vector<RemoteCameraParam>& p) override {
    Keep(&cameras, p, "OnCameraParamRep(" + D(s) + "," + D(d) + ")");
  }
  void OnSetCameraParam(uint32_t s, uint32_t d, const RemoteCameraParam& p) override {
    // Record is deduced from the first argument, the braced list taking no part in it, so {p}
    // becomes a vector holding one camera.
    Keep(&cameras, {p}, "OnSetCameraParam(" + D(s) + "," + D(d) + ")");
  }
  void OnAudioParamReq(uint32_t s, uint32_t d) override { Add("OnAudioParamReq(" + D(s) + "," + D(d) + ")"); }
  void OnAudioParamRep(uint32_t s, uint32_t d, const ::RemoteAudioParam& p) override {
    Keep(&audio, p, "OnAudioParamRep(" + D(s) + "," + D(d) + ")");
  }
  // Shares the audio field with OnAudioParamRep. The check for this message looks at the nested
  // param alone, not at the device lists.
  void OnSetAudioParam(uint32_t s, uint32_t d, const ::RemoteAudioParam& p) override {
    Keep(&audio, p, "OnSetAudioParam(" + D(s) + "," + D(d) + ")");
  }
  void OnVideoParamReq(uint32_t s, uint32_t d, uint32_t flags) override {
    Add("OnVideoParamReq(" + D(s) + "," + D(d) + "," + D(flags) + ")");
  }
  void OnVideoParamRep(uint32_t s, uint32_t d, const RemoteVideoCapability& c) override {
    Keep(&capability, c, "OnVideoParamRep(" + D(s) + "," + D(d) + ")");
  }
  // The duration is in the text and the GUID in rollCall, so a test has to check both to know the
  // message arrived whole.
  void OnStartQuickRollCall(uint32_t s, const GUID& g, int32_t duration) override {
    Keep(&rollCall, g, "OnStartQuickRollCall(" + D(s) + "," + std::to_string(duration) + ")");
  }
  void OnStopQuickRollCall(uint32_t s, const GUID& g) override { Keep(&rollCall, g, "OnStopQuickRollCall(" + D(s) + ")"); }
  void OnAckQuickRollCall(uint32_t s, uint32_t d, const GUID& g) override {
    Keep(&rollCall, g, "OnAckQuickRollCall(" + D(s) + "," + D(d) + ")");
  }
  void OnVideoPollPreNotify(uint32_t s, uint32_t user, uint8_t media, int32_t remain) override {
    Add("OnVideoPollPreNotify(" + D(s) + "," + D(user) + "," + D(media) + "," + std::to_string(remain) + ")");
  }
  void OnStartVote(uint32_t s, const CVoteInfo& v) override { Keep(&vote, v, "OnStartVote(" + D(s) + ")"); }
  void OnStopVote(uint32_t s, uint32_t id) override { Add("OnStopVote(" + D(s) + "," + D(id) + ")"); }
  void OnCloseVote(uint32_t s, uint32_t id) override { Add("OnCloseVote(" + D(s) + "," + D(id) + ")"); }
  void OnBrdVoteResult(uint32_t s, const CVoteInfo& v) override { Keep(&vote, v, "OnBrdVoteResult(" + D(s) + ")"); }
  // The vote id is printed unsigned: 0x9ABC0012 reads as 2596012050, where a signed reading would
  // give a negative number and the wait would fail.
  void OnVoteResult(uint32_t s, uint32_t id, uint8_t giveUp, const std::vector<VoteAnswer>& a) override {
    Keep(&answers, a, "OnVoteResult(" + D(s) + "," + D(id) + "," + D(giveUp) + ")");
  }
};

// The fields both codecs' records carry, compared (Windows record first).
void ExpectSame(const meetingcore::AudioParam& w, const ::AudioParam& m) {
  // The device fields are named Id on one side and Index on the other; they are the same value on
  // the wire. EXPECT lets the remaining fields be compared after a mismatch, so one run reports
  // them all.
  EXPECT_EQ(w.nCapDevId, m.nCapDevIndex);
  EXPECT_EQ(w.nPlayDevId, m.nPlayDevIndex);
  EXPECT_EQ(w.nCapInput, m.nCapInput);
  EXPECT_EQ(w.nCapVolume, m.nCapVolume);
  EXPECT_EQ(w.nPlayVolume, m.nPlayVolume);
  EXPECT_EQ(w.nCapVolumeAutoAdjust, m.bCapVolumeAutoAdjust);
  EXPECT_EQ(w.nEncoderID, m.nEncoderID);
  EXPECT_EQ(w.nAEC, m.nAEC);
  EXPECT_EQ(w.nANS, m.nANS);
  EXPECT_EQ(w.nFEC, m.nFEC);
  EXPECT_EQ(w.nAGC, m.nAGC);
  EXPECT_EQ(w.nVAD, m.nVAD);
  EXPECT_EQ(w.nAutoAdjust, m.bAutoAdjust);
  // Holds more than on and off despite the prefix: the tests send 2 one way and 3 the other, and
  // the number has to arrive unchanged instead of being reduced to 1.
  EXPECT_EQ(w.nAudioEngine, m.bAudioEngine);
}

void ExpectSame(const meetingcore::VideoParam& w, const ::VideoParam& m) {
  EXPECT_EQ(w.nEncoderID, m.nEncoderID);
  EXPECT_EQ(w.nEncoderMode, m.nEncoderMode);
  EXPECT_EQ(w.nFrameRate, m.nFrameRate);
  EXPECT_EQ(w.nVBRQuality, m.nVBRQuality);
  EXPECT_EQ(w.nBitrate, m.nBitrate);
  EXPECT_EQ(w.nKeyFrameInterval, m.nKeyFrameInterval);
  EXPECT_EQ(w.nCapDevId, m.nCapDevIndex);
  EXPECT_EQ(w.nWidth, m.nWidth);
  // Several pairs below are spelled differently in the two records (nHeight and nHeigth, nHSlip
  // and bHFlip), so they have to be matched by role, not by searching for the name.
  EXPECT_EQ(w.nHeight, m.nHeigth);
  EXPECT_EQ(w.nVideoInput, m.nVideoInput);
  EXPECT_EQ(w.nVideoStandard, m.nVideoStandand);
  // The six fields from here to the default camera carry six different values in each test record,
  // so a codec that swaps two of them is caught.
  EXPECT_EQ(w.nDenoise, m.bDenoise);
  EXPECT_EQ(w.nVSlip, m.bVSlip);
  EXPECT_EQ(w.nHSlip, m.bHFlip);
  EXPECT_EQ(w.nShowSysTime, m.bShowSysTime);
  EXPECT_EQ(w.nShowUserName, m.bShowUserName);
  EXPECT_EQ(w.nDefCamera, m.bDefCamera);
  EXPECT_EQ(w.nVideoModal, m.videoModal);
}

// The media id and name sit directly in both records, while the macOS one nests the five control
// settings in param.
void ExpectSame(const meetingcore::RemotePTZCameraParam& w, const RemoteCameraParam& m) {
  EXPECT_EQ(w.dwMediaID, m.dwMediaID);
  EXPECT_EQ(w.strName, m.strName);
  EXPECT_EQ(w.nDevIndex, m.param.nDevIndex);
  EXPECT_EQ(w.nType, m.param.nCameraType);
  EXPECT_EQ(w.nPort, m.param.nControlPort);
  EXPECT_EQ(w.nBaudRate, m.param.nBaudRate);
  EXPECT_EQ(w.nAddrCode, m.param.nAddrCode);
}

void ExpectSame(const meetingcore::RemoteAudioParam& w, const ::RemoteAudioParam& m) {
  // Copied into vectors so that the two container types can be compared with ==, which checks the
  // number of names, their order and their text together.
  EXPECT_EQ(std::vector<std::wstring>(w.lsPlayDevice.begin(), w.lsPlayDevice.end()), m.lsPlayDevice);
  EXPECT_EQ(std::vector<std::wstring>(w.lsCapDevice.begin(), w.lsCapDevice.end()), m.lsCapDevice);
  ExpectSame(w.param, m.param);
}

void ExpectSame(const meetingcore::RemoteVideoParam& w, const RemoteVideoCapability& m) {
  EXPECT_EQ(w.nMaxVideoWidth, m.nMaxVideoWidth);
  EXPECT_EQ(w.nMaxVideoHeight, m.nMaxVideoHeight);
  EXPECT_EQ(w.nMaxQuality, m.nMaxQulity);
  EXPECT_EQ(w.nMaxBitRate, m.nMaxBitRate);
  EXPECT_EQ(w.nMaxFrameRate, m.nMaxFrameRate);
  EXPECT_EQ(w.nIndexCur, m.nIndexCur);
  EXPECT_EQ(w.nEnableQos, m.bEnableQos);
  EXPECT_EQ(w.nEnableSVC, m.bEnableSVC);
  // The loop steps the Windows iterator along the macOS list, so unequal sizes could run it past
  // the end. ASSERT leaves this helper at once, but its caller carries on with the failure
  // recorded.
  ASSERT_EQ(w.lsDevice.size(), m.lsCapDevice.size());
  auto device = w.lsDevice.begin();
  for (const RemoteCaptureDevice& other : m.lsCapDevice) {
    EXPECT_EQ(device->strCapDevice, other.strCapDevice);
    EXPECT_EQ(std::vector<std::wstring>(device->lsInput.begin(), device->lsInput.end()), other.lsVideoInput);
    // Picks the VideoParam overload, so each device's nested parameters get the full field
    // comparison.
    ExpectSame(device->param, other.param);
    ++device;
  }
}

// Texts are wide on Windows and UTF-8 in the macOS record.
std::string Utf8(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }

// One record type serves two messages. With counts (the broadcast result, 6742) the user totals
// and option counts are compared and the remember flag is left out; without it (the start, 6739)
// it is the other way round.
void ExpectSame(const meetingcore::VoteInfo& w, const CVoteInfo& m, bool counts) {
  EXPECT_EQ(w.dwID, m.dwVoteID);
  EXPECT_EQ(w.dwCreator, m.dwCreator);
  EXPECT_EQ(Utf8(w.strName), m.strName);
  EXPECT_EQ(Utf8(w.strDescription), m.strDesc);
  EXPECT_EQ(w.dwDuration, m.dwDuration);
  if (counts) {
    EXPECT_EQ(w.dwUserCount, m.dwUserCount);
    EXPECT_EQ(w.dwVotedCount, m.dwVotedCount);
    EXPECT_EQ(w.dwGiveUpCount, m.dwGiveupCount);
  } else {
    EXPECT_EQ(w.dwRemem, m.bRemember);
  }
  // Sizes are asserted before indexing, here for the items and below for the options. A mismatch
  // returns from the helper, so items after it are not compared.
  ASSERT_EQ(w.vecItem.size(), m.lsItem.size());
  for (size_t i = 0; i < w.vecItem.size(); ++i) {
    EXPECT_EQ(w.vecItem[i].dwType, m.lsItem[i].dwType);
    EXPECT_EQ(Utf8(w.vecItem[i].strContent), m.lsItem[i].strContent);
    ASSERT_EQ(w.vecItem[i].vecOption.size(), m.lsItem[i].lsOption.size());
    for (size_t j = 0; j < w.vecItem[i].vecOption.size(); ++j) {
      EXPECT_EQ(Utf8(w.vecItem[i].vecOption[j].strText), m.lsItem[i].lsOption[j].strText);
      if (counts) {
        EXPECT_EQ(w.vecItem[i].vecOption[j].dwCount, m.lsItem[i].lsOption[j].dwCount);
      }
    }
  }
}

class UserMsgRoomInterop : public CoreAndOneWindowsSide<CoreRecorder> {
 protected:
  // Runs before each test on a fresh fixture, so both users are in the room before anything is
  // sent and no test sees another's log.
  void SetUp() override { EnterBoth(kRoomApp, kRoom, kCoreUser, kWindowsUser); }

  // The first 6700 with this sub-message id the Windows side read.
  std::shared_ptr<meetingcore::UserMsg> WindowsUserMsg(uint32_t subId) {
    // The outer message's data is a tuple: 0 is the sub-message id, 1 the sender, 2 the receiver
    // and 3 the inner message, which is null for ids the Windows reader has no inner reader for.
    // This lookup suits an id that occurs once in a test; for repeated sending use the variant
    // with a mark.
    return WindowsRead<meetingcore::UserMsg>(
        6700, [subId](const meetingcore::UserMsg& m) { return std::get<0>(m.data) == subId; });
  }

  // The first 6700 with this sub-message id the Windows side read after the first
  // `mark` callbacks; null when none came in time.
  std::shared_ptr<meetingcore::UserMsg> WindowsUserMsgAfter(size_t mark, uint32_t subId) {
    std::shared_ptr<meetingcore::UserMsg> found;
    // The log is searched again from the mark each time Pump tests the condition. Pump's own
    // result is not needed: if it gives up, found is still null, and callers have to check for
    // that.
    Pump([&] {
      found = UserMsgSeen(mark, subId);
      return found != nullptr;
    });
    return found;
  }
  std::shared_ptr<meetingcore::UserMsg> UserMsgSeen(size_t mark, uint32_t subId) {
    // Looks at what is already in the log and pumps nothing, so a null result means "not read so
    // far". Entries before the mark are skipped, as are other events, other commands and other
    // sub-messages. A mark equal to the log's size is valid and gives null until something new is
    // read.
    for (size_t i = mark; i < windowsLog.seen.size(); ++i)
      if (windowsLog.seen[i].event == SESSION_EVENT_DATA && windowsLog.seen[i].command == 6700)
        if (auto message = std::dynamic_pointer_cast<meetingcore::UserMsg>(windowsLog.seen[i].message);
            message && std::get<0>(message->data) == subId)
          return message;
    return nullptr;
  }

  // Short names for parts of side, which belongs to the base class. The base is constructed before
  // these members and destroyed after them, so the references stay valid for the fixture's life.
  meetingcore::ServerMsgProcessor& windows = side.processor;
  CallbackLog& windowsLog = side.log;
  uint16_t& windowsSession = side.session;
};

TEST_F(UserMsgRoomInterop, ChatBothWaysKeepsTextColourAndFont) {
  meetingcore::ChatMsgInfo sent;
  sent.dwSrcUserID = kWindowsUser;
  // Receiver 0 names no single user, yet the test expects the other side to get the message; the
  // reverse direction below does the same.
  sent.dwDstUserID = 0;
  sent.dwColor = 0x3366FF;
  // The last character lies outside the basic plane: it needs a surrogate pair in UTF-16 and the
  // four bytes F0 9F 98 80 in UTF-8. A conversion that treats each 16-bit unit separately would
  // break it while the Chinese text still passed.
  sent.strText = L"\u4f1a\u8bae\u5f00\u59cb\u4e86 \U0001F600";
  // On Windows a flag in the record says that the font counts; on the macOS side the same fact is
  // a non-null font pointer, which the recorder turns into hasFont.
  sent.dwHasFont = 1;
  sent.font.SetFaceName(L"\u5b8b\u4f53");
  // Negative on purpose in both directions, so a codec that drops the sign or reads the height as
  // unsigned fails.
  sent.font.lfHeight = -16;
  sent.font.lfWeight = 700;
  sent.font.lfUnderline = 1;
  sent.font.lfCharSet = 134;
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteChatMsg, sent));
  // The wait has to come before the record is read, because the callback runs on the pump thread.
  // On a timeout the calls that did arrive are printed.
  ASSERT_TRUE(core.WaitFor("OnChatMsg(8)")) << core.All();
  {
    // Held while the fields are compared, since the pump thread may write the same records under
    // this mutex.
    std::lock_guard<std::mutex> hold(core.mutex);
    EXPECT_EQ(core.chat.strText, "\xe4\xbc\x9a\xe8\xae\xae\xe5\xbc\x80\xe5\xa7\x8b\xe4\xba\x86 \xf0\x9f\x98\x80");
    EXPECT_EQ(core.chat.dwColor, 0x3366FFu);
    // Stops the test when no font came, as the checks below would otherwise compare default values
    // and hide the real cause.
    ASSERT_TRUE(core.hasFont);
    // The face name is a character array here, so the contents are compared as C strings, not the
    // addresses.
    EXPECT_STREQ(core.font.lfFaceName, "\xe5\xae\x8b\xe4\xbd\x93");
    EXPECT_EQ(core.font.lfHeight, -16);
    EXPECT_EQ(core.font.lfWeight, 700);
    EXPECT_EQ(core.font.lfUnderline, 1);
    EXPECT_EQ(core.font.lfCharSet, 134);
  }

  ::ChatMsgInfo chat;
  chat.dwSrcUserID = kCoreUser;
  chat.dwDstUserID = 0;
  chat.dwColor = 0xFF0000;
  chat.strText = "\xe4\xbd\xa0\xe5\xa5\xbd, \xe4\xb8\x96\xe7\x95\x8c";  // 你好, 世界
  ::ChatFontInfo font;
  // The two characters take six bytes in UTF-8, and strcpy adds the terminator.
  std::strcpy(font.lfFaceName, "\xe9\xbb\x91\xe4\xbd\x93");  // 黑体
  font.lfHeight = -20;
  font.lfWeight = 400;
  font.lfItalic = 1;
  font.lfCharSet = 134;
  // The font is a separate pointer on this side; there is no flag to set in the chat record,
  // unlike dwHasFont above.
  ASSERT_TRUE(writer.WriteChatMsg(chat, &font));
  // Filtering by sender picks the core's message even if the log holds other chat messages.
  auto read = WindowsRead<meetingcore::ChatMsg>(
      6612, [](const meetingcore::ChatMsg& m) { return m.data.dwSrcUserID == kCoreUser; });
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->data.strText, L"\u4f60\u597d, \u4e16\u754c");
  EXPECT_EQ(read->data.dwColor, 0xFF0000u);
  // Asserted first, so the font fields are compared when the Windows reader says there is a font.
  ASSERT_EQ(read->data.dwHasFont, 1u);
  EXPECT_EQ(read->data.font.FaceName(), L"\u9ed1\u4f53");
  EXPECT_EQ(read->data.font.lfHeight, -20);
  EXPECT_EQ(read->data.font.lfWeight, 400);
  EXPECT_EQ(read->data.font.lfItalic, 1);
  EXPECT_EQ(read->data.font.lfCharSet, 134);
}

TEST_F(UserMsgRoomInterop, FileOffersBothWays) {
  meetingcore::ServerParam server;
  // Application id, check code and link travel as one record on Windows but as three separate
  // arguments in the core's writer and callback.
  server.nAppID = 61;
  server.nCheckCode = 999;
  server.strLink = L"tcp:files.example:1089;";
  // The receivers are a list, here with one entry; the sender is an argument of its own.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteSendFile, std::list<uint32_t>{kCoreUser}, kFile,
                                      std::wstring(L"\u62a5\u544a.pdf"), uint32_t(4096), server));
  // Follows the recorder's order: sender 8, the GUID, the name in UTF-8, size 4096, check code
  // 999, application 61, then the link. A swap of two numbers changes the text and the wait fails.
  EXPECT_TRUE(core.WaitFor("OnSendFile(8,guid,\xe6\x8a\xa5\xe5\x91\x8a.pdf,4096,999,61,tcp:files.example:1089;)"))
      << core.All();

  // Takes receivers but no sender. The Windows side must still see the core user as the source,
  // which the filter below relies on. Name, size, codes and link differ from the first offer, so
  // neither can pass for the other.
  writer.WriteSendFile({kWindowsUser}, kFile, "\xe6\x8a\xa5\xe5\x91\x8a.txt", 512, 77, 62, "tcp:other.example:1090;");
  auto offer = WindowsRead<meetingcore::SendFileMsg>(
      6616, [](const meetingcore::SendFileMsg& m) { return std::get<0>(m.data) == kCoreUser; });
  ASSERT_NE(offer, nullptr);
  // Binds references into the message, which stays alive through offer until the test ends. The
  // source was already matched by the filter.
  const auto& [src, guid, name, size, link] = offer->data;
  EXPECT_EQ(std::memcmp(&guid, &kFile, sizeof guid), 0);
  EXPECT_EQ(name, L"\u62a5\u544a.txt");
  EXPECT_EQ(size, 512u);
  EXPECT_EQ(link.nCheckCode, 77);
  EXPECT_EQ(link.nAppID, 62);
  EXPECT_EQ(link.strLink, L"tcp:other.example:1090;");
}

TEST_F(UserMsgRoomInterop, UserToUserMessagesBothWays) {
  // Windows to the core: the room relays each to its one receiver.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteVNCControlState, kWindowsUser, kCoreUser, uint8_t(2)));
  EXPECT_TRUE(core.WaitFor("OnVNCControlState(8,7,2)")) << core.All();
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteControlCamera, kWindowsUser, kCoreUser, uint8_t(12), uint8_t(1)));
  EXPECT_TRUE(core.WaitFor("OnControlCamera(8,7,12,1)")) << core.All();
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteRecvFileState, kWindowsUser, kCoreUser, kFile, uint8_t(3)));
  EXPECT_TRUE(core.WaitFor("OnRecvFileState(8,7,guid,3)")) << core.All();
  // The sending call names a receiver, but the core's callback reports the sender alone, hence the
  // single number in the text.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteUserCmd6749, kWindowsUser, kCoreUser));
  EXPECT_TRUE(core.WaitFor("OnUserCmd6749(8)")) << core.All();

  // The core to Windows: sender and receiver as the room stamps them, the inner message intact.
  writer.WriteVNCControlState(kCoreUser, kWindowsUser, 1);
  auto vnc = WindowsUserMsg(6701);
  ASSERT_NE(vnc, nullptr);
  EXPECT_EQ(std::get<1>(vnc->data), kCoreUser);
  EXPECT_EQ(std::get<2>(vnc->data), kWindowsUser);
  // The inner message is held by a base pointer. The cast shows that the right inner reader was
  // chosen for the id, so a null here means another type, or none at all.
  auto state = std::dynamic_pointer_cast<meetingcore::VNCControlStateMsg>(std::get<3>(vnc->data));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->data, 1);

  writer.WriteControlCamera(kCoreUser, kWindowsUser, 5, 2);
  auto camera = WindowsUserMsg(6702);
  ASSERT_NE(camera, nullptr);
  auto move = std::dynamic_pointer_cast<meetingcore::ControlCameraMsg>(std::get<3>(camera->data));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(std::get<0>(move->data), 5u);
  EXPECT_EQ(std::get<1>(move->data), 2);

  writer.WriteRecvFileState(kCoreUser, kWindowsUser, kFile, 4);
  auto file = WindowsUserMsg(6706);
  ASSERT_NE(file, nullptr);
  auto recv = std::dynamic_pointer_cast<meetingcore::RecvFileStateMsg>(std::get<3>(file->data));
  ASSERT_NE(recv, nullptr);
  EXPECT_EQ(std::memcmp(&std::get<0>(recv->data), &kFile, sizeof kFile), 0);
  EXPECT_EQ(std::get<1>(recv->data), 4);

  // Takes a sender and no receiver, unlike 6749, so just the sender is checked below.
  writer.WriteUserCmd6748(kCoreUser);
  auto query = WindowsUserMsg(6748);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(std::get<1>(query->data), kCoreUser);
  EXPECT_EQ(std::get<3>(query->data), nullptr) << "no reader: id, sender and receiver only";
}

// The Windows reader's own message inside a 6700; a failure when it is not of that type.
template <class Message>
const Message* Inner(const meetingcore::UserMsg& outer) {
  // The result points into outer and is owned by it, so use it while outer is alive. A missing
  // inner message also gives null, since casting a null pointer yields null. EXPECT does not stop
  // the caller, which is why the checks test the pointer in an if.
  const auto* inner = dynamic_cast<const Message*>(std::get<3>(outer.data).get());
  EXPECT_NE(inner, nullptr) << "sub-message " << std::get<0>(outer.data) << " read as another message";
  return inner;
}

// Expected for 6721, 6722, 6739 and 6742, where the core's writer takes a list of receivers
// instead of one id.
constexpr uint32_t kListed = 0xFFFFFFFFu;  // the Windows receiver of a list-addressed 6700

// One sub-message of the macOS reader's table, each way it can travel.
struct SubMessageCase {
  // The rows below are filled by position, so the order of these members is part of the table:
  // moving or inserting one shifts the values of every row.
  int32_t id;
  // Windows to the core: the Windows writer's send, the core reader's call and the
  // check of the records it was handed (under the recorder's lock).
  std::function<bool()> fromWindows;
  // The exact text CoreRecorder produces for the call, compared by WaitFor. Left empty in rows
  // with no send from Windows.
  std::string coreCall;
  // Null when the call text already covers all values, as for plain numbers.
  std::function<void(CoreRecorder&)> checkCore;
  // The core to Windows: the core writer's send, the receiver the Windows reader
  // names and the check of its message; without a check the reader posts nothing.
  std::function<void()> fromMac;
  // Three values occur in the table: the Windows user for direct messages, kListed for
  // list-addressed ones and 0 for those whose writer names no receiver.
  uint32_t windowsDst = kWindowsUser;
  // Receives the outer message, so it can also assert that there is no inner one.
  std::function<void(const meetingcore::UserMsg&)> checkWindows;
  // Why neither codec pair carries it.
  const char* notShared = nullptr;
};

TEST_F(UserMsgRoomInterop, EverySubMessageOfTheMacReaderArrivesIntactBothWays) {
  // What the Windows side sends: every field its own value, none a reader's default.
  meetingcore::AudioParam wAudio;
  wAudio.nCapDevId = 2;
  wAudio.nPlayDevId = 3;
  wAudio.nCapInput = 4101;
  wAudio.nCapVolume = 71;
  wAudio.nPlayVolume = 62;
  wAudio.nCapVolumeAutoAdjust = 1;
  wAudio.nEncoderID = 9;
  wAudio.nAEC = 2;
  wAudio.nANS = 3;
  wAudio.nFEC = 4;
  wAudio.nAGC = 5;
  wAudio.nVAD = 6;
  wAudio.nAutoAdjust = 0;
  wAudio.nAudioEngine = 2;
  meetingcore::VideoParam wVideo;
  wVideo.nEncoderID = 7;
  wVideo.nEncoderMode = 1;
  wVideo.nFrameRate = 25;
  wVideo.nVBRQuality = 60;
  wVideo.nBitrate = 1500;
  wVideo.nKeyFrameInterval = 50;
  wVideo.nCapDevId = 1;
  wVideo.nWidth = 1280;
  wVideo.nHeight = 720;
  wVideo.nVideoInput = 2;
  wVideo.nVideoStandard = 3;
  // From here to nDefCamera the values run from 2 to 7, one per field, so two fields swapped in a
  // codec cannot cancel out.
  wVideo.nDenoise = 2;
  wVideo.nVSlip = 3;
  wVideo.nHSlip = 4;
  wVideo.nShowSysTime = 5;
  wVideo.nShowUserName = 6;
  wVideo.nDefCamera = 7;
  wVideo.nVideoModal = 1;
  meetingcore::RemotePTZCameraParam wCamera;
  wCamera.dwMediaID = 2;
  // Mixes Chinese and Latin letters, so both one-byte and multi-byte characters pass through the
  // conversion.
  wCamera.strName = L"\u524d\u7f6e Cam";
  wCamera.nDevIndex = 1;
  wCamera.nType = 3;
  wCamera.nPort = 4;
  wCamera.nBaudRate = 19200;
  wCamera.nAddrCode = 6;
  // Differs from the first camera in media id and name alone, which is enough to show whether the
  // reply keeps the order of the list.
  meetingcore::RemotePTZCameraParam wCamera2 = wCamera;
  wCamera2.dwMediaID = 4;
  wCamera2.strName = L"Rear";
  // The audio parameters come first in the Windows record and last in the macOS one further down.
  // The two lists have different lengths, so exchanged play and capture devices show up.
  meetingcore::RemoteAudioParam wRemoteAudio{wAudio, {L"Speakers", L"\u8033\u673a"}, {L"\u9ea6\u514b\u98ce"}};
  meetingcore::RemoteVideoParam wRemoteVideo;
  wRemoteVideo.nMaxVideoWidth = 1920;
  wRemoteVideo.nMaxVideoHeight = 1080;
  wRemoteVideo.nMaxQuality = 90;
  wRemoteVideo.nMaxBitRate = 4000;
  wRemoteVideo.nMaxFrameRate = 30;
  wRemoteVideo.nIndexCur = 1;
  wRemoteVideo.nEnableQos = 1;
  wRemoteVideo.nEnableSVC = 1;
  wRemoteVideo.lsDevice.push_back({wVideo, L"Cam \u4e00", {L"In 1", L"In 2"}});
  // A device with no inputs: the empty list has to arrive as empty, and the device still has to be
  // counted.
  wRemoteVideo.lsDevice.push_back({wVideo, L"Cam 2", {}});
  meetingcore::VoteInfo wVote;
  wVote.dwID = 0x9ABC0012;  // vote ids take random high bits: past the signed range
  wVote.dwCreator = kWindowsUser;
  wVote.strName = L"\u5348\u9910";
  // The ampersand here, like the < in the core's description, has a special meaning in XML; both
  // have to come back as plain text.
  wVote.strDescription = L"Where & when";
  wVote.dwDuration = 45;
  wVote.dwRemem = 1;
  // These totals are compared for the broadcast result but not for the start of the vote, although
  // both send this same record.
  wVote.dwUserCount = 8;
  wVote.dwVotedCount = 6;
  wVote.dwGiveUpCount = 2;
  // Two items with two options and one option, so a reader that loses the boundary between items
  // ends up with wrong sizes.
  wVote.vecItem = {{1, L"Where", {{L"Here", 4}, {L"There", 2}}}, {2, L"\u4f55\u65f6", {{L"Noon", 5}}}};
  // Item 1 with options 0 and 2, item 2 with option 1. Option 0 is included because a zero is
  // easily mistaken for "no answer".
  const std::list<meetingcore::VoteItemResult> wAnswers = {{1, {0, 2}}, {2, {1}}};

  // What the core sends: other values again.
  ::AudioParam mAudio;
  mAudio.nCapDevIndex = 4;
  mAudio.nPlayDevIndex = 5;
  mAudio.nCapInput = 4103;
  mAudio.nCapVolume = 33;
  mAudio.nPlayVolume = 44;
  mAudio.bCapVolumeAutoAdjust = 1;
  mAudio.nEncoderID = 11;
  mAudio.nAEC = 3;
  mAudio.nANS = 4;
  mAudio.nFEC = 5;
  mAudio.nAGC = 6;
  mAudio.nVAD = 7;
  mAudio.bAutoAdjust = 0;
  mAudio.bAudioEngine = 3;
  ::VideoParam mVideo;
  mVideo.nEncoderID = 8;
  mVideo.nEncoderMode = 3;
  mVideo.nFrameRate = 12;
  mVideo.nVBRQuality = 55;
  mVideo.nBitrate = 900;
  mVideo.nKeyFrameInterval = 75;
  mVideo.nCapDevIndex = 2;
  mVideo.nWidth = 960;
  mVideo.nHeigth = 540;
  mVideo.nVideoInput = 1;
  mVideo.nVideoStandand = 2;
  // These six run from 8 to 13, apart from the 2 to 7 of the Windows record, so values left over
  // from the other direction cannot match.
  mVideo.bDenoise = 8;
  mVideo.bVSlip = 9;
  mVideo.bHFlip = 10;
  mVideo.bShowSysTime = 11;
  mVideo.bShowUserName = 12;
  mVideo.bDefCamera = 13;
  mVideo.videoModal = 2;
  RemoteCameraParam mCamera;
  mCamera.dwMediaID = 3;
  mCamera.strName = L"\u540e\u7f6e";
  // All five numbers differ, so two settings exchanged on the way cannot go unnoticed.
  mCamera.param = {2, 5, 7, 38400, 9};
  ::RemoteAudioParam mRemoteAudio{{L"\u626c\u58f0\u5668"}, {L"Mic A", L"Mic B"}, mAudio};
  RemoteVideoCapability mCapability;
  mCapability.nMaxVideoWidth = 1280;
  mCapability.nMaxVideoHeight = 720;
  mCapability.nMaxQulity = 80;
  mCapability.nMaxBitRate = 2000;
  mCapability.nMaxFrameRate = 25;
  mCapability.nIndexCur = 2;
  mCapability.bEnableQos = 1;
  mCapability.bEnableSVC = 1;
  mCapability.lsCapDevice.push_back({L"\u6444\u50cf\u5934", {L"Composite"}, mVideo});
  CVoteInfo mVote;
  // Above the signed 32-bit range like the Windows vote id, so the core's writer and the Windows
  // reader are tested for it as well.
  mVote.dwVoteID = 0xC0DE0015;
  mVote.dwCreator = kCoreUser;
  mVote.strName = "\xe6\x99\x9a\xe9\xa4\x90";  // 晚餐
  mVote.strDesc = "a < b";
  mVote.dwDuration = 60;
  mVote.bRemember = 1;
  mVote.dwUserCount = 9;
  mVote.dwVotedCount = 7;
  mVote.dwGiveupCount = 1;
  // The last member of the item is left empty and takes no part in ExpectSame, which looks at
  // type, content and options.
  mVote.lsItem = {{3, "Which", {{"One", 3}, {"Two", 4}}, {}}};
  // Answer lists of different lengths, one option and three, so options cannot slide from one item
  // to the next unseen.
  const std::vector<VoteAnswer> mAnswers = {{3, {1}}, {4, {0, 1, 2}}};

  // The lambdas capture the records above by reference and run later in this same function, while
  // those are still alive. The order of the rows is free, since the loop looks them up by id.
  const SubMessageCase cases[] = {
      {6701, [&] { return windows.SendProtocolMsg(&Proto::WriteVNCControlState, kWindowsUser, kCoreUser, uint8_t(2)); },
       "OnVNCControlState(8,7,2)", nullptr, [&] { writer.WriteVNCControlState(kCoreUser, kWindowsUser, 1); },
       kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::VNCControlStateMsg>(m)) { EXPECT_EQ(in->data, 1); }
       }},
      {6702,
       [&] {
         return windows.SendProtocolMsg(&Proto::WriteControlCamera, kWindowsUser, kCoreUser, uint8_t(12), uint8_t(1));
       },
       "OnControlCamera(8,7,12,1)", nullptr, [&] { writer.WriteControlCamera(kCoreUser, kWindowsUser, 5, 2); },
       kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::ControlCameraMsg>(m)) {
           EXPECT_EQ(std::get<0>(in->data), 5u);
           EXPECT_EQ(std::get<1>(in->data), 2);
         }
       }},
      {6705,
       [&] { return windows.SendProtocolMsg(&Proto::WriteSetVideoParam, kWindowsUser, kCoreUser, wVideo, true); },
       "OnSetVideoParam(8,7,1)", [&](CoreRecorder& c) { ExpectSame(wVideo, c.video); },
       [&] { writer.WriteSetVideoParam(kCoreUser, kWindowsUser, mVideo, 0); }, kWindowsUser,
       [&](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::SetVideoParamMsg>(m)) {
           // The core sends 0 where the Windows side sent true, so both values of the flag are
           // covered, one per direction.
           EXPECT_EQ(in->data.nEnableQos, 0);
           ExpectSame(in->data.param, mVideo);
         }
       }},
      {6706, [&] { return windows.SendProtocolMsg(&Proto::WriteRecvFileState, kWindowsUser, kCoreUser, kFile, uint8_t(3)); },
       "OnRecvFileState(8,7,guid,3)", nullptr, [&] { writer.WriteRecvFileState(kCoreUser, kWindowsUser, kFile, 4); },
       kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::RecvFileStateMsg>(m)) {
           EXPECT_TRUE(std::get<0>(in->data) == kFile);
           EXPECT_EQ(std::get<1>(in->data), 4);
         }
       }},
      {6707, [&] { return windows.SendProtocolMsg(&Proto::WriteSetVVDev, kWindowsUser, kCoreUser, int32_t(4)); },
       "OnSetVVDev(8,7,4)", nullptr, [&] { writer.WriteSetVVDev(kCoreUser, kWindowsUser, -1); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         // Sent as -1, against 4 the other way: the sign has to survive, so a reader that takes
         // the device as unsigned fails here.
         if (auto* in = Inner<meetingcore::SetVVDevMsg>(m)) { EXPECT_EQ(in->data, -1); }
       }},
      {6708, [&] { return windows.SendProtocolMsg(&Proto::WriteCameraParamReq, kWindowsUser, kCoreUser); },
       "OnCameraParamReq(8,7)", nullptr, [&] { writer.WriteCameraParamReq(kCoreUser, kWindowsUser); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) { EXPECT_EQ(std::get<3>(m.data), nullptr) << "no reader: the outer only"; }},
      {6709,
       [&] {
         return windows.SendProtocolMsg(&Proto::WriteCameraParamRep, kWindowsUser, kCoreUser,
                                        std::list<meetingcore::RemotePTZCameraParam>{wCamera, wCamera2});
       },
       "OnCameraParamRep(8,7)",
       [&](CoreRecorder& c) {
         // ASSERT returns from this lambda alone. That still protects the indexing below, while
         // the outer loop goes on with the failure recorded.
         ASSERT_EQ(c.cameras.size(), 2u);
         ExpectSame(wCamera, c.cameras[0]);
         ExpectSame(wCamera2, c.cameras[1]);
       },
       [&] { writer.WriteCameraParamRep(kCoreUser, kWindowsUser, {mCamera, mCamera}); }, kWindowsUser,
       [&](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::CameraParamRepMsg>(m)) {
           ASSERT_EQ(in->data.size(), 2u);
           // Both entries were sent from the same record, so both are compared with it.
           for (const auto& camera : in->data) ExpectSame(camera, mCamera);
         }
       }},
      {6710, [&] { return windows.SendProtocolMsg(&Proto::WriteSetCameraParam, kWindowsUser, kCoreUser, wCamera); },
       "OnSetCameraParam(8,7)",
       [&](CoreRecorder& c) {
         // The recorder keeps a single setting as a list of one. A size of 2 would mean the list
         // from an earlier reply was still there.
         ASSERT_EQ(c.cameras.size(), 1u);
         ExpectSame(wCamera, c.cameras[0]);
       },
       [&] { writer.WriteSetCameraParam(kCoreUser, kWindowsUser, mCamera); }, kWindowsUser,
       [&](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::SetCameraParamMsg>(m)) { ExpectSame(in->data, mCamera); }
       }},
      {6718, [&] { return windows.SendProtocolMsg(&Proto::WriteAudioParamReq, kWindowsUser, kCoreUser); },
       "OnAudioParamReq(8,7)", nullptr, [&] { writer.WriteAudioParamReq(kCoreUser, kWindowsUser); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) { EXPECT_EQ(std::get<3>(m.data), nullptr) << "no reader: the outer only"; }},
      {6719,
       [&] { return windows.SendProtocolMsg(&Proto::WriteAudioParamRep, kWindowsUser, kCoreUser, wRemoteAudio); },
       "OnAudioParamRep(8,7)", [&](CoreRecorder& c) { ExpectSame(wRemoteAudio, c.audio); },
       [&] { writer.WriteAudioParamRep(kCoreUser, kWindowsUser, mRemoteAudio); }, kWindowsUser,
       [&](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::AudioParamRepMsg>(m)) { ExpectSame(in->data, mRemoteAudio); }
       }},
      {6720,
       [&] { return windows.SendProtocolMsg(&Proto::WriteVideoParamRep, kWindowsUser, kCoreUser, wRemoteVideo); },
       "OnVideoParamRep(8,7)", [&](CoreRecorder& c) { ExpectSame(wRemoteVideo, c.capability); },
       [&] { writer.WriteVideoParamRep(kCoreUser, kWindowsUser, mCapability); }, kWindowsUser,
       [&](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::VideoParamRepMsg>(m)) { ExpectSame(in->data, mCapability); }
       }},
      {6721,
       [&] {
         // A list with one receiver; the duration of 30 is matched in the call text and the GUID
         // in checkCore.
         return windows.SendProtocolMsg(&Proto::WriteStartQuickRollCall, kWindowsUser, std::list<uint32_t>{kCoreUser},
                                        kFile, uint32_t(30));
       },
       "OnStartQuickRollCall(8,30)", [](CoreRecorder& c) { EXPECT_TRUE(c.rollCall == kFile); },
       [&] { writer.WriteStartQuickRollCall(kCoreUser, {kWindowsUser}, kFile, 45); }, kListed,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::StartQuickRollCallMsg>(m)) {
           EXPECT_TRUE(std::get<0>(in->data) == kFile);
           EXPECT_EQ(std::get<1>(in->data), 45u);
         }
       }},
      {6722,
       [&] {
         return windows.SendProtocolMsg(&Proto::WriteStopQuickRollCall, kWindowsUser, std::list<uint32_t>{kCoreUser},
                                        kFile);
       },
       "OnStopQuickRollCall(8)", [](CoreRecorder& c) { EXPECT_TRUE(c.rollCall == kFile); },
       [&] { writer.WriteStopQuickRollCall(kCoreUser, {kWindowsUser}, kFile); }, kListed,
       [](const meetingcore::UserMsg& m) {
         // Stop and acknowledgement share this inner type, so the type alone does not tell them
         // apart; the sub-message id used for the lookup does.
         if (auto* in = Inner<meetingcore::RollCallGuidMsg>(m)) { EXPECT_TRUE(in->data == kFile); }
       }},
      {6723, [&] { return windows.SendProtocolMsg(&Proto::WriteAckQuickRollCall, kWindowsUser, kCoreUser, kFile); },
       "OnAckQuickRollCall(8,7)", [](CoreRecorder& c) { EXPECT_TRUE(c.rollCall == kFile); },
       [&] { writer.WriteAckQuickRollCall(kCoreUser, kWindowsUser, kFile); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::RollCallGuidMsg>(m)) { EXPECT_TRUE(in->data == kFile); }
       }},
      {6735, [&] { return windows.SendProtocolMsg(&Proto::WriteSetAudioParam, kWindowsUser, kCoreUser, wAudio); },
       "OnSetAudioParam(8,7)", [&](CoreRecorder& c) { ExpectSame(wAudio, c.audio.param); },
       [&] { writer.WriteSetAudioParam(kCoreUser, kWindowsUser, mAudio); }, kWindowsUser,
       [&](const meetingcore::UserMsg& m) {
         // Here the parameters are the whole message, while on the core side they arrive inside a
         // RemoteAudioParam, whose param is compared.
         if (auto* in = Inner<meetingcore::SetAudioParamMsg>(m)) { ExpectSame(in->data, mAudio); }
       }},
      {6737, [&] { return windows.SendProtocolMsg(&Proto::WriteVideoParamReq, kWindowsUser, kCoreUser); },
       "OnVideoParamReq(8,7,4)", nullptr, [&] { writer.WriteVideoParamReq(kCoreUser, kWindowsUser); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         // The core's writer takes no argument for this, yet the flag has to arrive as true. In
         // the other direction the core's callback is expected to report 4.
         if (auto* in = Inner<meetingcore::VideoParamReqMsg>(m)) { EXPECT_TRUE(in->data) << "SVC supported"; }
       }},
      // The Windows core writes no polling pre-notice, and its reader drops one.
      {6738, nullptr, "", nullptr, [&] { writer.WriteVideoPollPreNotify(kCoreUser, kWindowsUser, 1, 5); }, 0, nullptr},
      {6739,
       [&] {
         return windows.SendProtocolMsg(&Proto::WriteStartVote, kWindowsUser, std::list<uint32_t>{kCoreUser}, wVote);
       },
       "OnStartVote(8)", [&](CoreRecorder& c) { ExpectSame(wVote, c.vote, false); },
       [&] { writer.WriteStartVote(kCoreUser, {kWindowsUser}, mVote); }, kListed,
       [&](const meetingcore::UserMsg& m) {
         // False: the start of a vote is compared with its remember flag and without totals.
         if (auto* in = Inner<meetingcore::VoteMsg>(m)) { ExpectSame(in->data, mVote, false); }
       }},
      {6740, [&] { return windows.SendProtocolMsg(&Proto::WriteStopVote, kWindowsUser, uint32_t(0x9ABC0012)); },
       "OnStopVote(8,2596012050)", nullptr, [&] { writer.WriteStopVote(kCoreUser, 0xC0DE0015); }, 0,
       [](const meetingcore::UserMsg& m) {
         // The writer names no receiver, so the row expects 0 there. The id has its top bit set
         // and is compared as unsigned.
         if (auto* in = Inner<meetingcore::VoteIdMsg>(m)) { EXPECT_EQ(in->data, 0xC0DE0015u); }
       }},
      {6741, [&] { return windows.SendProtocolMsg(&Proto::WriteCloseVote, kWindowsUser, uint32_t(13)); },
       "OnCloseVote(8,13)", nullptr, [&] { writer.WriteCloseVote(kCoreUser, 22); }, 0,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::VoteIdMsg>(m)) { EXPECT_EQ(in->data, 22u); }
       }},
      {6742,
       [&] {
         return windows.SendProtocolMsg(&Proto::WriteBrdVoteResult, kWindowsUser, std::list<uint32_t>{kCoreUser},
                                        wVote);
       },
       "OnBrdVoteResult(8)", [&](CoreRecorder& c) { ExpectSame(wVote, c.vote, true); },
       [&] { writer.WriteBrdVoteResult(kCoreUser, {kWindowsUser}, mVote); }, kListed,
       [&](const meetingcore::UserMsg& m) {
         // True: the result is compared with its totals and option counts, and the remember flag
         // is left out.
         if (auto* in = Inner<meetingcore::VoteMsg>(m)) { ExpectSame(in->data, mVote, true); }
       }},
      {6743,
       [&] {
         // The 0 is the give-up flag and reappears as the last number of
         // "OnVoteResult(8,2596012050,0)".
         return windows.SendProtocolMsg(&Proto::WriteVoteResult, kWindowsUser, kCoreUser, uint32_t(0x9ABC0012), uint8_t(0),
                                        wAnswers);
       },
       "OnVoteResult(8,2596012050,0)",
       [](CoreRecorder& c) { EXPECT_EQ(c.answers, (std::vector<VoteAnswer>{{1, {0, 2}}, {2, {1}}})); },
       [&] { writer.WriteVoteResult(kCoreUser, kWindowsUser, 0xC0DE0015, 0, mAnswers); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) {
         if (auto* in = Inner<meetingcore::VoteResultMsg>(m)) {
           const auto& [voteId, giveUp, results] = in->data;
           EXPECT_EQ(voteId, 0xC0DE0015u);
           EXPECT_EQ(giveUp, 0);
           // Needed before front and back are used, since both are undefined on an empty list.
           ASSERT_EQ(results.size(), 2u);
           EXPECT_EQ(results.front().dwItem, 3u);
           EXPECT_EQ(results.front().lsOption, (std::list<uint32_t>{1}));
           EXPECT_EQ(results.back().dwItem, 4u);
           EXPECT_EQ(results.back().lsOption, (std::list<uint32_t>{0, 1, 2}));
         }
       }},
      {6748, [&] { return windows.SendProtocolMsg(&Proto::WriteUserCmd6748, kWindowsUser); }, "OnUserCmd6748(8)",
       nullptr, [&] { writer.WriteUserCmd6748(kCoreUser); }, 0,
       [](const meetingcore::UserMsg& m) { EXPECT_EQ(std::get<3>(m.data), nullptr) << "no reader: the outer only"; }},
      {6749, [&] { return windows.SendProtocolMsg(&Proto::WriteUserCmd6749, kWindowsUser, kCoreUser); },
       "OnUserCmd6749(8)", nullptr, [&] { writer.WriteUserCmd6749(kCoreUser, kWindowsUser); }, kWindowsUser,
       [](const meetingcore::UserMsg& m) { EXPECT_EQ(std::get<3>(m.data), nullptr) << "no reader: the outer only"; }},
      {6752, nullptr, "", nullptr, nullptr, 0, nullptr, "a layout request: no Windows writer, no macOS writer"},
      {6754, nullptr, "", nullptr, nullptr, 0, nullptr, "a layout: no Windows writer, no macOS writer"},
      {6755, nullptr, "", nullptr, nullptr, 0, nullptr, "a polling notice: no Windows writer, no macOS writer"},
      {6757, nullptr, "", nullptr, nullptr, 0, nullptr, "a polling list: no Windows writer, no macOS writer"},
  };

  // Taken from the reader itself, so an id added to its table without a row here makes the test
  // fail instead of going untested.
  const std::vector<int32_t> ids = ConfMsgParser::UserMsgIds();
  // With an empty table the loop below would run zero times and the test would pass without
  // checking a thing.
  ASSERT_FALSE(ids.empty());
  // The reverse direction: a row whose id the reader does not know is reported. With the lookup in
  // the loop, this keeps rows and table in step.
  for (const SubMessageCase& c : cases)
    EXPECT_NE(std::find(ids.begin(), ids.end(), c.id), ids.end()) << c.id << " is not in the macOS reader's table";
  for (const int32_t id : ids) {
    // Adds the id to each failure inside this pass, which the shared ExpectSame helpers could not
    // name on their own.
    SCOPED_TRACE("sub-message " + std::to_string(id));
    const SubMessageCase* found = nullptr;
    // There is no break, so with two rows of one id the last would win and the first would go
    // unused; keep ids unique.
    for (const SubMessageCase& c : cases)
      if (c.id == id) found = &c;
    // Ends the whole test, not just this pass, because found is dereferenced next.
    ASSERT_NE(found, nullptr) << "no case for a sub-message of the macOS reader's table";
    const SubMessageCase& c = *found;
    if (c.notShared) {
      // A row that gives a reason must have no sender. Once a writer for one side exists, this
      // fails until the reason is replaced by a real case.
      EXPECT_TRUE(!c.fromWindows && !c.fromMac) << c.notShared;
      continue;
    }
    // A row with neither sender nor reason would otherwise pass without testing anything.
    ASSERT_TRUE(c.fromWindows || c.fromMac);
    if (c.fromWindows) {
      // Must come before the send: it removes the calls of earlier cases, so the wait cannot match
      // an old one, and clearing after the send could lose the new one.
      core.Clear();
      ASSERT_TRUE(c.fromWindows());
      // Once the text is there the record is too, because the recorder stores it first; checkCore
      // depends on that.
      ASSERT_TRUE(core.WaitFor(c.coreCall)) << core.All();
      if (c.checkCore) {
        // The check runs with the recorder's mutex held, so it must not lock that mutex again: a
        // std::mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> hold(core.mutex);
        c.checkCore(core);
      }
    }
    if (!c.fromMac) continue;
    // Taken before the send, so that what the Windows side read earlier is ignored. Without it, a
    // 6749 sent as an end marker for another case could be taken for the message of the 6749 case
    // itself.
    const size_t mark = windowsLog.seen.size();
    c.fromMac();
    if (!c.checkWindows) {
      // Nothing posted: a 6749 sent after it arrives alone.
      writer.WriteUserCmd6749(kCoreUser, kWindowsUser);
      // Silence cannot be waited for, so a later message marks the end. As the messages arrive in
      // the order sent, anything posted for the first one would be in the log by the time this one
      // is read.
      ASSERT_NE(WindowsUserMsgAfter(mark, 6749), nullptr);
      // Searches the log without pumping again: the marker has been read, so there is nothing more
      // to wait for.
      EXPECT_EQ(UserMsgSeen(mark, uint32_t(id)), nullptr) << "the Windows reader posted it";
      continue;
    }
    auto read = WindowsUserMsgAfter(mark, uint32_t(id));
    // Stops here on a timeout, because the lines below dereference the message.
    ASSERT_NE(read, nullptr) << "the Windows side read nothing";
    EXPECT_EQ(std::get<1>(read->data), kCoreUser);
    // Depends on how the message was addressed, so it comes from the row: the Windows user's id,
    // kListed or 0.
    EXPECT_EQ(std::get<2>(read->data), c.windowsDst);
    // read keeps the outer message alive during the check, and with it the inner message that
    // Inner points into.
    c.checkWindows(*read);
  }
}

}  // namespace
}  // namespace usermsgroom
}  // namespace sessiontest
