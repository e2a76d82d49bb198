#pragma once
// The records of one board: its status and document (WB_DATA) and its pages (WB_PAGE),
// as the user interface mirrors them, with the background colour table. A board's
// records are used by one thread at a time (the whiteboard's dispatcher).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/wtypes.h"
#include "multiwhiteboard/WBGraphicsObj.h"

namespace multiwhiteboard {

struct WBSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const WBSize&) const = default;
};

struct WB_PAGE {
  int32_t m_page_index = 1;
  WBSize m_page_size{800, 1024};
  uint8_t m_is_save_bgstream = 0;
  std::unique_ptr<WBPictureGraphics> m_bg;
  std::vector<std::unique_ptr<WBGraphicsObj>> m_graphicsobj_list;

  // The object with this id, or null.
  WBGraphicsObj* Find(uint32_t id) const;
  // Removes and deletes it; false when absent.
  bool Remove(uint32_t id);
};

// A received document of more pages than this is refused.
inline constexpr int32_t kWBMaxPages = 9999;
// Objects one page holds; a peer's objects past it are refused.
inline constexpr size_t kWBMaxPageObjects = 10000;

struct WB_DATA {
  // Status.
  int32_t m_page = 1;
  uint32_t m_userId = 0;
  int32_t m_rightsIndex = 0;
  int32_t m_zoom = -1;
  int32_t m_rotationangle = 0;
  int32_t m_bkcolor_index = 0;
  uint32_t m_bkcolor = 0xFFFFFF;
  WBPoint m_indicator_point;
  WBPoint m_lefttop_position;
  std::string m_name;
  // Document.
  int32_t m_page_count = 1;
  WBSize m_page_size{800, 1024};
  int32_t m_doc_type = 1;
  uint8_t m_is_save_stream_in_page = 0;
  GUID m_file_guid{};
  std::string m_file_path;
  std::string m_file_name;
  std::string m_filext_name;
  // One entry a page, in order; a page is made when it is first used (Page), so an
  // entry is null for a page nothing has touched yet.
  std::vector<std::unique_ptr<WB_PAGE>> m_page_vector;

  // Pages count from 1; null for 0 or past the last. A page not made yet is made, of the
  // document's page size.
  WB_PAGE* Page(int32_t index);
  // The page when it was made; null otherwise.
  const WB_PAGE* FindPage(int32_t index) const;
  const WB_PAGE* Page(int32_t index) const { return FindPage(index); }
  // Announces count more pages of the document's page size; none is made yet.
  void AppendPages(int32_t count);
};

// The background colour of an index 0 to 5; false (out untouched) for any other.
bool GetBkColorByIndex(int32_t index, uint32_t* out);
// The index of a colour of the table; false for any other colour.
bool GetBkColorIndex(uint32_t colour, int32_t* out);

// A quarter turn: direction 0 adds 90 degrees, 1 takes 90 away, others leave the angle.
// Whole turns are taken out once past 359 either way, keeping the sign.
int32_t TurnWBAngle(int32_t angle, int32_t direction);

}  // namespace multiwhiteboard
