// The shared video rules against their worked values, and the stored presets against the
// bit-rate rule they were made from.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/settings/rules/KQVideoParamRules.h"

namespace {

using Rules = KQVideoParamRules;

TEST(VideoParamRules, BitRatesSliderScaleAndLockFollowTheWorkedValues) {
  // The result holds a margin of a tenth: 275000 is 250000 plus 25000.
  EXPECT_EQ(Rules::bitRateForResolution(320, 240, 25), 275000);
  EXPECT_EQ(Rules::bitRateForResolution(160, 120, 10), 45870);
  EXPECT_EQ(Rules::bitRateForResolution(640, 480, 25), 659462);
  EXPECT_EQ(Rules::bitRateForResolution(0, 0, 25), 0);
  EXPECT_EQ(Rules::sliderKbpsForBitRate(275000), 275);
  // The slider shows whole kilobits and drops the rest, so 45870 gives 45 and not 46.
  EXPECT_EQ(Rules::sliderKbpsForBitRate(45870), 45);
  struct Case {
    int32_t kbps;
    uint32_t bitRate;
    int32_t encoderMode;
  };
  // Going back from the slider multiplies by 1000. The encoder mode changes between 127 and 128,
  // where 128 itself already belongs to mode 1.
  for (const Case& c : {Case{127, 127000, 2}, Case{128, 128000, 1}, Case{300, 300000, 1}}) {
    EXPECT_EQ(Rules::bitRateForSliderKbps(c.kbps), c.bitRate) << c.kbps;
    EXPECT_EQ(Rules::encoderModeForBitRate(int32_t(c.bitRate)), c.encoderMode) << c.kbps;
  }
  // The limit is exact to the bit and not only to the kilobit: 127999 is still mode 2.
  EXPECT_EQ(Rules::encoderModeForBitRate(127999), 2);
  EXPECT_EQ(Rules::encoderModeForBitRate(128000), 1);

  auto box = NSButton::make();
  box->setButtonType(NSButtonType::kSwitch);
  VideoParamObj param;
  // One record and one box pass through all four cases, so the rule has to clear the box after
  // 275000 and set it again at 128000, not just set it once.
  for (const auto& [bitRate, on, mode] : {std::tuple{275000, true, 1}, {45870, false, 2}, {127999, false, 2}, {128000, true, 1}}) {
    param.nBitrate = bitRate;
    Rules::autoLockBitRate(param, box.get());
    EXPECT_EQ(box->state() == NSControlStateValueOn, on) << bitRate;
    EXPECT_EQ(param.nEncoderMode, mode) << bitRate;
  }
}

TEST(VideoParamRules, PresetsOfARowAndTheCustomModeTakeTheEquilibriumRecord) {
  struct Case {
    int32_t mode, frameRate, bitRate;
  };
  // Modes 1 and 2 have records of their own, at 25 and 10 frames. Mode 0 is the equilibrium record
  // at 15, and both the custom mode 3 and the unknown mode 7 fall back to it.
  for (const Case& c : {Case{1, 25, 275000}, Case{2, 10, 110000}, Case{0, 15, 165000}, Case{3, 15, 165000},
                        Case{7, 15, 165000}}) {
    auto preset = Rules::modePreset(2, c.mode);
    // Fatal, because the preset is dereferenced on the next lines.
    ASSERT_TRUE(preset) << c.mode;
    EXPECT_EQ(preset->frameRate, c.frameRate) << c.mode;
    EXPECT_EQ(preset->bitRate, c.bitRate) << c.mode;
  }
  // The preset adds the tenth to a stored rate that was rounded first: 599000 becomes 658900. The
  // unrounded rule gives 659462 for 640x480 at 25 frames, from a base of 599511.
  EXPECT_EQ(Rules::modePreset(4, 1)->bitRate, 658900);
  // No row, no preset: never a record outside the table.
  EXPECT_FALSE(Rules::modePreset(-1, 1));
  // The rows run from 0 to 8, so -1 and 9 are the nearest values outside on either side.
  EXPECT_FALSE(Rules::modePreset(9, 1));
}

TEST(VideoParamRules, EveryStoredPresetIsTheBaseRateRoundedDownToAThousand) {
  for (int row = 0; row < 9; ++row) {
    // Three records belong to each size, so row 4 has the records 12 to 14.
    for (int at = 3 * row; at < 3 * row + 3; ++at) {
      const KQVideoModePreset& record = kVideoModePresetTable[at];
      EXPECT_EQ(record.width, kFullResolutionTable[row].width);
      EXPECT_STREQ(record.name, kFullResolutionTable[row].name);
      // The rule's result holds the margin: the base is what is left without it.
      const int32_t withMargin = Rules::bitRateForResolution(record.width, record.height, record.frameRate);
      // Stays 0 when no candidate fits, which then fails against a stored rate that is not 0.
      int32_t base = 0;
      // Dividing by 1.1 in whole numbers can miss the base by a little, so its neighbours are
      // tried with the margin added. For 659462 the division gives 599510, and 599511 is the one
      // that leads back to 659462. A step of one in the base moves the result by 1.1, so no two
      // candidates can both match.
      for (int32_t b = withMargin * 10 / 11 - 2; b <= withMargin * 10 / 11 + 2; ++b)
        if (int32_t(double(b) + (10.0 * b) / 100.0) == withMargin) base = b;
      EXPECT_EQ(record.bitRate, base / 1000 * 1000) << record.name << " mode " << record.mode;
    }
    // Within a row the order is mode 1, 2, 0, so a lookup by position cannot use the mode as the
    // offset.
    EXPECT_EQ(kVideoModePresetTable[3 * row].mode, 1);
    EXPECT_EQ(kVideoModePresetTable[3 * row + 1].mode, 2);
    EXPECT_EQ(kVideoModePresetTable[3 * row + 2].mode, 0);
  }
}

TEST(VideoParamRules, RowCountsAndRowsForASizeFollowEachList) {
  // A row counts once the limit reaches its width: 351 is one short of the first row, 352 has it.
  // Beyond the last width the count stays at 3.
  for (const auto& [width, rows] : {std::pair{351, 0}, {352, 1}, {1000, 2}, {1280, 3}, {5000, 3}})
    EXPECT_EQ(Rules::shortResolutionRows(width), rows) << width;
  for (const auto& [width, rows] : {std::pair{159, 0}, {160, 1}, {640, 5}, {700, 5}, {704, 6}, {719, 6}, {720, 7}})
    EXPECT_EQ(Rules::fullResolutionRows(width), rows) << width;
  struct Case {
    int32_t width, height;
    std::optional<int32_t> row;
  };
  // A row must fit within the size in both directions. 1280x700 is wide enough for the last row
  // but not high enough, so it falls back to row 1, and 320x240 is smaller than the first row.
  for (const Case& c : {Case{800, 600, 1}, Case{1280, 720, 2}, Case{1280, 700, 1}, Case{320, 240, std::nullopt}})
    EXPECT_EQ(Rules::shortResolutionRowFor(c.width, c.height), c.row) << c.width << "x" << c.height;
  // The full list answers the other way round, with a row large enough to hold the size: 100x100
  // gets row 0, whose width is 160, and 2000x1000 is wider than the last row and gets none.
  for (const Case& c : {Case{800, 600, 7}, Case{1920, 1080, 8}, Case{2000, 1000, std::nullopt}, Case{100, 100, 0}})
    EXPECT_EQ(Rules::fullResolutionRowFor(c.width, c.height), c.row) << c.width << "x" << c.height;
}

TEST(VideoParamRules, ServerAndChairParametersAreCompleted) {
  // The server sends kilobits, which become bits before the encoder mode is chosen: 512 gives
  // 512000 and mode 1, 100 gives 100000 and mode 2. The frame rate of 30 comes out as 15.
  for (const auto& [kbps, bitRate, mode] : {std::tuple{512, 512000, 1}, {100, 100000, 2}}) {
    VideoParamObj param;
    param.nBitrate = kbps;
    param.nFrameRate = 30;
    Rules::serverVideoParam(param);
    EXPECT_EQ(param.nBitrate, bitRate);
    EXPECT_EQ(param.nFrameRate, 15);
    EXPECT_EQ(param.nEncoderMode, mode);
  }
  struct Case {
    int32_t modal, bitRate, encoderMode, wantMode;
  };
  // Modes 0 to 2 take the encoder mode of their bit rate and turn into the custom mode 3. A record
  // already in mode 3 is left alone, so 500000 keeps encoder mode 2.
  for (const Case& c : {Case{1, 100000, 1, 2}, Case{0, 128000, 2, 1}, Case{2, 127999, 1, 2}, Case{3, 500000, 2, 2}}) {
    VideoParamObj param;
    param.videoModal = c.modal;
    param.nBitrate = c.bitRate;
    param.nEncoderMode = c.encoderMode;
    Rules::normaliseToCustomMode(param);
    EXPECT_EQ(param.videoModal, 3);
    EXPECT_EQ(param.nEncoderMode, c.wantMode) << c.modal << " " << c.bitRate;
  }
}

}  // namespace
