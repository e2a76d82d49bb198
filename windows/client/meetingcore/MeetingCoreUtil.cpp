#include "windows/client/meetingcore/MeetingCoreUtil.h"

#include <algorithm>
#include <iterator>
#include <regex>
#include <utility>
#include <vector>

#include "base/charset.h"
#include "base/guid_text.h"
#include "windows/client/base/LogStatement.h"

namespace meetingcore {

namespace {

// iconv over the whole byte range, so zero characters inside the text are kept.
template <class Out, class In>
bool ConvertWhole(const char* from, const char* to, const In& text, Out* out) {
  using Unit = typename Out::value_type;
  const size_t inBytes = text.size() * sizeof(typename In::value_type);
  // UTF-8 takes at most 4 bytes per character, UTF-32 exactly 4.
  std::vector<Unit> buffer((inBytes * 4) / sizeof(Unit) + 4);
  const uint32_t written = WBASELIB::ConvertCharset(from, to, text.data(), uint32_t(inBytes), buffer.data(),
                                                    uint32_t(buffer.size() * sizeof(Unit)));
  out->clear();
  if (written == 0) return false;
  out->assign(buffer.data(), written / sizeof(Unit));
  return true;
}

}  // namespace

bool Utf8ToWString(const std::string& text, std::wstring* out) {
  if (!out || text.empty()) return true;
  if (ConvertWhole("UTF-8", "UTF-32LE", text, out)) return true;
  KQ_LOG("Utf8ToWString: a text of %zu bytes is not UTF-8.\n", text.size());
  return false;
}

bool WStringToUtf8(const std::wstring& text, std::string* out) {
  if (!out || text.empty()) return true;
  if (ConvertWhole("UTF-32LE", "UTF-8", text, out)) return true;
  KQ_LOG("WStringToUtf8: a text of %zu characters does not convert.\n", text.size());
  return false;
}

void GuidToWString(const GUID& guid, std::wstring* out) {
  if (!out) return;
  wchar_t text[40] = {};
  if (WBASELIB::GuidToWideString(&guid, text, int(std::size(text))) == 0) return;
  out->assign(text);
}

void StripInvalidFileNameChars(std::wstring* text) {
  if (!text) return;
  static const std::wregex kInvalid(L"[\\\\/:*?\"<>|]+");
  // The matcher recurses once per character of a run: slices keep that depth bounded
  // whatever the text, and removing characters slice by slice removes the same ones.
  constexpr size_t kSlice = 1024;
  std::wstring cleaned;
  cleaned.reserve(text->size());
  for (size_t at = 0; at < text->size(); at += kSlice)
    cleaned += std::regex_replace(text->substr(at, kSlice), kInvalid, L"");
  *text = std::move(cleaned);
}

size_t WStringListDifference(const std::list<std::wstring>& a, const std::list<std::wstring>& b,
                             std::list<std::wstring>* out) {
  if (!out) return 0;
  out->clear();
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(*out));
  return out->size();
}

}  // namespace meetingcore
