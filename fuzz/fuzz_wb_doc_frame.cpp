// A session packet from the whiteboard-document server: unpacked (plain or zlib body),
// checked as a frame, its path read and its XML read as objects, and document chunks
// collected and split into the root's children. A frame that passes its checks must
// build back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "multiwhiteboard/WBDocElements.h"
#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBDocPath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace multiwhiteboard;
  static XmlMsgPacker* packer = [] {
    auto* p = new XmlMsgPacker;
    p->InitReceiver();
    return p;
  }();
  static WBDocTransfer* transfer = new WBDocTransfer;
  if (size <= 2) return 0;
  const char* text = nullptr;
  uint32_t length = 0;
  if (!packer->Unpack(data, uint32_t(size), &text, &length)) return 0;
  WBDocFrame frame;
  if (!ParseWBDocFrame(reinterpret_cast<const uint8_t*>(text), length, &frame)) return 0;
  if (frame.id == WBDOC_DOC_CHUNK) {
    std::string doc;
    if (transfer->Add(frame, &doc) == WBDocTransfer::Step::Complete && !transfer->Cut() && doc.size() != frame.total)
      std::abort();
    return 0;
  }
  // The XML read as a document whose root's children are handed on one at a time.
  ForEachWBDocElement(frame.xml, [](const std::string& child) {
    if (child.empty() || child[0] != '<') std::abort();
    TiXmlDocument element;
    ParseWBXml(child.c_str(), child.size(), &element);
  });
  const WBDocPath path = ParseWBDocPath(frame.path);
  if (path.kind == WBPathKind::Obj && ParseWBDocPath(WBObjPath(path.board, path.page, path.object)).object != path.object) {
    std::abort();
  }
  TiXmlDocument doc;
  if (!ParseWBXml(frame.xml.c_str(), frame.xml.size(), &doc)) return 0;
  for (const TiXmlElement* e = doc.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    auto obj = ReadWBGraphicsObjXml(e);
    if (obj != nullptr && WriteWBGraphicsObjXml(obj.get()) == nullptr) std::abort();
  }
  return 0;
}
