// Defaults of the message records that are not all zero, and copies that own their
// nested lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "windows/client/meetingcore/MeetingRecords.h"

// Inside the records' namespace, so that their names win over the conference core's
// global records of the same names in a unity batch.
namespace meetingcore::meeting_records_test {
namespace {

// Checks two things about the plain record structs: the values a newly constructed record starts
// with, and that copying a record also copies the maps, lists and strings nested in it. Each test
// builds its records locally, so the two share no state and can run in either order.
TEST(MeetingRecords, DefaultsOfANewRecord) {
  const CallInfo call;
  EXPECT_EQ(call.dwCalleeUserID, 0u);
  EXPECT_EQ(call.bFlag1, 1);
  EXPECT_EQ(call.bFlag2, 1);
  EXPECT_EQ(call.bMark, 1);
  EXPECT_EQ(call.nCallState, 800);
  EXPECT_EQ(call.nReleaseFlag, 0);

  const VideoOSDParam osd;
  const OSDEntry expected[] = {{1, 9, 0xFFFFFF}, {2, 12, 0xFFFFFF}, {4, 12, 0xFF9731}};
  // Pointers to the three members let one loop compare them with the table, so the order here must
  // match the rows of expected.
  const OSDEntry* got[] = {&osd.dateTime, &osd.second, &osd.userName};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->nPosition, expected[i].nPosition);
    EXPECT_EQ(got[i]->nFontSize, expected[i].nFontSize);
    EXPECT_EQ(got[i]->dwColor, expected[i].dwColor);
  }

  const ServerParam server;
  EXPECT_EQ(server.nServerType, 0);
  EXPECT_TRUE(server.lsAddress.empty());
  EXPECT_TRUE(server.strLink.empty());

  const AudioMixParam audio;
  const VideoMixParam video;
  EXPECT_EQ(audio.nEncoderID + audio.nFecType, 0);
  EXPECT_EQ(video.nWidth + video.nHeight + video.nFrameRate + video.nBitrate + video.nEncoderID +
                video.nEncoderMode + video.nVBRQuality + video.nKeyFrameInterval,
            0);
}

TEST(MeetingRecords, ACopyOwnsItsNestedValues) {
  RoomSrvInfo info;
  ServerParam server;
  server.nServerType = 4;
  server.lsAddress.push_back({1089, L"meet.example"});
  info.mapServer[4] = server;
  HostResolve pin;
  pin.strHost = "cfg.example";
  pin.lsResolve.push_back({443, {"192.0.2.1", "192.0.2.2"}});
  VoteInfo vote;
  vote.vecItem.push_back({1, L"Lunch?", {{L"yes", 3}, {L"no", 1}}});

  const RoomSrvInfo infoCopy = info;
  const HostResolve pinCopy = pin;
  const VoteInfo voteCopy = vote;
  // The sources are changed only after the copies exist, and at the innermost level. A copy that
  // shared any of these containers would show "changed", an empty address list or 99 below instead
  // of the first values.
  info.mapServer[4].lsAddress.front().strHost = L"changed";
  pin.lsResolve.front().lsAddress.clear();
  vote.vecItem.front().vecOption.front().dwCount = 99;

  EXPECT_EQ(infoCopy.mapServer.at(4).lsAddress.front().strHost, L"meet.example");
  EXPECT_EQ(pinCopy.lsResolve.front().lsAddress.size(), 2u);
  EXPECT_EQ(voteCopy.vecItem.front().vecOption.front().dwCount, 3u);
}

}  // namespace
}  // namespace meetingcore::meeting_records_test
