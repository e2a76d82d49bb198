/*
 * Drives a Kelpdesk process over the link as the client would, and turns its asynchronous replies
 * into return values. Listen comes first, as its port goes on Kelpdesk's command line;
 * StartKelpdesk then waits for the session, after which requests can be sent. Ask and AskBody
 * count the replies of the wanted id, send, and leave the wait for the next one to AwaitField. The
 * client keeps the replies in one list, which AwaitField searches and PrintReplies walks with its
 * own position. End closes the link and collects the process.
 */
#include "tools/assistantctl/LinkDriver.h"

#include "tools/assistantctl/Commands.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/common/mediachannel/ChannelLayout.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace assistantctl {

namespace {

// The integer field of a reply body, or fallback; `id` must match too.
bool ReplyField(const std::string& body, uint16_t id, const char* field, int32_t* value) {
  TiXmlDocument doc;
  doc.Parse(body.c_str());
  const TiXmlElement* cmd = doc.RootElement();
  int got = 0;
  if (cmd == nullptr || cmd->QueryIntAttribute("id", &got) != TIXML_SUCCESS || got != id) return false;
  const TiXmlElement* element = cmd->FirstChildElement(field);
  int read = 0;
  // A matching reply without a readable field still returns true and leaves *value alone, so the
  // caller's preset fallback stands and the reply is counted.
  if (element != nullptr && element->QueryIntAttribute("val", &read) == TIXML_SUCCESS) *value = read;
  return true;
}

// Whether a connection to the link's listening port is established (/proc/net/tcp).
bool LinkEstablished(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char local[16];
  // The table writes ports as four hex digits: 5000 is looked for as ":1388 ". The space ties the
  // match to the end of the address, and is put back below because reading by fields drops it.
  std::snprintf(local, sizeof local, ":%04X ", port);
  // Skips the heading. A table that cannot be opened yields no lines, so the answer is false and
  // End does not wait.
  std::getline(table, line);
  while (std::getline(table, line)) {
    // "sl local_address rem_address st ...": the state 01 is ESTABLISHED.
    std::istringstream fields(line);
    std::string slot, own, remote, state;
    fields >> slot >> own >> remote >> state;
    // The state matters as well as the port: the listening socket has the same local port, but
    // another state.
    if ((own + " ").find(local) != std::string::npos && state == "01") return true;
  }
  return false;
}

}  // namespace

LinkDriver::LinkDriver() {
  // Without a framework m_client stays null and Listen answers false. The methods that send, wait
  // or end use m_client unchecked, so they need a Listen that succeeded.
  if (m_framework.get() != nullptr) m_client = std::make_unique<testsupport::FakeLinkClient>(m_framework.get());
}

bool LinkDriver::Listen() {
  if (!m_client || !m_client->Start()) {
    std::fprintf(stderr, "assistantctl: the link cannot listen\n");
    return false;
  }
  std::printf("link port %u\n", m_client->port());
  return true;
}

bool LinkDriver::StartKelpdesk(const std::string& path, const std::string& dir, const std::vector<std::string>& env) {
  const std::string folder = DataFolder(dir);
  if (folder.empty()) return false;
  // env sets the NAME=value entries and then replaces itself with the program, so the pid printed
  // below is Kelpdesk's own. With no entries it just runs the program.
  std::vector<std::string> argv = {"/usr/bin/env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.insert(argv.end(), {path, "-port", std::to_string(m_client->port()), "-path", folder, "-channels",
                           m_client->channelToken()});
  m_kelpdesk = std::make_unique<testsupport::ChildProcess>(argv, std::string());
  if (!m_kelpdesk->Started()) return false;
  std::printf("kelpdesk pid %d data %s\n", m_kelpdesk->pid(), folder.c_str());
  std::fflush(stdout);
  if (m_client->WaitForAssistant(10'000) == 0) {
    std::fprintf(stderr, "assistantctl: Kelpdesk did not connect\n");
    return false;
  }
  return true;
}

void LinkDriver::Send(uint16_t id, const Fields& fields) { m_client->SendRequest(id, fields); }

void LinkDriver::SendBody(const std::string& body) { m_client->SendBody(body); }

int32_t LinkDriver::AwaitField(uint16_t replyId, size_t n, const char* field, int32_t fallback) {
  int32_t value = fallback;
  if (m_client->WaitForReplies(replyId, n, 10'000)) {
    size_t seen = 0;
    for (const std::string& body : m_client->Replies()) {
      int32_t read = fallback;
      // Replies of other ids do not advance seen. With n at 2, the second match sets value,
      // whatever came between; if it lacks the field, read is still the fallback.
      if (ReplyField(body, replyId, field, &read) && ++seen == n) value = read;
    }
  }
  // Printed after a timeout too, so the replies that did come are on the output before the caller
  // goes on.
  PrintReplies();
  return value;
}

int32_t LinkDriver::Ask(uint16_t id, const Fields& fields, uint16_t replyId, const char* field, int32_t fallback) {
  // Counted before sending: a quick reply counted here would leave AwaitField waiting for one
  // more. With two earlier replies it waits for the third.
  const size_t before = m_client->RepliesWithId(replyId);
  Send(id, fields);
  return AwaitField(replyId, before + 1, field, fallback);
}

int32_t LinkDriver::AskBody(const std::string& body, uint16_t replyId, const char* field, int32_t fallback) {
  const size_t before = m_client->RepliesWithId(replyId);
  SendBody(body);
  return AwaitField(replyId, before + 1, field, fallback);
}

void LinkDriver::PrintReplies() {
  const std::vector<std::string> replies = m_client->Replies();
  // m_printed is the index of the first reply not printed yet; this relies on the client's list
  // only growing.
  for (; m_printed < replies.size(); ++m_printed) std::printf("reply %s\n", replies[m_printed].c_str());
  std::fflush(stdout);
}

void LinkDriver::Heartbeat() {
  const auto now = std::chrono::steady_clock::now();
  // Cheap enough to call on every pass of a feeding loop. The time starts at construction, so the
  // first heartbeat goes out more than 3 s after that.
  if (now - m_lastHeartbeat <= std::chrono::milliseconds(3000)) return;
  m_lastHeartbeat = now;
  Send(streammanager::linkcmd::kHeartbeat, {});
}

int LinkDriver::End() {
  PrintReplies();
  m_client->CloseSession();
  // The session manager closes the socket on its own thread a little later: Kelpdesk
  // learns of the end from then on.
  for (int i = 0; i < 5000 && LinkEstablished(m_client->port()); ++i) {
    // At most 5000 sleeps of 1 ms: a connection that stays established delays the end but does not
    // block it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto closed = std::chrono::steady_clock::now();
  // The code is -1 when no process was ever created.
  const int code = m_kelpdesk ? m_kelpdesk->Wait(5000) : -1;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closed);
  std::printf("kelpdesk ended after %lld ms, code %d\n", static_cast<long long>(took.count()), code);
  std::fflush(stdout);
  // A Kelpdesk that was killed leaves the channels it made; the client removes them.
  mediachannel::UnlinkPortNames(m_client->port());
  return code;
}

}  // namespace assistantctl
