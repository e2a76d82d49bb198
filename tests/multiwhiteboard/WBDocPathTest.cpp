// Element paths: what the client builds reads back to the same place, and anything else
// names nothing.
#include <gtest/gtest.h>

#include "multiwhiteboard/WBDocPath.h"

namespace wbpath_test {

using namespace multiwhiteboard;

TEST(WBDocPathFormat, BuildsTheDocumentsForms) {
  const GUID g = {0x01020304, 0x0506, 0x0708, {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10}};
  // Board and object ids are unsigned in the code but printed as signed 32-bit numbers, so
  // 0x80000000 reads -2147483648 and 0xFFFFFFFF reads -1. The attribute is "ID" for boards and
  // objects but "Id" for pages, and the case matters when the path is read.
  EXPECT_EQ(WBItemPath(0x80000000u), "WBItem ID=-2147483648");
  EXPECT_EQ(WBObjPath(12, 3, 0xFFFFFFFFu), "WBItem ID=12/Doc/Page Id=3/Obj ID=-1");
  EXPECT_EQ(WBFilePath(5, g), "WBItem ID=5/FileList/File Guid={01020304-0506-0708-090a-0b0c0d0e0f10}");
  EXPECT_EQ(WBChildPath(7, "BkColor"), "WBItem ID=7/BkColor");
}

TEST(WBDocPathParse, Table) {
  // Reading is lenient about spaces around an attribute's name and after its '=', and about one
  // trailing slash. It is strict about letter case, about numbers that do not fit 32 bits
  // (4294967296 is 2^32) and about anything following a complete path. "-5" comes back as the
  // unsigned 0xFFFFFFFB.
  const struct {
    const char* path;
    WBPathKind kind;
    uint32_t board;
    int32_t page;
    uint32_t object;
  } cases[] = {
      {"", WBPathKind::Root, 0, 0, 0},
      {"WBSel", WBPathKind::Sel, 0, 0, 0},
      {"WBItem ID=12", WBPathKind::Item, 12, 0, 0},
      {"WBItem ID=-1", WBPathKind::Item, 0xFFFFFFFFu, 0, 0},
      {"WBItem   ID=  12", WBPathKind::Item, 12, 0, 0},
      {"WBItem ID=12/Tool", WBPathKind::Tool, 12, 0, 0},
      {"WBItem ID=12/Indicator", WBPathKind::Indicator, 12, 0, 0},
      {"WBItem ID=12/Scroll", WBPathKind::Scroll, 12, 0, 0},
      {"WBItem ID=12/Action", WBPathKind::Action, 12, 0, 0},
      {"WBItem ID=12/Rotate", WBPathKind::Rotate, 12, 0, 0},
      {"WBItem ID=12/BkColor", WBPathKind::BkColor, 12, 0, 0},
      {"WBItem ID=12/FileList", WBPathKind::FileList, 12, 0, 0},
      {"WBItem ID=12/Doc/Page Id=2", WBPathKind::Page, 12, 2, 0},
      {"WBItem ID=12/Doc/Page Id=2/Obj ID=-5", WBPathKind::Obj, 12, 2, 0xFFFFFFFBu},
      {"WBItem ID=12/FileList/File Guid={01020304-0506-0708-090a-0b0c0d0e0f10}", WBPathKind::File, 12, 0, 0},
      {"WBItem ID=12/FileList/File Guid=nope", WBPathKind::Unknown, 12, 0, 0},
      {"WBItem ID=12/Unknown", WBPathKind::Unknown, 12, 0, 0},
      {"WBItem ID=x12", WBPathKind::Unknown, 0, 0, 0},
      {"WBItem ID=4294967296", WBPathKind::Unknown, 0, 0, 0},
      {"WBItem Id=12", WBPathKind::Unknown, 0, 0, 0},
      {"WBItem", WBPathKind::Unknown, 0, 0, 0},
      {"WBItem ID=12/Doc/Page Id=2/Obj ID=5/More", WBPathKind::Unknown, 12, 2, 0},
      {"WBItem ID=12/Doc/Page Id=", WBPathKind::Unknown, 12, 0, 0},
      {"WBSel/Other", WBPathKind::Unknown, 0, 0, 0},
      {"WBItem ID=12/Tool/", WBPathKind::Tool, 12, 0, 0},
  };
  for (const auto& c : cases) {
    const WBDocPath p = ParseWBDocPath(c.path);
    EXPECT_EQ(p.kind, c.kind) << c.path;
    // For an Unknown path only the kind is compared, so the numbers in those rows are not checked
    // and callers should not infer a promise from them.
    if (p.kind == WBPathKind::Unknown) continue;
    EXPECT_EQ(p.board, c.board) << c.path;
    EXPECT_EQ(p.page, c.page) << c.path;
    EXPECT_EQ(p.object, c.object) << c.path;
  }
}

TEST(WBDocPathParse, WhatTheClientBuildsReadsBack) {
  // The boards lie at the edges of the signed and unsigned ranges. The XOR gives each object an id
  // different from its board's, so mixing up the two fields would fail: board 0xFFFFFFFF goes with
  // object 0xFFFFAAAA, written as -21846.
  for (uint32_t board : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    const WBDocPath p = ParseWBDocPath(WBObjPath(board, 9999, board ^ 0x5555u));
    EXPECT_EQ(p.kind, WBPathKind::Obj);
    EXPECT_EQ(p.board, board);
    EXPECT_EQ(p.page, 9999);
    EXPECT_EQ(p.object, board ^ 0x5555u);
  }
}

}  // namespace wbpath_test
