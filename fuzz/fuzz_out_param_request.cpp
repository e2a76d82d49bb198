// The output request of a live push (4103) as Kelpdesk reads it from the link: parsed as
// the stream manager parses every body, read field by field, and its push URLs masked as
// the log line shows them.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/WXmlParser.h"
#include "windows/assistant/RtmpUrlText.h"
#include "windows/assistant/streammanager/OutParamRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (WXmlParser_EndsInOpenTag(text.c_str(), static_cast<uint32_t>(size))) return 0;
  TiXmlElement request("");
  if (WXmlParser_LoadCommand(&request, text.c_str(), static_cast<int>(size)) == nullptr) return 0;
  streammanager::OutParamRequest out;
  streammanager::ReadOutParamHead(&request, &out);
  streammanager::ReadOutParamBody(&request, &out);
  size_t shown = 0;
  for (const std::string& url : out.urls) shown += streammanager::MaskedRtmpUrl(url).size();
  return shown == SIZE_MAX ? 1 : 0;
}
