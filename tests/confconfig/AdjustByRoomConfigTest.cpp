// The room's record narrows the client's switches and limits, and the media share is
// kept above a floor that follows the room's mode and video size.
#include <string>
#include <vector>

#include "tests/confconfig/ConfigFixture.h"

namespace {

class AdjustByRoom : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    Start(m_config);
  }
  RoomConfig Client() {
    ClientConfig client;
    m_config.GetClientConfig(&client);
    return client.config;
  }
  MediaShareParam Share() {
    MediaShareParam share;
    m_config.ReadMediaShareParam(&share);
    return share;
  }
  void SetShare(uint32_t frameRate, uint32_t bitrate) {
    MediaShareParam share = Share();
    share.nVideoFrameRate = frameRate;
    share.nVideoBitrate = bitrate;
    m_config.WriteMediaShareParam(share);
  }

  CConfConfig m_config;
};


TEST_F(AdjustByRoom, FlagsAreAndedCountsTakeTheSmallerAndWindowModeIsCopied) {
  ClientConfig client;
  m_config.GetClientConfig(&client);
  client.config.bEnableChat = 0;
  client.config.dwVideoBrdCount = 6;
  m_config.SetClientConfig(client);
  RoomConfig room;
  room.bEnableWB = 0;
  room.bEnableAVMix = 0;
  room.bWndMode = 3;
  room.dwAudioBrdCount = 4;
  room.dwVideoBrdCount = 9;
  room.dwVideoRcvCountChair = 500;
  room.dwVideoRcvCountAttender = 0;
  room.dwVideoBitrate = 2048;
  m_config.AdjustByRoomConfig(room);
  const RoomConfig c = Client();
  EXPECT_EQ(c.bEnableWB, 0);
  EXPECT_EQ(c.bEnableChat, 0);  // off in the client, on in the room
  EXPECT_EQ(c.bEnableAVMix, 0);
  EXPECT_EQ(c.bEnableVideo, 1);
  EXPECT_EQ(c.bWndMode, 3);
  EXPECT_EQ(c.dwAudioBrdCount, 4u);
  EXPECT_EQ(c.dwVideoBrdCount, 6u);
  EXPECT_EQ(c.dwVideoRcvCountChair, 300u);
  EXPECT_EQ(c.dwVideoRcvCountAttender, 0u);
  EXPECT_EQ(c.dwVideoBitrate, 2048u);  // taken as the room gives it
  m_config.GetClientConfig(&client);
  EXPECT_EQ(client.nInitWndMode, 3);

  room.bWndMode = 0;
  m_config.AdjustByRoomConfig(room);
  m_config.GetClientConfig(&client);
  EXPECT_EQ(client.config.bWndMode, 0);
  EXPECT_EQ(client.nInitWndMode, 3);  // only a non-zero mode is copied
}

TEST_F(AdjustByRoom, TheVideoSizeFollowsTheSvc2Switch) {
  struct Case {
    bool svc2;
    uint32_t roomWidth, roomHeight;
    uint32_t width, height;
  };
  const std::vector<Case> cases = {
      {false, 1920, 1080, 1280, 720}, {false, 640, 360, 640, 360},
      {true, 1920, 1080, 1920, 1080}, {true, 640, 360, 640, 360},
  };
  for (const Case& c : cases) {
    CConfConfig config;
    Start(config);
    std::vector<std::string> asked;
    if (c.svc2) {
      config.SetFeatureCheck([&](const char* name, bool) {
        asked.push_back(name);
        return true;
      });
    }
    RoomConfig room;
    room.dwVideoWidth = c.roomWidth;
    room.dwVideoHeight = c.roomHeight;
    config.AdjustByRoomConfig(room);
    ClientConfig client;
    config.GetClientConfig(&client);
    EXPECT_EQ(client.config.dwVideoWidth, c.width) << c.svc2 << " " << c.roomWidth;
    EXPECT_EQ(client.config.dwVideoHeight, c.height) << c.svc2 << " " << c.roomWidth;
    EXPECT_EQ(client.config.dwRoomVideoWidth, c.roomWidth);
    EXPECT_EQ(client.config.dwRoomVideoHeight, c.roomHeight);
    if (c.svc2) {
      EXPECT_EQ(asked, (std::vector<std::string>{"sonvix.video.svc2.onoff"}));
    }
  }
}

TEST_F(AdjustByRoom, FrameRateAndBitRateReachTheMediaShareOnlyWhenSmaller) {
  SetShare(25, 2000000);
  RoomConfig room;
  room.dwVideoFrameRate = 30;  // above the client's 15
  room.dwMediaBitrate = 1000;  // above the client's 256
  m_config.AdjustByRoomConfig(room);
  EXPECT_EQ(Client().dwVideoFrameRate, 15u);
  EXPECT_EQ(Client().dwMediaBitrate, 256u);
  EXPECT_EQ(Share().nVideoFrameRate, 25u);
  EXPECT_EQ(Share().nVideoBitrate, 2000000u);

  // Smaller values are taken into both; the floor then raises the media share again.
  room.dwVideoFrameRate = 5;
  room.dwMediaBitrate = 100;
  const uint32_t floor = m_config.AdjustByRoomConfig(room);
  EXPECT_EQ(Client().dwVideoFrameRate, 5u);
  EXPECT_EQ(Client().dwMediaBitrate, 100u);
  EXPECT_EQ(floor, 1024000u);  // 1280 x 720 after the merge
  EXPECT_EQ(Share().nVideoFrameRate, 20u);
  EXPECT_EQ(Share().nVideoBitrate, 1024000u);
}

TEST_F(AdjustByRoom, TheMediaShareFloorFollowsTheModeAndTheSize) {
  struct Case {
    const char* name;
    uint32_t brdCount, width, height;
    uint32_t frameFloor, bitrateFloor;
  };
  const std::vector<Case> cases = {
      {"count 2", 2, 1920, 1080, 10, 384000},
      {"count 0 at 1920x1080", 0, 1920, 1080, 20, 1024000},
      {"count 0 at 1280x720", 0, 1280, 720, 20, 1024000},
      {"720 wide, 577 high", 5, 720, 577, 20, 1024000},
      {"720 wide, 576 high", 5, 720, 576, 15, 512000},
      {"640x480", 300, 640, 480, 15, 512000},
  };
  for (const Case& c : cases) {
    CConfConfig config;
    Start(config);
    config.SetFeatureCheck([](const char*, bool) { return true; });  // sizes as the room gives them
    MediaShareParam share;
    config.ReadMediaShareParam(&share);
    share.nVideoFrameRate = 1;
    share.nVideoBitrate = 1;
    config.WriteMediaShareParam(share);
    RoomConfig room;
    room.dwVideoBrdCount = c.brdCount;
    room.dwVideoWidth = c.width;
    room.dwVideoHeight = c.height;
    EXPECT_EQ(config.AdjustByRoomConfig(room), c.bitrateFloor) << c.name;
    config.ReadMediaShareParam(&share);
    EXPECT_EQ(share.nVideoFrameRate, c.frameFloor) << c.name;
    EXPECT_EQ(share.nVideoBitrate, c.bitrateFloor) << c.name;

    // Values above the floor stay.
    share.nVideoFrameRate = 60;
    share.nVideoBitrate = 9000000;
    config.WriteMediaShareParam(share);
    config.AdjustByRoomConfig(room);
    config.ReadMediaShareParam(&share);
    EXPECT_EQ(share.nVideoFrameRate, 60u) << c.name;
    EXPECT_EQ(share.nVideoBitrate, 9000000u) << c.name;
  }
}

}  // namespace
