/*
 * Cuts a line stroke into sections by printed size, not by point count. A section costs a fixed
 * head, measured once, plus the text of each point; points are added until the next would pass the
 * limit. Neighbouring sections share one point.
 */
#include "multiwhiteboard/WBStrokeSplit.h"

#include <cstdio>
#include <sstream>

#include "multiwhiteboard/WBGraphicsObjXml.h"

namespace multiwhiteboard {

namespace {

std::unique_ptr<WBLineGraphics> Section(const WBLineGraphics& stroke, size_t from, size_t count) {
  std::unique_ptr<WBLineGraphics> section(static_cast<WBLineGraphics*>(CreateWBGraphicsObj(stroke.m_obj_type)));
  if (section == nullptr) section = std::make_unique<WBLineGraphics>();
  // The new object's own id is put back after the copy, so sections do not all carry the stroke's
  // id.
  const uint32_t id = section->m_id;
  CopyWBGraphicsObj(section.get(), &stroke);
  section->m_id = id;
  section->m_point.assign(stroke.m_point.begin() + static_cast<ptrdiff_t>(from),
                        stroke.m_point.begin() + static_cast<ptrdiff_t>(from + count));
  return section;
}

// The printed length of one point element, as the writer prints it.
size_t PtSize(size_t id, const WBPoint& p) {
  char text[80];
  const int n = std::snprintf(text, sizeof(text), "<Pt Id=\"%zu\" X=\"%d\" Y=\"%d\" />", id, p.x, p.y);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

size_t WBObjXmlSize(const WBGraphicsObj& obj) {
  auto e = WriteWBGraphicsObjXml(&obj);
  if (e == nullptr) return 0;
  std::ostringstream os;
  os << *e;
  return os.str().size();
}

std::vector<std::unique_ptr<WBGraphicsObj>> SplitWBStroke(const WBGraphicsObj& stroke, size_t maxXmlBytes) {
  std::vector<std::unique_ptr<WBGraphicsObj>> out;
  const auto* line = dynamic_cast<const WBLineGraphics*>(&stroke);
  if (line == nullptr || WBObjFamilyOf(stroke.m_obj_type) != WBObjFamily::Line) return out;
  // A stroke the writer refuses, such as one with too few points, ends here, before the first two
  // points are used below.
  if (WBObjXmlSize(stroke) == 0) return out;
  const size_t n = line->m_point.size();
  // Everything but the points, measured once; the slack covers a longer id.
  const size_t head = WBObjXmlSize(*Section(*line, 0, 2)) - PtSize(1, line->m_point[0]) - PtSize(2, line->m_point[1]) + 12;
  size_t from = 0;
  while (from + 1 < n) {
    size_t size = head;
    size_t count = 0;
    while (from + count < n && size + PtSize(count + 1, line->m_point[from + count]) <= maxXmlBytes) {
      size += PtSize(count + 1, line->m_point[from + count]);
      ++count;
    }
    // One point would make the step below 0 and the loop endless. Sections already built are
    // dropped too: the result is whole or empty.
    if (count < 2) return {};
    auto section = Section(*line, from, count);
    if (out.empty()) section->m_id = stroke.m_id;
    out.push_back(std::move(section));
    // With 5 points and room for 3, the sections hold points 0-2 and 2-4; from is then 4 and the
    // loop ends.
    from += count - 1;  // the next section starts where this one ends
  }
  return out;
}

}  // namespace multiwhiteboard
