// Commands per second through the Windows client's receive road for the meeting
// server: unpacking and parsing by the server message processor, the meeting server's
// event processor reading a role table (6631), and the hand-over of the record to a
// kind-0 pump on the main loop, which the measuring thread pumps; beside zlib's inflate
// plus libxml2's xmlReadMemory on the same bodies in the same run. Two bodies: a role
// table of about 64 KiB of text sent compressed, and a one-role table of a few hundred
// bytes sent stored. Prints commands per second of both and the ratio (ours over the
// peer's: above 1 means ours is quicker).
#include <libxml/parser.h>
#include <tinyxml.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/MainLoopAppPump.h"
#include "platform/main_loop.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/standins/MsgPumpFactory.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string RoleTable(size_t targetBytes) {
  std::string text = "<cmd id=\"6631\">";
  for (int i = 0; i == 0 || text.size() + 200 < targetBytes; ++i)
    text += "<Role><RoleCode val=\"role" + std::to_string(i) + "\"/><Permissions><Chat val=\"1\"><Send" +
            std::to_string(i % 7) + " val=\"1\"/></Chat><Video val=\"1\"/><Share val=\"0\"/></Permissions></Role>";
  return text + "<RoleEnd val=\"1\"/></cmd>";
}

std::vector<uint8_t> Pack(const std::string& text, bool compress) {
  std::vector<uint8_t> body(1 + text.size());
  body[0] = compress ? 1 : 0;
  if (!compress) {
    std::memcpy(body.data() + 1, text.data(), text.size());
    return body;
  }
  uLongf length = compressBound(uLong(text.size()));
  body.resize(1 + length);
  compress2(body.data() + 1, &length, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 6);
  body.resize(1 + length);
  return body;
}

struct Sink : commonutil::IMsgHandler {
  uint64_t seen = 0;
  bool HandleProcess(commonutil::Message* message) override {
    delete reinterpret_cast<meetingcore::SessionData*>(uintptr_t(message->value2));
    ++seen;
    commonutil::ReleaseMessage(message);
    return true;
  }
};

double Ours(const std::vector<uint8_t>& body, int count) {
  benchdata::MainLoopAppPump pump;
  commonutil::AppMsgPump& app = pump.app;
  Sink sink;
  app.MapHandler(1003, &sink);
  meetingcore::ServerMsgProcessor processor(new meetingcore::MeetingServerEventProcess);
  processor.InitReceiver();
  platform::MainLoop& loop = platform::ProcessMainLoop();
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (!benchdata::ReadAndPost(processor, app, body)) {
      std::fprintf(stderr, "a command did not pass\n");
      return 0;
    }
    if (i % 64 == 63) loop.RunUntilIdle();
  }
  loop.PumpUntil([&] { return sink.seen == uint64_t(count); }, 10000);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return count / seconds;
}

double Peer(const std::vector<uint8_t>& body, int count) {
  std::vector<uint8_t> text(0x10001);
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const char* xml = reinterpret_cast<const char*>(body.data() + 1);
    int length = int(body.size() - 1);
    if (body[0] == 1) {
      uLongf out = uLongf(text.size());
      if (uncompress(text.data(), &out, body.data() + 1, uLong(body.size() - 1)) != Z_OK) return 0;
      xml = reinterpret_cast<const char*>(text.data());
      length = int(out);
    }
    xmlDocPtr doc = xmlReadMemory(xml, length, nullptr, nullptr, XML_PARSE_NONET);
    if (!doc) return 0;
    xmlFreeDoc(doc);
  }
  return count / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  struct Case {
    const char* name;
    std::string text;
    bool compress;
    int count;
  };
  const Case cases[] = {
      {"6631 64 KiB compressed", RoleTable(64000), true, 400},
      {"6631 one role stored", RoleTable(0), false, 100000},
  };
  std::printf("%-26s %10s %14s %14s %8s\n", "body", "bytes", "ours cmd/s", "peer cmd/s", "ratio");
  for (const Case& c : cases) {
    const std::vector<uint8_t> body = Pack(c.text, c.compress);
    Ours(body, c.count / 10);  // warm-up
    Peer(body, c.count / 10);
    const double ours = Ours(body, c.count);
    const double peer = Peer(body, c.count);
    std::printf("%-26s %10zu %14.0f %14.0f %8.2f\n", c.name, c.text.size(), ours, peer, peer > 0 ? ours / peer : 0);
  }
  xmlCleanupParser();
  return 0;
}
