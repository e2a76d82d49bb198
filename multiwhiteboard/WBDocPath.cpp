/*
 * Translates between path texts such as "WBItem ID=5/Doc/Page Id=2/Obj ID=7" and their parsed
 * form. SplitWBPath cuts a path into segments, and ParseWBDocPath matches them from the board
 * inwards, setting the kind once the whole path fits. The builders extend one another the same
 * way, so a name changed in them must change in the parser too.
 */
#include "multiwhiteboard/WBDocPath.h"

#include <charconv>
#include <cstring>

#include "multiwhiteboard/WBGraphicsObjXml.h"

namespace multiwhiteboard {

namespace {

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// A null attribute demands a segment without one: "Doc" matches, "Doc Id=1" does not.
bool Is(const WBPathSegment& s, const char* name, const char* attribute) {
  return s.name == name && s.attribute == (attribute != nullptr ? attribute : "");
}

// Ids are written as signed numbers: 4294967295 becomes "-1", which ParseWBNumber turns back into
// the same 32 bits.
std::string Number(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }

}  // namespace

bool ParseWBNumber(std::string_view text, uint32_t* out) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // The whole text must be a number, so "12a" fails. Both signed and unsigned spellings fit the
  // range: "-1" and "4294967295" give the same value.
  if (text.empty() || ec != std::errc() || ptr != end || v < INT32_MIN || v > int64_t{UINT32_MAX}) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

std::vector<WBPathSegment> SplitWBPath(std::string_view path) {
  std::vector<WBPathSegment> out;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    // A slash at the end adds no segment, but a leading or doubled one leaves a segment with an
    // empty name, which matches nothing below.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    WBPathSegment s;
    const size_t blank = seg.find(' ');
    s.name = std::string(seg.substr(0, blank));
    if (blank != std::string_view::npos) {
      std::string_view rest = SkipBlanks(seg.substr(blank + 1));
      const size_t eq = rest.find('=');
      s.attribute = std::string(rest.substr(0, eq));
      // The value runs to the end of the segment, later blanks included; only blanks in front of
      // it are dropped.
      if (eq != std::string_view::npos) s.value = std::string(SkipBlanks(rest.substr(eq + 1)));
    }
    out.push_back(std::move(s));
  }
  return out;
}

WBDocPath ParseWBDocPath(std::string_view path) {
  WBDocPath out;
  const auto segs = SplitWBPath(path);
  if (segs.empty()) {
    out.kind = WBPathKind::Root;
    return out;
  }
  if (segs.size() == 1 && Is(segs[0], "WBSel", nullptr)) {
    out.kind = WBPathKind::Sel;
    return out;
  }
  if (!Is(segs[0], "WBItem", "ID") || !ParseWBNumber(segs[0].value, &out.board)) return out;
  if (segs.size() == 1) {
    out.kind = WBPathKind::Item;
    return out;
  }
  const WBPathSegment& s1 = segs[1];
  if (segs.size() == 2) {
    static const struct {
      const char* name;
      WBPathKind kind;
    } kChildren[] = {{"FileList", WBPathKind::FileList}, {"Tool", WBPathKind::Tool},     {"Indicator", WBPathKind::Indicator},
                     {"Scroll", WBPathKind::Scroll},     {"Action", WBPathKind::Action}, {"Rotate", WBPathKind::Rotate},
                     {"BkColor", WBPathKind::BkColor},   {"Doc", WBPathKind::Doc}};
    for (const auto& c : kChildren) {
      if (Is(s1, c.name, nullptr)) out.kind = c.kind;
    }
    // A name outside the table leaves the kind as it was, though the board is already filled in;
    // look at the kind before using the other fields.
    return out;
  }
  if (segs.size() == 3 && Is(s1, "FileList", nullptr) && Is(segs[2], "File", "Guid")) {
    if (ParseWBGuidText(segs[2].value.c_str(), &out.file)) out.kind = WBPathKind::File;
    return out;
  }
  if (!Is(s1, "Doc", nullptr) || !Is(segs[2], "Page", "Id")) return out;
  uint32_t page = 0;
  if (!ParseWBNumber(segs[2].value, &page)) return out;
  // No range check here: "0" and "-1" pass as page numbers, and WB_DATA::Page answers null for
  // them.
  out.page = static_cast<int32_t>(page);
  if (segs.size() == 3) {
    out.kind = WBPathKind::Page;
  } else if (segs.size() == 4 && Is(segs[3], "Obj", "ID") && ParseWBNumber(segs[3].value, &out.object)) {
    out.kind = WBPathKind::Obj;
  }
  return out;
}

std::string WBItemPath(uint32_t board) { return "WBItem ID=" + Number(board); }
std::string WBDocNodePath(uint32_t board) { return WBItemPath(board) + "/Doc"; }
std::string WBFileListPath(uint32_t board) { return WBItemPath(board) + "/FileList"; }
std::string WBFilePath(uint32_t board, const GUID& file) { return WBFileListPath(board) + "/File Guid=" + WBGuidText(file); }
std::string WBPagePath(uint32_t board, int32_t page) {
  return WBItemPath(board) + "/Doc/Page Id=" + std::to_string(page);
}
std::string WBObjPath(uint32_t board, int32_t page, uint32_t object) {
  return WBPagePath(board, page) + "/Obj ID=" + Number(object);
}
std::string WBChildPath(uint32_t board, const char* child) { return WBItemPath(board) + "/" + child; }

}  // namespace multiwhiteboard
