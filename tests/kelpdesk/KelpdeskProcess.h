#pragma once
// The Kelpdesk program in a process of its own, connected to a link client of the test
// (FakeLinkClient), with its data folder (and so its log files) in a folder of the test.
#include <tinyxml.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/WXmlParser.h"
#include "base/log/LogScramble.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLinkClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace kelpdesktest {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Reply = std::map<std::string, std::string>;

// The fields of one reply body, by name; "id" holds the command id.
inline Reply ParseReply(const std::string& body) {
  Reply reply;
  TiXmlDocument doc;
  doc.Parse(body.c_str());
  const TiXmlElement* cmd = doc.RootElement();
  if (cmd == nullptr) return reply;
  if (const char* id = cmd->Attribute("id")) reply["id"] = id;
  for (const TiXmlElement* f = cmd->FirstChildElement(); f != nullptr; f = f->NextSiblingElement()) {
    if (const char* val = f->Attribute("val")) reply[f->Value()] = val;
  }
  return reply;
}

class KelpdeskProcess {
 public:
  explicit KelpdeskProcess(const std::vector<std::string>& extraEnv = {}) : m_client(testsupport::Framework()) {
    m_ok = m_client.Start();
    if (!m_ok) return;
    // Channels first: a writer that opens later makes new objects under the same names.
    for (uint8_t type : {1, 2, 3, 5, 6}) m_client.Channel(type);
    std::vector<std::string> argv = {"/usr/bin/env"};
    for (const auto& e : extraEnv) argv.push_back(e);
    argv.insert(argv.end(),
                {KELPDESK_PATH, "-port", std::to_string(m_client.port()), "-path", m_dir.path() + "/", "-channels",
                 m_client.channelToken()});
    m_process = std::make_unique<testsupport::ChildProcess>(argv, m_dir.path() + "/out.txt");
    m_ok = m_client.WaitForAssistant(10'000) != 0;
  }

  bool ok() const { return m_ok; }
  testsupport::FakeLinkClient& client() { return m_client; }
  testsupport::ChildProcess& process() { return *m_process; }
  const std::string& dir() const { return m_dir.path(); }

  // Sends the request and waits for the next reply of that id; an empty reply when none
  // came within 10 s.
  Reply Request(uint16_t id, const Fields& fields, uint16_t replyId) {
    const size_t before = m_client.RepliesWithId(replyId);
    if (!m_client.SendRequest(id, fields)) return {};
    return Await(replyId, before + 1);
  }
  Reply RequestBody(const std::string& body, uint16_t replyId) {
    const size_t before = m_client.RepliesWithId(replyId);
    if (!m_client.SendBody(body)) return {};
    return Await(replyId, before + 1);
  }
  // The n-th reply (1-based) with that id, once it came.
  Reply Await(uint16_t replyId, size_t n) {
    if (!m_client.WaitForReplies(replyId, n, 10'000)) return {};
    size_t seen = 0;
    for (const std::string& body : m_client.Replies()) {
      Reply reply = ParseReply(body);
      if (reply["id"] == std::to_string(replyId) && ++seen == n) return reply;
    }
    return {};
  }

  // Every log file of the run, each as written and unmasked (in case it is scrambled).
  std::string LogText() const {
    std::string all;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path(), error)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
      const std::string raw = testsupport::ReadFile(entry.path().string());
      all += raw;
      all += Corvalink::DecodeScrambledLog(raw);
    }
    return all;
  }
  // Waits up to timeoutMs for the logs to hold the text.
  bool LogHas(const std::string& text, int timeoutMs = 5000) const {
    for (int waited = 0;; waited += 20) {
      if (LogText().find(text) != std::string::npos) return true;
      if (waited >= timeoutMs) return false;
      usleep(20'000);
    }
  }

 private:
  testsupport::TempDir m_dir;
  testsupport::FakeLinkClient m_client;
  std::unique_ptr<testsupport::ChildProcess> m_process;
  bool m_ok = false;
};

}  // namespace kelpdesktest
