/*
 * Checks how a writer manages numbered text items over pictures, with and without a drawer factory
 * installed. The factory hands out recording drawers that append each call to one shared list, so
 * the order of formatting, drawing and destruction can be compared as plain strings. The factory
 * is global state, so a guard object installs it for one test and removes it at the end.
 */
#include "Sonvix/WVideo/VideoTextWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_drawerCalls;

// Notes every call with the text it was given.
class RecordingDrawer final : public WVideo::IVideoTextDrawer {
 public:
  // Logging the destruction shows the moment the writer lets go of an item.
  ~RecordingDrawer() override { g_drawerCalls.push_back("gone " + m_text); }
  void DrawScaled(uint8_t*, int, int32_t, int32_t, int32_t size, float) override {
    g_drawerCalls.push_back("scaled " + m_text + " " + std::to_string(size));
  }
  void Draw(uint8_t*, int) override { g_drawerCalls.push_back("draw " + m_text); }
  void SetText(const wchar_t* text, uint32_t, int32_t, int32_t) override {
    m_text.clear();
    // Narrowing each character is enough for the plain ASCII texts used here.
    for (; *text; ++text) m_text += char(*text);
    g_drawerCalls.push_back("text " + m_text);
  }
  void Reserved() override {}
  void SetFormat(const BITMAPINFOHEADER& format) override {
    g_drawerCalls.push_back("format " + std::to_string(format.biWidth));
  }

 private:
  std::string m_text;
};

// Declare it before the writer: the list is then cleared before any drawer exists, and the factory
// is removed after the writer is gone.
struct DrawerFactory {
  DrawerFactory() {
    g_drawerCalls.clear();
    WVideo::SetVideoTextDrawerFactory([] { return std::unique_ptr<WVideo::IVideoTextDrawer>(new RecordingDrawer); });
  }
  ~DrawerFactory() { WVideo::SetVideoTextDrawerFactory(nullptr); }
};

TEST(VideoTextWriter, WithoutDrawersItemsAreCountedAndPicturesPassUnchanged) {
  WVideo::CVideoTextWriter writer;
  writer.SetText(3, L"three", 0xFF8000, 4, 4, 1.0f);
  // The form without an index uses item 0, which is why removing index 0 below brings the count
  // down to zero.
  writer.SetText(L"zero", 0xFF8000, 0, 0, 2.0f);
  EXPECT_EQ(writer.GetCount(), 2);
  std::vector<uint8_t> picture(64 * 48 * 3 / 2, 0x5A);
  const std::vector<uint8_t> before = picture;
  writer.Draw(picture.data(), 64);
  writer.DrawScaled(picture.data(), 64, 0, 0, 10);
  EXPECT_EQ(picture, before);
  // A null text removes the item.
  writer.SetText(3, nullptr, 0, 0, 0, 1.0f);
  writer.SetText(0, nullptr, 0, 0, 0, 1.0f);
  writer.SetText(9, nullptr, 0, 0, 0, 1.0f);  // nothing to remove
  EXPECT_EQ(writer.GetCount(), 0);
}

TEST(VideoTextWriter, DrawersGetTheFormatAndDrawInIndexOrder) {
  DrawerFactory factory;
  WVideo::CVideoTextWriter writer;
  BITMAPINFOHEADER format{};
  format.biWidth = 640;
  writer.SetFormat(format);
  writer.SetText(2, L"two", 0xFF8000, 0, 0, 1.5f);
  writer.SetText(0, L"zero", 0xFF8000, 0, 0, 0.5f);
  writer.SetText(2, L"TWO", 0xFF8000, 0, 0, 2.0f);  // the same item: text and scale change
  // A null picture will do, as the recording drawer does not touch the pixels.
  writer.Draw(nullptr, 640);
  // The size is multiplied by the item's scale and cut to an integer: 11 * 0.5 = 5.5 gives 5, and
  // 11 * 2.0 gives 22.
  writer.DrawScaled(nullptr, 640, 0, 0, 11);
  writer.SetText(2, nullptr, 0, 0, 0, 1.0f);
  EXPECT_EQ(writer.GetCount(), 1);
  const std::vector<std::string> expected = {
      "format 640", "text two", "format 640", "text zero", "text TWO", "draw zero", "draw TWO",
      "scaled zero 5", "scaled TWO 22", "gone TWO"};
  // Item 2 was replaced without a second "format" or a "gone", so its drawer was kept and only
  // received the new text.
  EXPECT_EQ(g_drawerCalls, expected);
  writer.Clear();
  EXPECT_EQ(writer.GetCount(), 0);
  EXPECT_EQ(g_drawerCalls.back(), "gone zero");
}

}  // namespace
