// The "MultiWBGraphicsHelper" component: the Modify pattern, the width range, copies of
// text objects and the defaults.
#include <gtest/gtest.h>

#include <memory>

#include "multiwhiteboard/IMultiWBGraphicsHelper.h"
#include "multiwhiteboard/WBModule.h"
#include "tests/support/TestFramework.h"

namespace wbgraphicshelper_test {

using namespace multiwhiteboard;

// Exercises a graphics helper obtained through the module's function table, and releases it when
// the test ends. The arrow operator forwards to the component's interface, so the tests call it as
// if they held the pointer themselves. Empty objects come from the helper and are owned by
// unique_ptr. The Modify calls take the address of a raw pointer to such an object, change the
// object in place and return its pointer.
class Helper {
 public:
  Helper() {
    ModuleFunctionTable table{};
    // The size goes in before the fill, which checks it: a table one larger than this is answered
    // with E_FAIL.
    table.size = kComponentModuleTableSize;
    EXPECT_EQ(MultiWhiteBoardFillModuleTable(&table), S_OK);
    void* out = nullptr;
    EXPECT_EQ(table.CreateInstance(CLSID_MultiWBGraphicsHelper, IID_IMultiWBGraphicsHelper, nullptr,
                                   testsupport::Framework(), &out),
              S_OK);
    helper = static_cast<IMultiWBGraphicsHelper*>(out);
  }
  ~Helper() {
    // The constructor's EXPECTs do not stop the test, so a failed creation gets here with a null
    // pointer.
    if (helper != nullptr) helper->Release();
  }
  IMultiWBGraphicsHelper* operator->() { return helper; }
  IMultiWBGraphicsHelper* helper = nullptr;
};

TEST(MultiWBGraphicsHelper, PointWidthIsTakenFrom2To8AndTheColourWhateverTheWidth) {
  Helper h;
  ASSERT_NE(h.helper, nullptr);
  EXPECT_EQ(h->Initialize(nullptr), 1);
  std::unique_ptr<WBGraphicsObj> obj(h->AllocEmptyWBGraphicsObj(WB_OBJ_PENCIL));
  ASSERT_NE(obj, nullptr);
  auto* pencil = static_cast<WBPointGraphics*>(obj.get());
  // The Modify calls want a pointer to a pointer, so a raw copy is passed while obj keeps the
  // ownership.
  WBGraphicsObj* handle = obj.get();
  const struct {
    uint32_t width;
    uint8_t expected;
  } cases[] = {{9, 3}, {2, 2}, {8, 8}, {1, 8}, {0, 8}, {256 + 4, 8}};
  // The rows share this object and run in order, and a refused width leaves the previous one.
  // Starting from 3, width 9 is refused and 3 stays; 2 and 8 are taken; then 1, 0 and 260 all
  // leave the 8. Cut to a byte before the range check, 260 would pass as 4.
  pencil->m_point_width = 3;
  uint32_t colour = 0x10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // A new colour for each row, 0x11 to 0x16, shows that the colour is stored even when the width
    // beside it is refused.
    ++colour;
    EXPECT_EQ(h->ModifyPointAttributes(&handle, nullptr, &c.width, &colour), obj.get());
    EXPECT_EQ(pencil->m_point_width, c.expected);
    EXPECT_EQ(pencil->m_point_color, colour);
  }
  const std::vector<WBPoint> points = {{1, 2}, {3, 4}};
  EXPECT_EQ(h->ModifyPointAttributes(&handle, &points, nullptr, nullptr), obj.get());
  EXPECT_EQ(pencil->m_point.size(), 2u);
  // No handle: null. No attribute: unchanged.
  EXPECT_EQ(h->ModifyPointAttributes(nullptr, &points, nullptr, nullptr), nullptr);
  EXPECT_EQ(h->ModifyPointAttributes(&handle, nullptr, nullptr, nullptr), obj.get());
  // A valid handle that holds a null object gives null as well, just like a null handle.
  WBGraphicsObj* none = nullptr;
  EXPECT_EQ(h->ModifyPointAttributes(&none, &points, nullptr, nullptr), nullptr);
}

TEST(MultiWBGraphicsHelper, EachModifyTouchesOnlyObjectsOfItsClass) {
  Helper h;
  std::unique_ptr<WBGraphicsObj> line(h->AllocEmptyWBGraphicsObj(WB_OBJ_BEELINE));
  std::unique_ptr<WBGraphicsObj> rect(h->AllocEmptyWBGraphicsObj(WB_OBJ_RECT));
  std::unique_ptr<WBGraphicsObj> pic(h->AllocEmptyWBGraphicsObj(WB_OBJ_PICTURE));
  WBGraphicsObj* l = line.get();
  WBGraphicsObj* r = rect.get();
  WBGraphicsObj* p = pic.get();
  auto* asLine = static_cast<WBLineGraphics*>(line.get());
  const int32_t before = asLine->m_line_style;
  const int32_t zero = 0, three = 3;
  h->ModifyLineAttributes(&l, &zero);  // style 0 leaves the style
  EXPECT_EQ(asLine->m_line_style, before);
  h->ModifyLineAttributes(&l, &three);
  EXPECT_EQ(asLine->m_line_style, 3);
  // A plane operation on a line, a picture one on a rectangle: unchanged.
  const uint32_t brush = 0xABCDEF;
  // A call for the wrong class hands back the same pointer, not null, so null stays the answer for
  // a missing object.
  EXPECT_EQ(h->ModifyPlaneAttributes(&l, nullptr, &brush, nullptr), l);
  EXPECT_EQ(h->ModifyPictureAttributes(&r, "x.png", nullptr, nullptr), r);
  h->ModifyPlaneAttributes(&r, nullptr, &brush, nullptr);
  EXPECT_EQ(static_cast<WBPlaneGraphics*>(r)->m_brush_color, brush);
  const uint32_t pos = 5, len = 9;
  h->ModifyPictureAttributes(&p, "pic.png", &pos, &len);
  auto* asPic = static_cast<WBPictureGraphics*>(p);
  EXPECT_EQ(asPic->m_file_name, "pic.png");
  EXPECT_EQ(asPic->m_file_stream_pos, 5u);
  EXPECT_EQ(asPic->m_file_stream_length, 9u);
}

TEST(MultiWBGraphicsHelper, ACopyOfATextObjectKeepsIdTextColourAndFont) {
  Helper h;
  std::unique_ptr<WBGraphicsObj> text(h->AllocEmptyWBGraphicsObj(WB_OBJ_TEXT));
  WBGraphicsObj* t = text.get();
  WBLogFont font;
  // The defaults fill the structure first; the height set afterwards is the value looked for in
  // the copy.
  h->GetDefaultFont(&font);
  font.lfHeight = 31;
  const uint32_t colour = 0x123456;
  h->ModifyTextAttributes(&t, "héllo", &colour, &font);
  WBGraphicsObj* copy = h->AllocWBGraphicsObj(text.get());
  ASSERT_NE(copy, nullptr);
  // The dynamic cast proves that the copy really is a text object, which a static cast would take
  // for granted.
  auto* asText = dynamic_cast<WBTextGraphics*>(copy);
  ASSERT_NE(asText, nullptr);
  // The copy carries the source's id and does not draw a new one, so an id alone does not tell the
  // two apart.
  EXPECT_EQ(copy->m_id, text->m_id);
  EXPECT_EQ(asText->m_text, "héllo");
  EXPECT_EQ(asText->m_text_color, colour);
  EXPECT_EQ(asText->m_text_font.lfHeight, 31);
  // The copy was allocated by the helper and goes back through it, by the address of the pointer.
  EXPECT_EQ(h->FreeWBGraphincsObj(&copy), S_OK);
  EXPECT_EQ(h->AllocWBGraphicsObj(nullptr), nullptr);

  EXPECT_EQ(h->GetDefaultLineWidth(), 8);
  uint32_t value = 1;
  EXPECT_EQ(h->GetDefaultLineColor(&value), S_OK);
  EXPECT_EQ(value, 0x00FF00u);
  EXPECT_EQ(h->GetDefaultFillColor(&value), S_OK);
  EXPECT_EQ(value, 0x00FF00u);
  EXPECT_EQ(h->GetDefaultTextColor(&value), S_OK);
  // The value still holds 0x00FF00 from the call before, so a getter that wrote nothing would fail
  // here.
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(h->GetDefaultLineColor(nullptr), S_OK);
}

}  // namespace wbgraphicshelper_test
