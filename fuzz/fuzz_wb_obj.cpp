// An `Obj` element as a peer sends it. Whatever the reader accepts must write back and
// read back to the same text: a board that applies it and one that loads it agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBXml.h"

namespace {
std::string PrintObj(const TiXmlElement& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TiXmlDocument doc;
  if (!multiwhiteboard::ParseWBXml(text.c_str(), text.size(), &doc)) return 0;
  for (const TiXmlElement* e = doc.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    auto obj = multiwhiteboard::ReadWBGraphicsObjXml(e);
    if (obj == nullptr) continue;
    auto written = multiwhiteboard::WriteWBGraphicsObjXml(obj.get());
    if (written == nullptr) std::abort();
    const std::string once = PrintObj(*written);
    TiXmlDocument again;
    again.Parse(once.c_str());
    auto back = multiwhiteboard::ReadWBGraphicsObjXml(again.RootElement());
    if (back == nullptr) std::abort();
    auto rewritten = multiwhiteboard::WriteWBGraphicsObjXml(back.get());
    if (rewritten == nullptr || PrintObj(*rewritten) != once) std::abort();
  }
  return 0;
}
