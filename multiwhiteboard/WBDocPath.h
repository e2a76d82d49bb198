#pragma once
// Element paths of the whiteboard document ("WBItem ID=12/Doc/Page Id=2/Obj ID=-5"):
// segments split at "/", each an element name with at most one attribute. The client
// builds and reads only the forms below. Functions of their arguments.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/wtypes.h"

namespace multiwhiteboard {

struct WBPathSegment {
  std::string name;
  std::string attribute;  // empty when the segment has none
  std::string value;
};

// The segments in order; "" gives none.
std::vector<WBPathSegment> SplitWBPath(std::string_view path);

enum class WBPathKind {
  Root,       // "" : the document
  Sel,        // "WBSel"
  Item,       // "WBItem ID=%d"
  FileList,   // .../FileList
  Doc,        // .../Doc: the pages of a board too large for one frame
  File,       // .../FileList/File Guid=%S
  Page,       // .../Doc/Page Id=%d
  Obj,        // .../Doc/Page Id=%d/Obj ID=%d
  Tool,       // .../Tool and the other single children below
  Indicator,
  Scroll,
  Action,
  Rotate,
  BkColor,
  Unknown,    // any other path: the edit is a no-op
};

struct WBDocPath {
  WBPathKind kind = WBPathKind::Unknown;
  uint32_t board = 0;
  int32_t page = 0;
  uint32_t object = 0;
  GUID file{};
};

WBDocPath ParseWBDocPath(std::string_view path);

std::string WBItemPath(uint32_t board);
std::string WBFileListPath(uint32_t board);
std::string WBFilePath(uint32_t board, const GUID& file);
std::string WBPagePath(uint32_t board, int32_t page);
std::string WBDocNodePath(uint32_t board);
std::string WBObjPath(uint32_t board, int32_t page, uint32_t object);
// "WBItem ID=%d/<child>" for Tool, Indicator, Scroll, Action, Rotate and BkColor.
std::string WBChildPath(uint32_t board, const char* child);

// A number printed as "%d", read back to the same 32 bits; false for anything else.
bool ParseWBNumber(std::string_view text, uint32_t* out);

}  // namespace multiwhiteboard
