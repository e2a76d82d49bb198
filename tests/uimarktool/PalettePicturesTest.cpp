// The palette's font and text colour, its GUID texts, and the pictures it copies into
// the board folder through the headless open panel.
#include <cairo.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "base/wtypes.h"
#include "platform/appkit/NSColorPanel.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "tests/uimarktool/PaletteFixture.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/foundation/support/UiLog.h"

namespace marktool_test {
namespace {

namespace fs = std::filesystem;
using Palette = KQMarkToolWhiteBoardCtrl;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty, so
// comparing two files also needs a check that the result is not empty.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a real image of 8 by 6 pixels in one colour. The tests compare its bytes, so its look
// does not matter.
void WritePng(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 6);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.9, 0.3, 0.1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

// The error code keeps a missing folder from throwing: it gives an empty list, just like an
// existing folder with nothing in it. The order of the names is not defined.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  return names;
}

using PaletteFont = PaletteTest;

TEST_F(PaletteFont, APickInTheFontPanelChangesTheFontAndResets) {
  Press(Palette::kFont);
  auto panel = NSFontPanel::sharedFontPanel();
  auto manager = NSFontManager::sharedFontManager();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(manager->target(), std::static_pointer_cast<NSResponder>(palette));
  EXPECT_EQ(manager->action(), "changeFont:");
  EXPECT_EQ(manager->selectedFont(), palette->font());
  EXPECT_EQ(panel->validModes(), 1031u) << "face, size, collection and text colour";
  EXPECT_EQ(NSColorPanel::pickerMask(), NSColorPanelCrayonModeMask);
  // Remembered because picking a family must keep the size, just as picking a size further down
  // must keep the family.
  const double size = palette->font()->pointSize();
  calls.clear();
  panel->chooseFamily("DejaVu Sans");
  EXPECT_EQ(palette->font()->fontName(), "DejaVu Sans");
  EXPECT_DOUBLE_EQ(palette->font()->pointSize(), size);
  EXPECT_EQ(calls, std::vector<std::string>{"reset"});
  panel->chooseSize(36);
  EXPECT_EQ(palette->font()->fontName(), "DejaVu Sans");
  EXPECT_DOUBLE_EQ(palette->font()->pointSize(), 36);
  // The live panel's buttons do the same: its families come from fontconfig.
  ASSERT_FALSE(panel->families().empty());
  // Tag 0 is the first family button, which is why the result is compared with families()[0].
  auto familyButton = FindButton(panel->contentView(), "pickFamily:", 0);
  ASSERT_TRUE(familyButton);
  familyButton->performClick();
  EXPECT_EQ(palette->font()->fontName(), panel->families()[0]);
}

TEST_F(PaletteFont, TheTextColourIsTakenOnlyWhileTheFontPanelShows) {
  auto colours = NSColorPanel::sharedColorPanel();
  const NSColorRef before = palette->textColor();
  colours->chooseColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  // The colour panel is shared by the process, so a pick there may be meant for something else;
  // the palette takes it as text colour only while its font panel is up.
  EXPECT_EQ(palette->textColor(), before) << "the font panel is hidden";
  Press(Palette::kFont);
  colours->chooseColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  EXPECT_DOUBLE_EQ(Component(palette->textColor(), 2), 1);
  EXPECT_DOUBLE_EQ(Component(palette->textColor(), 0), 0);
  // Hiding the palette takes both panels away.
  palette->hiddenWindow();
  EXPECT_FALSE(NSFontPanel::sharedFontPanel()->isVisible());
  EXPECT_FALSE(colours->isVisible());
  // Red would set component 2 to 0, so a blue component that stays at 1 proves the pick was
  // ignored.
  colours->chooseColor(NSColor::colorWithRGBA(1, 0, 0, 1));
  EXPECT_DOUBLE_EQ(Component(palette->textColor(), 2), 1) << "unchanged once the panel went";
}

// The first three parts stay whole and the last two are cut into pairs of digits: 0123 becomes
// 01,23 and 456789abcdef becomes 45,67,89,ab,cd,ef, which makes eleven fields. Text without
// exactly the five parts, here four, one or none, gives no value.
TEST(PaletteGuidText, SplitsTheLastTwoPartsIntoBytes) {
  struct Row {
    const char* uuid;
    std::optional<std::string> guid;
  } rows[] = {
      {"01234567-89ab-cdef-0123-456789abcdef", "01234567,89ab,cdef,01,23,45,67,89,ab,cd,ef"},
      {"01234567-89ab-cdef-0123", std::nullopt},
      {"0123456789abcdef", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(KQMarkToolWhiteBoardCtrl::formatMacosUUidString(row.uuid), row.guid) << row.uuid;
}

// Checks the text against an independent implementation: format, parse into a GUID, then compare
// raw memory. In bytes_le the first three fields are byte-reversed, so 01234567 reads 67452301,
// which is how a little-endian machine stores Data1. The last eight bytes keep their order.
TEST(PaletteGuidText, PythonsUuidsParseBackToTheirLittleEndianBytes) {
  // 1,000 version-4 UUIDs of python3, each with its bytes_le.
  FILE* out = ::popen("python3 -c 'import uuid\nfor _ in range(1000):\n u=uuid.uuid4(); print(str(u), u.bytes_le.hex())'", "r");
  ASSERT_TRUE(out);
  std::string text;
  std::array<char, 4096> chunk;
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), out)) text.append(chunk.data(), n);
  // popen succeeds as soon as the shell starts, so a missing or failing python3 shows up here in
  // the exit status.
  ASSERT_EQ(::pclose(out), 0);
  std::istringstream lines(text);
  std::string uuid, le;
  int seen = 0;
  while (lines >> uuid >> le) {
    ++seen;
    auto guidText = KQMarkToolWhiteBoardCtrl::formatMacosUUidString(uuid);
    ASSERT_TRUE(guidText) << uuid;
    GUID guid{};
    ASSERT_TRUE(NSStringToGuid(NSString::from(*guidText).get(), guid)) << *guidText;
    uint8_t bytes[16];
    std::memcpy(bytes, &guid.Data1, 4);
    std::memcpy(bytes + 4, &guid.Data2, 2);
    std::memcpy(bytes + 6, &guid.Data3, 2);
    std::memcpy(bytes + 8, guid.Data4, 8);
    char hex[33];
    // The size of 3 covers two digits and the terminator, which the next pair overwrites. The last
    // terminator lands in hex[32], hence 33 characters.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    ASSERT_EQ(std::string(hex), le) << uuid;
  }
  // The loop simply stops when the input ends, so without this count a short or empty output would
  // pass.
  EXPECT_EQ(seen, 1000);
}

class PalettePictures : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    // A fixed UUID makes the folder name predictable. It is given in capitals while the expected
    // names are in small letters, so the change of case is tested too.
    NSUUID::setSource([] { return std::string("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"); });
    SetUiLogCallback([this](const std::string& line) {
      // The lock allows for log lines that arrive from another thread.
      std::lock_guard<std::mutex> held(m_logLock);
      log.push_back(line);
    });
    photo = home.path() + "/photo.png";
    WritePng(photo);
  }
  void TearDown() override {
    // The callback captures this fixture and the UUID source is process-wide, so both are removed
    // before the fixture goes away.
    SetUiLogCallback(nullptr);
    NSUUID::setSource(nullptr);
    PaletteTest::TearDown();
  }

  // Returns whichever panel is up after the press, which is the earlier one if it was still open.
  // It can be null, so callers check it.
  std::shared_ptr<NSOpenPanel> PressPicture() {
    Press(Palette::kPicture);
    return NSOpenPanel::shownPanel();
  }

  // One UUID in the two forms the palette uses: dashed and in braces for the folder, split by
  // commas for the callback, where 8c7d turns into 8c,7d.
  static constexpr const char* kFolder = "{0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3}";
  static constexpr const char* kGuid = "0a1b2c3d,4e5f,4a6b,8c,7d,8e,9f,a0,b1,c2,d3";
  std::string photo;
  std::vector<std::string> log;

 private:
  std::mutex m_logLock;
};

TEST_F(PalettePictures, AChosenPictureIsCopiedUnderItsUuidAndAdded) {
  auto panel = PressPicture();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel, palette->Panel_SelectPic);
  EXPECT_EQ(panel->allowedFileTypes(), (std::vector<std::string>{"jpg", "jpeg", "png", "bmp", "ico", "gif"}));
  EXPECT_FALSE(panel->allowsOtherFileTypes());
  calls.clear();
  ASSERT_TRUE(panel->chooseFile(photo));
  Pump();
  const std::string copy = GlobalMethods::wbFolderName() + "/" + kFolder + "/photo.png";
  EXPECT_EQ(Bytes(copy), Bytes(photo));
  // Two unreadable files would compare equal as empty strings, so this makes the comparison above
  // count.
  EXPECT_FALSE(Bytes(copy).empty());
  EXPECT_EQ(pictures, std::vector<std::string>{copy + " " + kGuid});
  EXPECT_EQ(calls, std::vector<std::string>{"reset"});
  EXPECT_EQ(palette->pictureName(), "photo.png");
}

TEST_F(PalettePictures, ACancelDoesNothingAndASecondRequestWhileShownIsIgnored) {
  auto panel = PressPicture();
  ASSERT_TRUE(panel);
  Press(Palette::kPicture);
  EXPECT_EQ(NSOpenPanel::shownPanel(), panel) << "the same panel";
  EXPECT_EQ(palette->Panel_SelectPic, panel);
  calls.clear();
  panel->cancelChoice();
  Pump();
  EXPECT_TRUE(pictures.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(Entries(GlobalMethods::wbFolderName()).empty());
  // Asked again after the cancel: a new panel.
  auto again = PressPicture();
  EXPECT_TRUE(again);
  EXPECT_NE(again, panel);
}

TEST_F(PalettePictures, AFileGoneBeforeTheCopyLogsAddsNothingAndLeavesNoFolder) {
  auto panel = PressPicture();
  ASSERT_TRUE(panel);
  // The panel still accepts the path after the file is gone, so the failure happens in the copy,
  // after the folder has been made.
  fs::remove(photo);
  calls.clear();
  ASSERT_TRUE(panel->chooseFile(photo));
  Pump();
  EXPECT_TRUE(pictures.empty());
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(log.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the line open.
  EXPECT_EQ(log[0].rfind("save local photo failed! ", 0), 0u) << log[0];
  EXPECT_EQ(Entries(GlobalMethods::wbFolderName()), std::vector<std::string>{}) << "the folder made for it is gone";
}

TEST_F(PalettePictures, AFailedCopyLeavesAFolderThatWasThereBefore) {
  // The same UUID twice: the second picture's folder is the first one's.
  auto panel = PressPicture();
  ASSERT_TRUE(panel && panel->chooseFile(photo));
  Pump();
  const std::string folder = GlobalMethods::wbFolderName() + "/" + kFolder;
  ASSERT_EQ(Entries(folder), std::vector<std::string>{"photo.png"});
  auto again = PressPicture();
  // This file was not created, so the copy fails inside a folder that already holds the first
  // picture. Cleaning up after a failure may remove only a folder made by the same attempt, or the
  // earlier picture would be lost.
  ASSERT_TRUE(again && again->chooseFile(home.path() + "/gone.png"));
  Pump();
  EXPECT_EQ(Entries(folder), std::vector<std::string>{"photo.png"}) << "the earlier picture stays";
  EXPECT_EQ(pictures.size(), 1u);
}

}  // namespace
}  // namespace marktool_test
