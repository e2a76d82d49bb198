// A command of the platform's "MDS" business as the access point delivers it: parsed as
// JSON and handed to the quality reporter, which reads "msg", its type, sequence and
// data, checks a dispatch's target address link and answers through its connection.
#include <cstddef>
#include <cstdint>

#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "tests/wmultiavmp/AvmpFakeConnection.h"

namespace {

jwp_port::CJwpMds& Reporter() {
  static avmptest::FakeJwpConnection connection(false);
  static jwp_port::CJwpMds* mds = [] {
    auto* made = new jwp_port::CJwpMds();
    // Without a factory Init stops before its thread, keeping the connection.
    made->Init(&connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    made->AddRecvMedia(1, "a1", 7, "2002");
    made->AddRecvMedia(2, "v1", 8, "2003");
    return made;
  }();
  return *mds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rapidjson::Document document;
  if (!jwp_port::ParseJsonObject(reinterpret_cast<const char*>(data), size, &document)) return 0;
  Reporter().HandleBusiness("MDS", 22000, document);
  return 0;
}
