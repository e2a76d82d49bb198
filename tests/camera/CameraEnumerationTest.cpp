// The camera list as the device manager reads it, on the virtual backend.
#include <gtest/gtest.h>

#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"
#include "tests/camera/CameraTestKit.h"

namespace {

using cameratest::VirtualCameraTest;

class CameraEnumeration : public VirtualCameraTest {};

TEST_F(CameraEnumeration, RecordsStopAtCapacityAndAtTheCameraCount) {
  struct Case {
    int cameras;
    int capacity;
    int written;
  };
  const Case cases[] = {{2, 1, 1}, {2, 4, 2}, {0, 4, 0}, {3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameras << " cameras, capacity " << c.capacity);
    // The cameras of the previous case have to go first, or the count and the positions would
    // include them.
    for (const auto& camera : m_cameras.List()) m_cameras.Remove(camera.uniqueId);
    for (int i = 0; i < c.cameras; ++i) AddCamera("usb-cam-" + std::to_string(i), "Cam " + std::to_string(i), {{640, 480}});
    // The largest expected count is 3, so the marked record behind the last written one stays
    // inside the array.
    VideoCapDevRecord records[5];
    records[c.written].nDevIndex = 77;  // the record after the last must stay untouched
    // The count ignores the capacity: with 2 cameras and room for 1 it is still 2, while one
    // record is written.
    EXPECT_EQ(MacVideoDevice_GetCount(), uint32_t(c.cameras));
    EXPECT_EQ(MacVideoDevice_Enum(records, c.capacity), c.written);
    for (int i = 0; i < c.written; ++i) {
      EXPECT_EQ(records[i].nDevIndex, i);
      EXPECT_EQ(std::wstring(records[i].szUniqueId), L"usb-cam-" + std::to_wstring(i));
      EXPECT_EQ(std::wstring(records[i].szName), L"Cam " + std::to_wstring(i));
      EXPECT_EQ(std::wstring(records[i].szDescription), L"Cam " + std::to_wstring(i) + L" camera");
    }
    EXPECT_EQ(records[c.written].nDevIndex, 77);
  }
  EXPECT_EQ(MacVideoDevice_Enum(nullptr, 4), 0);
}

// A successful answer does not prove that the index exists: with two cameras, index 5 gives the
// first one. It fails when the list is empty.
TEST_F(CameraEnumeration, AnIndexBeyondTheListGivesTheDefaultCamera) {
  AddCamera("usb-front", "Front", {{640, 480}});
  AddCamera("usb-back", "Back", {{640, 480}});
  VideoCamera cameras;
  platform::camera::CameraInfo camera;
  ASSERT_TRUE(cameras.cameraAtIndex(5, &camera));
  EXPECT_EQ(camera.uniqueId, "usb-front");
  ASSERT_TRUE(cameras.cameraAtIndex(1, &camera));
  EXPECT_EQ(camera.uniqueId, "usb-back");
  m_cameras.Remove("usb-front");
  m_cameras.Remove("usb-back");
  EXPECT_FALSE(cameras.cameraAtIndex(0, &camera));
}

// The same name is read two ways, as wide text in the record and as UTF-8 bytes from
// MacVideoDevice_GetName. \xC3\xA9 is the UTF-8 form of the é expected in the id.
TEST_F(CameraEnumeration, ANonAsciiNameArrivesUnchanged) {
  AddCamera("usb-\xC3\xA9", "Caméra frontale 前置 📷", {{640, 480}});
  VideoCapDevRecord record;
  ASSERT_EQ(MacVideoDevice_Enum(&record, 1), 1);
  EXPECT_EQ(std::wstring(record.szName), L"Caméra frontale 前置 📷");
  EXPECT_EQ(std::wstring(record.szUniqueId), L"usb-é");
  char name[1024] = {};
  EXPECT_EQ(MacVideoDevice_GetName(0, name), 0);
  EXPECT_STREQ(name, "Caméra frontale 前置 📷");
}

// The list is still empty at the first call, so the index is what gets refused. Once a camera is
// there, the null buffer is the one reason left to answer -1.
TEST_F(CameraEnumeration, GetNameRefusesANullBufferAndAnEmptyList) {
  char name[1024] = {};
  EXPECT_EQ(MacVideoDevice_GetName(0, name), -1);
  AddCamera("usb-a", "A", {{640, 480}});
  EXPECT_EQ(MacVideoDevice_GetName(0, nullptr), -1);
}

}  // namespace
