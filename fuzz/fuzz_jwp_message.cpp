// A message as the access point or the older gateway sends it: the first byte picks the
// form (bit 0: XML). JSON is parsed, its envelope and every member read by the shared
// rules, and a group media list walked; XML is parsed as a command and its fields read.
// Both are masked as they would be for the log, and handed to the business handlers that
// read them without the connection: presence and invitations for JSON ("PS", "GS"), the
// stream business's gateway commands for XML.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/av_business.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "Sonvix/wmultiavmp/jwp_port/online_business.h"
#include "base/WXmlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  volatile size_t sink = jwp_port::MaskSecrets(text, length).size();
  if (data[0] & 1) {
    TiXmlElement element("");
    if (!jwp_port::ParseXmlCommand(text, length, &element)) return 0;
    uint16_t id = 0;
    int number = 0;
    char version[128];
    WXmlParser_GetCommand(&element, &id);
    for (const char* name : {"Result", "MixerUserID", "CheckCode"}) WXmlParser_GetIntValue(&element, name, &number);
    WXmlParser_GetStringValue(&element, "CpVersion", version, sizeof(version));
    sink = sink + id + size_t(number);
    static jwp_port::AvBusinessImpl av(nullptr);  // its XML handler uses no connection
    sink = sink + size_t(av.HandleXml(&element));
    return 0;
  }
  rapidjson::Document document;
  if (!jwp_port::ParseJsonObject(text, length, &document)) return 0;
  const char* business = jwp_port::ReadString(document, "business");
  sink = sink + (business ? std::string(business).size() : 0) + size_t(jwp_port::ReadInt(document, "id", 0)) +
         size_t(jwp_port::ReadResult(document)) + jwp_port::ReadSeqId(document) + jwp_port::ReadMsgId(document);
  std::vector<WBASELIB::TStringBase<char>> ids;
  std::vector<sonvix::JwpMediaRecord> media;
  jwp_port::ReadGroupMediaList(document, &ids, &media);
  for (const auto& m : media) sink = sink + size_t(m.mediaType) + size_t(m.userId.GetLength());
  // Its handler uses no connection; the invitations it keeps stay bounded across runs.
  static jwp_port::OnlineBusinessImpl online(nullptr);
  if (business) sink = sink + size_t(online.HandleBusiness(business, jwp_port::ReadInt(document, "id", 0), document));
  (void)sink;
  return 0;
}
