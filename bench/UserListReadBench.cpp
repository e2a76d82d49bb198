// Reading a room's user list on the main thread: 1,000 users entering (6602), sent
// compressed, unpacked, parsed and read into participant records by the core's reader.
// The peer, in the same run, is zlib's uncompress plus libxml2 (xmlReadMemory and one
// walk that collects the same fields into the same records).
//
// A command's text is capped at 65,535 bytes and a user carries at least its eight
// required fields (about 200 bytes here), so 1,000 users take several commands; each is
// filled up to the cap, as a server has to split the list. Ends with our time over the
// peer's (below 1: faster) and the milliseconds per command and per 1,000 users.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/RecordingReporter.h"
#include "bench/UserEnterBodies.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"

namespace {

constexpr int kUsers = 1000;
constexpr size_t kMaxText = benchdata::kMaxCommandText;

std::string UserXml(int i) { return benchdata::EnteringUserXml(i); }

// The 6602 bodies (flag 1 and a zlib stream) of the 1,000 users, each text at most 65,535 bytes.
const std::vector<std::vector<uint8_t>>& Bodies() {
  static const std::vector<std::vector<uint8_t>> bodies = benchdata::UserEnterBodies(kUsers);
  return bodies;
}

struct Counter final : IConfEventCallback {
  size_t users = 0;
  void OnUserEnter(const std::vector<RoomUserInfo>& list) override { users += list.size(); }
};

void Ours(benchmark::State& state) {
  ConfMsgParser parser;
  Counter counter;
  for (auto _ : state) {
    for (const auto& body : Bodies()) parser.ProcessMsg(1, body.data(), uint32_t(body.size()), &counter);
  }
  if (counter.users != size_t(kUsers) * size_t(state.iterations())) state.SkipWithError("users lost");
}

// The peer's reading of one User element: the same fields, defaults and records.
bool Is(xmlNode* node, const char* name) { return std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0; }

bool PeerUser(xmlNode* item, RoomUserInfo* user) {
  user->bVNCAudioID = 255;
  user->TerminalType = 1;
  user->bEnableChat = 1;
  unsigned required = 0;
  for (xmlNode* child = item->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (Is(child, "Audio") || Is(child, "Video")) {
      AudioChannel audio;
      VideoChannel video;
      bool id = false, name = false, st = false;
      for (xmlNode* f = child->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE) continue;
        xmlChar* v = xmlGetProp(f, BAD_CAST "val");
        const char* s = v ? reinterpret_cast<const char*>(v) : "";
        if (Is(f, "ID")) id = true, audio.bID = video.bID = uint8_t(std::atoi(s));
        else if (Is(f, "Name")) name = true, video.strName = s;
        else if (Is(f, "State")) st = true, audio.bState = video.bState = uint8_t(std::atoi(s));
        xmlFree(v);
      }
      if (!(id && name && st)) continue;
      if (Is(child, "Audio")) {
        audio.bHasAudio = 1;
        user->audioChannel = audio;
      } else {
        user->vclMgr.m_mapChannel[video.bID] = video;
      }
      continue;
    }
    xmlChar* v = xmlGetProp(child, BAD_CAST "val");
    const char* s = v ? reinterpret_cast<const char*>(v) : "";
    const int n = std::atoi(s);
    if (Is(child, "UserID")) required |= 1, user->dwUserID = uint32_t(n);
    else if (Is(child, "Right")) required |= 2, user->bUserRight = uint8_t(n);
    else if (Is(child, "UserLevel")) required |= 4, user->bUserLevel = uint8_t(n);
    else if (Is(child, "Name")) required |= 8, user->strUserName = s;
    else if (Is(child, "DisplayName")) required |= 16, user->strNickName = s;
    else if (Is(child, "Role")) required |= 32, user->strRole = s;
    else if (Is(child, "DataState")) required |= 64, user->bDataState = uint8_t(n);
    else if (Is(child, "VNCState")) required |= 128, user->bVNCState = uint8_t(n);
    else if (Is(child, "ShortNumber")) user->dwShortNumber = uint32_t(n);
    else if (Is(child, "SeatList")) user->nSeatList = n;
    else if (Is(child, "TerminalType")) user->TerminalType = n;
    else if (Is(child, "EnableChat")) user->bEnableChat = uint8_t(n);
    else if (Is(child, "VNCAudioID")) user->bVNCAudioID = uint8_t(n);
    else if (Is(child, "UserNodeID")) user->strNodeID = s;
    else if (Is(child, "Language")) user->strLanguage = s;
    else if (Is(child, "SuperManager")) user->bSuperManager = uint8_t(n);
    else if (Is(child, "ManagerState")) user->bManager = uint8_t(n);
    else if (Is(child, "DataSharerState")) user->bDataSharer = uint8_t(n);
    else if (Is(child, "GroupState")) user->bGroupState = uint8_t(n);
    else if (Is(child, "WBMarkState")) user->bWBMarkState = uint8_t(n);
    else if (Is(child, "RecordState")) user->bRecordState = uint8_t(n);
    else if (Is(child, "SpeakerState")) user->bSpeakerState = uint8_t(n);
    else if (Is(child, "DeptID")) user->strDeptID = s;
    else if (Is(child, "UserIP")) user->strUserIP = s;
    else if (Is(child, "UserType")) user->bUserType = uint8_t(n);
    else if (Is(child, "Sex")) user->bSex = uint8_t(n);
    else if (Is(child, "Tel")) user->strTel = s;
    else if (Is(child, "Mobile")) user->strMobile = s;
    else if (Is(child, "EMail")) user->strEMail = s;
    else if (Is(child, "DefVideoDevID")) user->nDefVideoDevID = n;
    else if (Is(child, "AudioShareID")) user->bAudioShareID = uint8_t(n);
    else if (Is(child, "VideoShareID")) user->bVideoShareID = uint8_t(n);
    else if (Is(child, "MediaShareState")) user->bMediaShareState = uint8_t(n);
    else if (Is(child, "AudioOutMute")) user->bAudioOutMute = uint8_t(n);
    else if (Is(child, "EnableOnlineInvitation")) user->bEnableOnlineInvitation = uint8_t(n);
    xmlFree(v);
  }
  return required == 255;
}

void Peer(benchmark::State& state) {
  std::vector<char> text(kMaxText + 1);
  size_t users = 0;
  for (auto _ : state) {
    for (const auto& body : Bodies()) {
      uLongf length = uLongf(text.size());
      if (uncompress(reinterpret_cast<Bytef*>(text.data()), &length, body.data() + 1, uLong(body.size() - 1)) !=
          Z_OK)
        std::abort();
      xmlDoc* doc = xmlReadMemory(text.data(), int(length), nullptr, nullptr, XML_PARSE_NONET);
      std::vector<RoomUserInfo> list;
      for (xmlNode* item = xmlDocGetRootElement(doc)->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE || !Is(item, "User")) continue;
        RoomUserInfo user;
        if (!PeerUser(item, &user)) break;
        list.push_back(std::move(user));
      }
      users += list.size();
      benchmark::DoNotOptimize(list.data());
      xmlFreeDoc(doc);
    }
  }
  if (users != size_t(kUsers) * size_t(state.iterations())) state.SkipWithError("users lost");
}

}  // namespace

int main(int argc, char** argv) {
  xmlInitParser();
  size_t textBytes = 0, bodyBytes = 0;
  for (const auto& body : Bodies()) bodyBytes += body.size();
  for (int i = 0; i < kUsers; ++i) textBytes += UserXml(i).size();
  const size_t commands = Bodies().size();
  std::printf("%d users in %zu commands: %zu bytes of users' text, %zu bytes sent compressed\n", kUsers, commands,
              textBytes, bodyBytes);
  benchmark::RegisterBenchmark("reader_6602", Ours)->UseRealTime();
  benchmark::RegisterBenchmark("libxml2_6602", Peer)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Ns("reader_6602/real_time");
  const double peer = reporter.Ns("libxml2_6602/real_time");
  if (ours > 0 && peer > 0) {
    std::printf("ratio reader/libxml2 6602: %.2f\n", ours / peer);
    std::printf("reader: %.3f ms per command, %.3f ms per 1,000 users; libxml2: %.3f ms per command\n",
                ours / 1e6 / double(commands), ours / 1e6, peer / 1e6 / double(commands));
  }
  benchmark::Shutdown();
  xmlCleanupParser();
  return 0;
}
