#pragma once
// One whiteboard's opening state as the core announces it: the view state, the document
// and its pages with their objects. Plain values, filled on the core's notice thread and
// read only on the main thread after the hand-over; nobody changes them afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSGeometry.h"
#include "ui/whiteboard/objects/WBGraphics.h"

class WBStatusData {
 public:
  int32_t m_page = 1;  // from 1
  int32_t m_userId = 0;
  int32_t m_rightsIndex = 0;  // 0: none
  int32_t m_zoom = -1;        // percent; -1 until the core reports one
  int32_t m_rotationangle = 0;
  int32_t m_bkcolor_index = 0;  // 0 white ... 5 black, as the colour menu
  int64_t m_bkcolor = 0;        // core colour encoding
  NSPoint m_indicator_point{};
  NSPoint m_lefttop_position{};
  std::string m_name;
};

class WBPageData {
 public:
  int32_t m_page_index = 0;  // from 1
  NSSize m_page_size{800, 1024};
  bool m_is_save_bgstream = false;
  std::shared_ptr<WBPictureGraphics> m_bg = std::make_shared<WBPictureGraphics>();
  std::vector<std::shared_ptr<WBGraphicsObj>> m_graphicsobj_list;
};

class WBDocData {
 public:
  int32_t m_page_count = 0;  // the core's own count
  NSSize m_page_size{800, 1024};
  int32_t m_doc_type = 1;
  bool m_is_save_stream_in_page = false;
  std::string m_file_guid;  // GUID text
  std::string m_file_path;
  std::string m_file_name;  // empty for a plain whiteboard
  std::string m_filext_name;
  std::vector<std::shared_ptr<WBPageData>> m_page_vector;  // element 0 is page 1
};

class WBData {
 public:
  std::shared_ptr<WBStatusData> m_status = std::make_shared<WBStatusData>();
  std::shared_ptr<WBDocData> m_document = std::make_shared<WBDocData>();
};
