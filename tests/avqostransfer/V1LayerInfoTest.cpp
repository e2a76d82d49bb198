// Encoder layers, window sizes and layer sets of layered video: wire forms, texts and
// the layer choice for a window and a budget.
#include <gtest/gtest.h>

#include <cstring>

#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::V1EncInfo;
using avqos_transfer::V1Layer;
using avqos_transfer::V1LayerSet;
using avqos_transfer::V1WndInfo;

// Two spatial layers (320x180 with 2 temporal layers, 640x360 with 3).
V1EncInfo TwoLayerInfo() {
  V1EncInfo info;
  info.mode = 3;
  info.snum = 2;
  info.width[0] = 320, info.height[0] = 180, info.tlnum[0] = 2, info.fr[0] = 15;
  // Each temporal layer's rate is its own share in bit/s, not a running total: layer 0 sums to
  // 150000 and layer 1 to 500000 + 300000 + 200000 = 1000000, the figures the tests below rely on.
  info.br[0][0] = 100000, info.br[0][1] = 50000;
  info.width[1] = 640, info.height[1] = 360, info.tlnum[1] = 3, info.fr[1] = 30;
  info.br[1][0] = 500000, info.br[1][1] = 300000, info.br[1][2] = 200000;
  info.version = 7;
  return info;
}

TEST(V1EncInfoTest, WireFormRoundTripsAndTextNamesEveryLayer) {
  const V1EncInfo info = TwoLayerInfo();
  uint8_t body[66];
  // The rates fill the end of the record: 4 x 4 two-byte values from offset 34, so 34 + 32 = 66
  // bytes. Slot 4 is spatial layer 1, temporal layer 0.
  info.ToWire(body);
  EXPECT_EQ(body[0], 7);
  EXPECT_EQ(body[4], 3);
  EXPECT_EQ(body[5], 2);
  EXPECT_EQ(body[7], 3);                  // tlnum[1]
  EXPECT_EQ(body[18] | body[19] << 8, 320);  // width[0]
  EXPECT_EQ(body[34 + 2 * 4] | body[35 + 2 * 4] << 8, 500);  // br[1][0] in kbit/s
  V1EncInfo back;
  ASSERT_TRUE(back.FromWire(body));
  EXPECT_EQ(back.snum, 2);
  // Rates travel in kbit/s, so 200000 goes out as 200 and is scaled back on reading.
  EXPECT_EQ(back.br[1][2], 200000);
  EXPECT_EQ(back.version, 7u);
  EXPECT_EQ(back.GetText(),
            " ver=7, snum=2, [level=0,br=150000,wh=320x180,fr=15, tlnum=2], "
            "[level=1,br=1000000,wh=640x360,fr=30, tlnum=3], ");
  EXPECT_EQ(back.GetMaxTid(), 2);
  EXPECT_EQ(back.GetSingleSLayerBrKbps(1), 1000u);
}

TEST(V1EncInfoTest, FromWireRefusesLayerCountsBeyondTheRecord) {
  // The record has room for 4 spatial layers of 4 temporal layers each. Row one sits on both
  // limits, row two exceeds the spatial one, and the last two exceed the temporal one.
  struct Case {
    int snum;
    int tlnum1;
    bool accepted;
  } cases[] = {{4, 4, true}, {5, 1, false}, {2, 7, false}, {2, 5, false}};
  for (const Case& c : cases) {
    qostest::QosLogLines log;
    uint8_t body[66] = {};
    body[5] = static_cast<uint8_t>(c.snum);
    body[6] = 1;
    body[7] = static_cast<uint8_t>(c.tlnum1);
    // The record starts filled, so a refusal that had already overwritten part of it would show.
    V1EncInfo info = TwoLayerInfo();
    EXPECT_EQ(info.FromWire(body), c.accepted) << c.snum << "/" << c.tlnum1;
    if (!c.accepted) {
      EXPECT_EQ(info.snum, 2) << "a refused body leaves the record";
      EXPECT_TRUE(log.HasPrefix("FromWire VideoEncInfoV1 refused"));
    }
  }
}

TEST(V1EncInfoTest, CopyFromRaisesTheVersionOnlyOnAChange) {
  V1EncInfo info = TwoLayerInfo();
  const V1EncInfo same = TwoLayerInfo();
  EXPECT_FALSE(info.CopyFrom(same));
  EXPECT_EQ(info.version, 7u);
  V1EncInfo faster = TwoLayerInfo();
  faster.fr[1] = 25;
  EXPECT_TRUE(info.CopyFrom(faster));
  // The record counts its own changes: it goes from 7 to 8 although the source also carries
  // version 7.
  EXPECT_EQ(info.version, 8u);
  EXPECT_EQ(info.fr[1], 25);
}

TEST(V1EncInfoTest, LayerForWindowFollowsAreaAndBudget) {
  V1EncInfo info = TwoLayerInfo();
  struct Case {
    uint16_t w, h;
    uint32_t kbps;
    // An expected {0, 0} stands for no choice, yet it has the same value as spatial layer 0 with
    // temporal layer 0.
    V1Layer expected;
  } cases[] = {
      {0, 0, 10000, {0, 1}},      // smallest layer is closest to an empty window, affordable
      {640, 360, 10, {0, 0}},     // below every layer: nothing chosen
      {640, 360, 2000, {1, 2}},   // whole top layer
      {640, 360, 900, {1, 1}},    // within 80 % of the 3-layer total: one temporal layer less
      {640, 360, 800, {0, 1}},    // not above 80 %: nothing from the top layer, the lower fits
  };
  // The top layer totals 1000 kbit/s, so the 80 % mark is 800: a budget of 900 is above it and
  // drops one temporal layer, while exactly 800 is not and falls to the lower layer.
  for (const Case& c : cases) {
    const V1Layer got = info.GetLayerForWnd(c.w, c.h, c.kbps);
    EXPECT_EQ(got, c.expected) << c.w << "x" << c.h << " " << c.kbps << " -> " << int(got.sid) << "," << int(got.tid);
  }
  // The temporal id goes in the high byte and the spatial id in the low one: 2 << 8 | 1.
  EXPECT_EQ((V1Layer{1, 2}).Packed(), 0x0201);
  // Budget 1200: layer 0 (150) fits, then layer 1 (1000) fits the remaining 1050.
  EXPECT_EQ(info.GetLayersUnderKbps(1200), (std::vector<V1Layer>{{0, 1}, {1, 2}}));
  // Layer 0 is taken first and leaves 850, too little for layer 1, although 1000 alone would have
  // paid for it.
  EXPECT_EQ(info.GetLayersUnderKbps(1000), (std::vector<V1Layer>{{0, 1}}));
  EXPECT_EQ(info.GetLayersUpTo(0), (std::vector<V1Layer>{{0, 1}}));
  EXPECT_TRUE(info.GetLayersUpTo(-1).empty());
}

TEST(V1WndInfoTest, FromWireSpreadsCountersBetweenMinimumAndMaximum) {
  uint8_t body[32] = {};
  // Writes a 16-bit value, low byte first.
  auto put = [&](int at, int v) { body[at] = v & 0xFF, body[at + 1] = v >> 8; };
  put(4, 160), put(6, 960), put(8, 90), put(10, 540), put(12, 24);
  // Nine two-byte counters run from offset 14 to the end of the 32 bytes. Counter 0 belongs to the
  // minimum size and counter 8 to the maximum, hence eight steps. Counters left at zero give no
  // entry.
  put(14, 2), put(14 + 2 * 8, 1);
  V1WndInfo info;
  info.FromWire(body);
  ASSERT_EQ(info.GetCount(), 2);
  EXPECT_EQ(info.entries[0], (V1WndInfo::Entry{160, 90, 2}));
  // Steps are (max - min) / 8 rounded toward zero: 450 / 8 = 56, so 90 + 8 x 56 = 538.
  EXPECT_EQ(info.entries[1], (V1WndInfo::Entry{960, 538, 1}));
  EXPECT_EQ(info.GetText(), "fr:24,[160x90:2, 960x538:1, ]");
  // Minimum equal to maximum: every entry at the same size.
  put(6, 160), put(10, 90);
  // Reading again replaces the earlier entries. With a step of 0 the two counters still stay
  // separate entries, not one with a count of 3.
  info.FromWire(body);
  EXPECT_EQ(info.entries[1], (V1WndInfo::Entry{160, 90, 1}));
}

TEST(V1WndInfoTest, SetSingleRaisesTheVersionOnlyOnAChange) {
  V1WndInfo info;
  EXPECT_EQ(info.GetFirstWidth(), 640);
  info.SetSingle(1280, 720, 30);
  // The repeated call changes nothing, so the version stays at 1 and no new acknowledgement is
  // due.
  info.SetSingle(1280, 720, 30);
  EXPECT_EQ(info.version, 1u);
  EXPECT_TRUE(info.IsUnacked());
  info.SetAckVersion(1);
  EXPECT_FALSE(info.IsUnacked());
  uint8_t body[32];
  info.ToWire(body);
  V1WndInfo back;
  back.FromWire(body);
  // A single size has equal minimum and maximum, so the step rounding that turned 540 into 538
  // above cannot alter it.
  EXPECT_TRUE(back.IsSame(info));
}

TEST(V1LayerSetTest, SpatialComparisonIgnoresTemporalIdsButAssignDoesNot) {
  V1LayerSet a, b;
  EXPECT_TRUE(a.IsSameSids(b));
  EXPECT_EQ(a.GetMaxSid(), -1);
  EXPECT_TRUE(a.Assign({{1, 2}}));
  EXPECT_TRUE(b.Assign({{1, 0}}));
  EXPECT_TRUE(a.IsSameSids(b));
  EXPECT_FALSE(a.Assign({{1, 2}}));
  // Only the temporal id differs here, and that is enough for Assign to report a change.
  EXPECT_TRUE(a.Assign({{1, 0}}));
  EXPECT_EQ(a.GetText(), "[sid:1,tid:0; ]");
  EXPECT_FALSE(a.CheckClientLayer(1, 0));
  EXPECT_TRUE(a.Assign({{0, 2}, {1, 2}}));
  EXPECT_TRUE(a.CheckChangeMultiTLayer(1));
  EXPECT_TRUE(a.Contains(1, 1));
  EXPECT_FALSE(a.Contains(1, 2));
}

}  // namespace
