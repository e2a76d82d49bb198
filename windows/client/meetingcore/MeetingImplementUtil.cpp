/*
 * Logs XML commands in masked form, either as one line or cut into numbered pieces that each stay
 * within a fixed byte limit.
 */
#include "windows/client/meetingcore/MeetingImplementUtil.h"

#include <tinyxml.h>

#include <vector>

#include "base/Utf8Cut.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "windows/client/base/LogStatement.h"

namespace {
constexpr size_t kLineBytes = 3831;
}  // namespace

namespace MeetingImplementUtil {

void PrintXml(bool enabled, const TiXmlElement* element, bool split) {
  if (!enabled || !element) return;
  // The same masking as every other command line the client logs.
  const std::string text = CConfMsgProcessor::MaskedPrint(element);
  if (text.empty()) return;
  if (split) {
    PrintXmlPieces(text);
    return;
  }
  KQ_LOG("PrintXml:%s.\n", text.c_str());
}

}  // namespace MeetingImplementUtil

void PrintXmlPieces(const std::string& text) {
  if (text.empty()) return;
  // The cuts are collected first because every line shows the total, which is known only at the
  // end.
  std::vector<std::pair<size_t, size_t>> chunks;  // offset, length
  for (size_t at = 0; at < text.size();) {
    size_t length = WBASELIB::Utf8CutLength(text.data() + at, text.size() - at, kLineBytes);
    // Also guarantees progress: a length of 0 would repeat the loop forever. Cut by bytes, 8000
    // bytes give pieces of 3831, 3831 and 338, marked 1/3 to 3/3.
    if (length == 0) length = std::min(kLineBytes, text.size() - at);  // not UTF-8: cut by bytes
    chunks.emplace_back(at, length);
    at += length;
  }
  const size_t count = chunks.size();
  for (size_t i = 0; i < count; ++i) {
    std::string line = "PrintXml:";
    line.append(text, chunks[i].first, chunks[i].second);
    if (count == 1)
      line += "\n";
    else
      line += " /*[" + std::to_string(i + 1) + "/" + std::to_string(count) + "]*/\n";
    // Passed as an argument, so percent signs in the XML are not read as format directives.
    KQ_LOG("%s", line.c_str());
  }
}
