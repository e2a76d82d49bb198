#pragma once
// Our server connection and our client connection joined in memory: each side's
// written bytes are handed to the other side's queue stream, and each side processes
// while it has bytes, rewinding a message that has not fully arrived.
#include <functional>
#include <string>
#include <vector>

#include "rdr/Exception.h"
#include "rdr/MemOutStream.h"
#include "rdr/QueueInStream.h"
#include "rfb/CConnection.h"
#include "rfb/SConnection.h"

namespace rfblink {

struct Direction {
  rdr::MemOutStream out;
  rdr::QueueInStream in;
  bool Move() {
    if (out.length() == 0) return false;
    in.append(out.data(), out.length());
    out.clear();
    return true;
  }
};

// Runs process while in has bytes; returns the text of a failure, or "".
inline std::string Drain(rdr::QueueInStream& in, const std::function<void()>& process, const std::function<bool()>& ended) {
  while (in.avail() > 0 && !ended()) {
    in.mark();
    const size_t before = in.pos();
    try {
      process();
    } catch (rdr::EndOfStream&) {
      in.rewind();
      return "";
    } catch (rdr::Exception& e) {
      return e.str();
    }
    if (in.pos() == before) return "";
  }
  return "";
}

struct Link {
  Direction toServer;
  Direction toClient;
  std::string serverError;
  std::string clientError;

  void Attach(rfb::SConnection* s, rfb::CConnection* c) {
    server = s;
    client = c;
    s->SetStreams(&toServer.in, &toClient.out);
    c->SetStreams(&toClient.in, &toServer.out);
  }
  // Lets both sides talk until neither has anything more to say.
  void Pump() {
    for (int round = 0; round < 64; ++round) {
      const bool a = toServer.Move();
      if (serverError.empty())
        serverError = Drain(toServer.in, [this] { server->processMsg(); }, [this] {
          return server->state() == rfb::SConnection::Invalid || server->state() == rfb::SConnection::Querying;
        });
      const bool b = toClient.Move();
      if (clientError.empty())
        clientError = Drain(toClient.in, [this] { client->processMsg(); },
                            [this] { return client->state() == rfb::CConnection::Invalid; });
      if (!a && !b && toServer.out.length() == 0 && toClient.out.length() == 0) return;
    }
  }

  rfb::SConnection* server = nullptr;
  rfb::CConnection* client = nullptr;
};

}  // namespace rfblink
