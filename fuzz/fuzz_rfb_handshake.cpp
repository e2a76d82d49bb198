// A peer's handshake bytes as our server or our client reads them: version, security
// types, the VncAuth challenge or response, the security result, ClientInit or
// ServerInit and the first messages. The first byte picks the side and its options;
// the next bytes cut the rest into chunks that arrive one after another, so that every
// step also sees its message split. Every failure must be a thrown rdr::Exception.
#include <cstddef>
#include <cstdint>

#include "rdr/Exception.h"
#include "rdr/MemOutStream.h"
#include "rdr/QueueInStream.h"
#include "rfb/CConnection.h"
#include "rfb/Password.h"
#include "rfb/SConnection.h"
#include "rfb/SSecurityFactoryStandard.h"
#include "rfb/ServerCore.h"

namespace {

class FuzzServer : public rfb::SConnection {
 public:
  FuzzServer() : rfb::SConnection(rfb::SSecurityFactoryStandard::instance(), false) {
    cp.width = 16;
    cp.height = 8;
  }
  void SetClientRights(int) override {}
};

class FuzzClient : public rfb::CConnection {
 public:
  rfb::CSecurity* CreateSecurity(int secType) override {
    if (secType == 2) return new rfb::CSecurityVncAuth("fuzz");
    return new rfb::CSecurityNone();
  }
};

template <typename Step>
bool Feed(rdr::QueueInStream& in, const uint8_t* data, size_t size, Step step) {
  in.append(data, size);
  while (in.avail() > 0) {
    in.mark();
    const size_t before = in.pos();
    try {
      step();
    } catch (rdr::EndOfStream&) {
      in.rewind();
      return true;
    } catch (rdr::Exception&) {
      return false;
    }
    if (in.pos() == before) return true;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const uint8_t chunk = uint8_t(1 + data[1] % 32);
  data += 2;
  size -= 2;
  rdr::QueueInStream in;
  rdr::MemOutStream out;

  if (options & 1) {
    static const char* const kTypes[4] = {"None", "VncAuth", "VncAuth,None", ""};
    rfb::Server::securityTypes.setParam(kTypes[(options >> 1) & 3]);
    rfb::Server::protocol3_3.setParam((options & 8) != 0);
    rfb::PlainPasswd plain("fuzz");
    rfb::ObfuscatedPasswd obf(plain);
    rfb::Server::password.setParam(obf.bytes.data(), obf.bytes.size());
    FuzzServer server;
    server.SetStreams(&in, &out);
    server.InitialiseProtocol();
    for (size_t at = 0; at < size; at += chunk) {
      const size_t n = size - at < chunk ? size - at : chunk;
      if (server.state() == rfb::SConnection::Querying) break;
      if (!Feed(in, data + at, n, [&] { server.processMsg(); })) break;
      out.clear();
    }
    return 0;
  }

  FuzzClient client;
  client.preferClientOrder = (options & 2) != 0;
  client.force33 = (options & 4) != 0;
  client.AddSecType((options & 8) ? 2 : 1);
  if (options & 16) client.AddSecType((options & 8) ? 1 : 2);
  client.SetStreams(&in, &out);
  client.InitialiseProtocol();
  for (size_t at = 0; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    if (!Feed(in, data + at, n, [&] { client.processMsg(); })) break;
    out.clear();
  }
  return 0;
}
