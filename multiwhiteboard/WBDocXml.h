#pragma once
// A board as the document holds it: the `WBItem` element with its status children and
// its `Doc` of pages and objects, written from and read into WB_DATA. Functions of their
// arguments.
#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "multiwhiteboard/WBData.h"

namespace multiwhiteboard {

// Board names travel as at most this many bytes, cut at a character boundary.
inline constexpr size_t kWBNameLimit = 1039;

// The whole board; without objects its pages go empty (they then follow page by page).
std::unique_ptr<TiXmlElement> BuildWBItemXml(uint32_t boardId, const WB_DATA& data, bool withObjects);
// The `Doc` child alone.
std::unique_ptr<TiXmlElement> BuildWBDocXml(const WB_DATA& data, bool withObjects);

// Fills the document part of data from a received `Doc`: pages appended, their
// backgrounds and objects read. False (data unchanged) when `Count`, `Width` or `Height`
// is missing, `Count` is not 1 to kWBMaxPages.
bool ReadWBDocXml(const TiXmlElement* doc, WB_DATA* data);
// Reads one Page element into the board's page of its Id (background and objects); false
// for an Id that is not a page of the board. An empty element makes no page.
bool ReadWBPageXml(const TiXmlElement* pageXml, WB_DATA* data);

// One `File` of a board's file list.
struct WBFileNode {
  GUID guid{};
  std::string link;
  uint16_t appId = 0;
  uint32_t checkCode = 0;
};
std::unique_ptr<TiXmlElement> BuildWBFileXml(const WBFileNode& file);
// False when a key is missing or the GUID is no GUID text.
bool ReadWBFileXml(const TiXmlElement* file, WBFileNode* out);

// The name cut to kWBNameLimit bytes without splitting a character.
std::string WBBoundedName(const std::string& name);

}  // namespace multiwhiteboard
