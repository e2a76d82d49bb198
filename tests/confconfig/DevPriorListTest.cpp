// The device priority list: DevPriorlist.xml as the user writes it, the files that are
// missing or broken, and which present device the list prefers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/DevPriorList.h"
#include "tests/support/TempDir.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::string PriorityFile(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root><PriorityItem>" + items + "</PriorityItem></Root>\n";
}

std::vector<std::string> Entries(const DevPriorList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(std::to_string(list.GetKind(i)) + ":" + list.GetName(i));
  return out;
}

}  // namespace

TEST(DevPriorList, AMissingFileIsCreatedWithTheDeclarationAndAnEmptyRoot) {
  testsupport::TempDir dir;
  const std::string path = dir / "DevPriorlist.xml";
  DevPriorList list;
  ASSERT_TRUE(list.Load(path.c_str()));
  EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root />\n");
  EXPECT_EQ(list.GetCount(), 0);
  for (int32_t kind : {2, 3, 4}) EXPECT_EQ(list.FindPreferred(kind, {"Mic"}, {"Speaker"}, {{7, L"Cam"}}), -1);
}

TEST(DevPriorList, ReadsEachKindInIndexOrderUpToItsFirstMissingOrEmptyEntry) {
  struct Case {
    const char* what;
    std::string items;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"kinds in fixed order, whatever the file's order",
       "<Camera_0>Front</Camera_0><Speaker_0>Out</Speaker_0><Microphone_1>Second</Microphone_1>"
       "<Microphone_0>First</Microphone_0>",
       {"2:First", "2:Second", "3:Out", "4:Front"}},
      {"an empty entry 0 ends its kind", "<Microphone_0></Microphone_0><Microphone_1>Later</Microphone_1>"
                                         "<Speaker_0>Out</Speaker_0>",
       {"3:Out"}},
      {"a gap ends its kind", "<Camera_0>A</Camera_0><Camera_2>C</Camera_2>", {"4:A"}},
      {"other names are not entries", "<Microphone>x</Microphone><Microphone_a>y</Microphone_a><Speaker_00>z</Speaker_00>",
       {}},
      {"names outside ASCII stay byte for byte", "<Microphone_0>Mikrofon \xC3\xBC \xE6\x97\xA5</Microphone_0>",
       {"2:Mikrofon \xC3\xBC \xE6\x97\xA5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const std::string path = dir / "DevPriorlist.xml";
    WriteFile(path, PriorityFile(c.items));
    DevPriorList list;
    ASSERT_TRUE(list.Load(path.c_str()));
    EXPECT_EQ(Entries(list), c.entries);
    EXPECT_EQ(ReadFile(path), PriorityFile(c.items)) << "the client never writes entries";
  }
}

TEST(DevPriorList, EntriesOutsideThePriorityItemSectionAreNotRead) {
  testsupport::TempDir dir;
  const std::string path = dir / "DevPriorlist.xml";
  WriteFile(path, "<?xml version=\"1.0\"?>\n<Root><Other><Microphone_0>Mic</Microphone_0></Other></Root>\n");
  DevPriorList list;
  ASSERT_TRUE(list.Load(path.c_str()));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(DevPriorList, ABrokenFileIsKeptAsideAndTheListStartsEmpty) {
  for (const std::string& broken : {std::string("<Root><PriorityItem><Microphone_0>Mic"), std::string("\xFF\xFE\x00<", 4),
                                   std::string("<Other/>")}) {
    testsupport::TempDir dir;
    const std::string path = dir / "DevPriorlist.xml";
    WriteFile(path, broken);
    DevPriorList list;
    EXPECT_TRUE(list.Load(path.c_str()));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_NE(ReadFile(path).find("<Root"), std::string::npos);
  }
}

TEST(DevPriorList, APathThatCanNeitherBeOpenedNorCreatedFails) {
  testsupport::TempDir dir;
  DevPriorList list;
  list.Add(DevPriorList::kMicrophone, "kept from before");
  EXPECT_FALSE(list.Load((dir / "no-such-folder/DevPriorlist.xml").c_str()));
  std::filesystem::create_directory(dir / "DevPriorlist.xml");
  EXPECT_FALSE(list.Load((dir / "DevPriorlist.xml").c_str()));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(DevPriorList, PositionsOutsideTheListGiveKindOneAndNoName) {
  DevPriorList list;
  list.Add(DevPriorList::kSpeaker, "Out");
  EXPECT_EQ(list.GetKind(0), 3);
  EXPECT_STREQ(list.GetName(0), "Out");
  for (int32_t position : {-1, 1, 1000}) {
    EXPECT_EQ(list.GetKind(position), 1);
    EXPECT_EQ(list.GetName(position), nullptr);
  }
}

TEST(DevPriorList, TheFirstListedDeviceThatIsPresentWins) {
  const std::vector<std::string> capture = {"Built-in", "USB Headset", "Webcam Mic"};
  const std::vector<std::string> play = {"Built-in Out", "USB Headset"};
  const std::vector<CameraDescription> cameras = {{11, L"FaceTime HD Camera"}, {23, L"Logitech C920 Pro"}};
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::string>> entries;
    int32_t kind;
    int32_t expected;
  };
  const Case cases[] = {
      {"absent first microphone, present second", {{2, "Gone"}, {2, "Webcam Mic"}, {2, "Built-in"}}, 2, 2},
      {"names must match whole", {{2, "USB"}, {2, "built-in"}}, 2, -1},
      {"speakers look at the playback names", {{2, "Built-in Out"}, {3, "USB Headset"}}, 3, 1},
      {"another kind's entries are passed over", {{3, "USB Headset"}}, 2, -1},
      {"a camera is found by a part of its name and answers its id", {{4, "Gone"}, {4, "C920"}}, 4, 23},
      {"the first camera containing the name", {{4, "Camera"}}, 4, 11},
      {"a camera name is compared as wide text", {{4, "Logitech C920 Pro and more"}}, 4, -1},
      {"kind 1", {{2, "Built-in"}}, 1, -1},
      {"an unknown kind", {{5, "Built-in"}}, 5, -1},
      {"an empty list", {}, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DevPriorList list;
    for (const auto& [kind, name] : c.entries) list.Add(kind, name.c_str());
    EXPECT_EQ(list.FindPreferred(c.kind, capture, play, cameras), c.expected);
  }
}

TEST(DevPriorList, ACameraNamedOutsideAsciiIsFoundFromItsUtf8Entry) {
  DevPriorList list;
  list.Add(DevPriorList::kCamera, "Kamera \xC3\xBC");
  EXPECT_EQ(list.FindPreferred(4, {}, {}, {{5, L"Integrierte Kamera \u00FC (USB)"}}), 5);
}
