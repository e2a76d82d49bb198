// GetImage of the host the module creates, on an Xvfb display of the test's own: the copy
// is the display's whole picture, at the display's size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Sonvix/WVncMP/IImageGetter.h"
#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "gantrel/framework/componentmodule.h"
#include "tests/support/TestFramework.h"
#include "tests/support/XvfbServer.h"

TEST(VncHostScreenImage, CopiesTheWholeDisplay) {
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_EQ(std::system(("DISPLAY=" + xvfb.display() + " xsetroot -solid '#3070b0'").c_str()), 0);
  const char* before = std::getenv("DISPLAY");
  const std::string saved = before ? before : "";
  setenv("DISPLAY", xvfb.display().c_str(), 1);

  ModuleFunctionTable table;
  std::memset(&table, 0, sizeof table);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(vnchost::VncMPFillModuleTable(&table), S_OK);
  void* out = nullptr;
  ASSERT_EQ(table.CreateInstance(CLSID_VncHostMP, IID_IImageGetter, nullptr, testsupport::Framework(), &out), S_OK);
  auto* getter = static_cast<IImageGetter*>(out);
  const uint8_t* image = getter->GetImage();
  ASSERT_NE(image, nullptr);
  size_t wrong = 0;
  for (size_t i = 0; i < size_t(320 * 240); ++i) {
    const uint8_t* p = image + i * 4;
    wrong += !(p[0] == 0xb0 && p[1] == 0x70 && p[2] == 0x30);
  }
  EXPECT_EQ(wrong, 0u) << "BGRA of #3070b0 in every one of 320 x 240 pixels";
  getter->Release();
  if (saved.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", saved.c_str(), 1);
  }
}
