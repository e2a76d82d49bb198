#include "tests/support/FakeConfServer.h"

#include <tinyxml.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/FreePort.h"

namespace testsupport {

namespace {

// The request's UserName, escaped for an attribute of the reply.
std::string RequestUserName(const std::string& text) {
  TiXmlDocument document;
  document.Parse(text.c_str());
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* field = root ? root->FirstChildElement("UserName") : nullptr;
  const char* value = field ? field->Attribute("val") : nullptr;
  std::string escaped;
  for (const char* c = value ? value : ""; *c; ++c) {
    switch (*c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += *c;
    }
  }
  return escaped;
}

constexpr size_t kMaxText = 0xFFFF;


// A script's "user" line: one User element that names its UserID.
bool ReadScriptUser(const std::string& xml, uint32_t* userId, std::string* user) {
  TiXmlDocument document;
  document.Parse(xml.c_str());
  const TiXmlElement* element = document.RootElement();
  int id = 0;
  if (!element || std::string(element->Value()) != "User" || !element->FirstChildElement("UserID") ||
      element->FirstChildElement("UserID")->QueryIntAttribute("val", &id) != TIXML_SUCCESS)
    return false;
  *userId = uint32_t(id);
  *user = FakeConfServer::PrintXml(*element);
  return true;
}

// Whether the reply's condition holds for the command's text.
bool ConditionHolds(const FakeConfReply& reply, const std::string& text) {
  if (reply.conditionElement.empty()) return true;
  TiXmlDocument document;
  document.Parse(text.c_str());
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* element = root ? root->FirstChildElement(reply.conditionElement.c_str()) : nullptr;
  const char* value = element ? element->Attribute("val") : nullptr;
  const bool equal = value && reply.conditionValue == value;
  return equal != reply.unlessValue;
}

}  // namespace

FakeConfServer::FakeConfServer(IUnknown* framework) : m_server(framework) {
  m_server.SetResponder([this](const FakeServerReceived& received) { return Answer(received); });
}

// The responder records into the members below m_server, which go first: no call may
// still run or start while they do.
FakeConfServer::~FakeConfServer() { m_server.StopEvents(); }

bool FakeConfServer::Start(uint16_t appId, uint8_t securityType, uint16_t port) {
  if (!m_server.IsStarted() || !m_server.AddApplication(appId, securityType)) return false;
  // A port free for streams may be another socket's for datagrams: then another port (the
  // listener left on the first is never named).
  for (int attempt = 0; attempt < (port ? 1 : 8); ++attempt) {
    m_port = m_server.ListenTcp(port ? port : testsupport::FreePort());
    if (m_port != 0 && m_server.ListenUdp(m_port) != 0) return true;
  }
  m_port = 0;
  return false;
}

void FakeConfServer::OnCommand(int32_t commandId, std::vector<FakeConfReply> replies) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_script[commandId] = std::move(replies);
}

bool FakeConfServer::LoadScript(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::map<int32_t, std::vector<FakeConfReply>> script;
  std::map<uint32_t, std::string> users;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("user ", 0) == 0) {
      uint32_t userId = 0;
      std::string user;
      if (!ReadScriptUser(line.substr(5), &userId, &user)) {
        if (error) *error = "line " + std::to_string(number) + ": not a User element with a UserID";
        return false;
      }
      users[userId] = user;
      continue;
    }
    std::istringstream fields(line);
    int32_t id = 0;
    std::string options, xml;
    if (!(fields >> id >> options) || !std::getline(fields >> std::ws, xml) || xml.empty()) {
      if (error) *error = "line " + std::to_string(number);
      return false;
    }
    FakeConfReply reply;
    reply.xml = xml;
    std::istringstream list(options);
    for (std::string option; std::getline(list, option, ',');) {
      if (option == "stored") {
        reply.packing = ConfPacking::kStored;
      } else if (option == "compressed") {
        reply.packing = ConfPacking::kCompressed;
      } else if (option == "close") {
        reply.closeAfter = true;
      } else if (option.rfind("delay=", 0) == 0) {
        reply.delayMs = uint32_t(std::strtoul(option.c_str() + 6, nullptr, 10));
      } else if ((option.rfind("if=", 0) == 0 || option.rfind("unless=", 0) == 0) &&
                 option.find(':') != std::string::npos) {
        reply.unlessValue = option[0] == 'u';
        const size_t start = option.find('=') + 1;
        const size_t colon = option.find(':');
        reply.conditionElement = option.substr(start, colon - start);
        reply.conditionValue = option.substr(colon + 1);
      } else {
        if (error) *error = "line " + std::to_string(number) + ": option " + option;
        return false;
      }
    }
    script[id].push_back(reply);
  }
  std::lock_guard<std::mutex> hold(m_mutex);
  for (auto& [id, replies] : script) m_script[id] = std::move(replies);
  for (auto& [id, user] : users) m_roomUsers[id] = std::move(user);
  return true;
}

void FakeConfServer::SetReplyPlaceholder(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (!key.empty()) m_placeholders[key] = value;
}

std::vector<FakeConfCommand> FakeConfServer::Commands() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_commands;
}

bool FakeConfServer::WaitForCommands(size_t count, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_recorded.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_commands.size() >= count; });
}

bool FakeConfServer::WaitForCommand(const std::function<bool(const FakeConfCommand&)>& match, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_recorded.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
    for (const FakeConfCommand& command : m_commands) {
      if (match(command)) return true;
    }
    return false;
  });
}

void FakeConfServer::SetCommandObserver(std::function<void(const FakeConfCommand&)> observer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_observer = std::move(observer);
}

HRESULT FakeConfServer::Send(uint16_t sessionId, const std::string& xml, ConfPacking packing) {
  return m_server.Send(sessionId, PackBody(xml, packing));
}

std::vector<uint8_t> FakeConfServer::PackBody(const std::string& text, ConfPacking packing) {
  std::vector<uint8_t> body;
  if (packing == ConfPacking::kCompressed) {
    uLongf length = compressBound(uLong(text.size()));
    body.resize(length + 1);
    if (compress(body.data() + 1, &length, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())) == Z_OK) {
      body[0] = 1;
      body.resize(length + 1);
      return body;
    }
  }
  body.assign(1, 0);
  body.insert(body.end(), text.begin(), text.end());
  return body;
}

bool FakeConfServer::UnpackBody(const std::vector<uint8_t>& body, std::string* text, uint8_t* flag) {
  if (body.size() <= 1) return false;
  if (flag) *flag = body[0];
  if (body[0] == 0) {
    if (body.size() - 1 > kMaxText) return false;
    text->assign(reinterpret_cast<const char*>(body.data()) + 1, body.size() - 1);
    return true;
  }
  if (body[0] != 1) return false;
  std::string out(kMaxText + 1, '\0');
  uLongf length = uLongf(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, body.data() + 1, uLong(body.size() - 1)) != Z_OK ||
      length > kMaxText)
    return false;
  out.resize(length);
  *text = std::move(out);
  return true;
}

int32_t FakeConfServer::CommandIdOf(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || text.compare(start, 5, "<cmd ") != 0) return -1;
  const size_t tagEnd = text.find('>', start);
  const size_t id = text.find(" id=", start);
  if (id == std::string::npos || id > tagEnd || id + 5 >= text.size()) return -1;
  const char quote = text[id + 4];
  if ((quote != '"' && quote != '\'') || !std::isdigit(static_cast<unsigned char>(text[id + 5]))) return -1;
  return int32_t(std::strtol(text.c_str() + id + 5, nullptr, 10));
}

std::vector<FakeServerAction> FakeConfServer::Answer(const FakeServerReceived& received) {
  FakeConfCommand command;
  command.sessionId = received.sessionId;
  command.body = received.data;
  if (UnpackBody(received.data, &command.text, &command.flag)) command.commandId = CommandIdOf(command.text);
  std::vector<FakeConfReply> replies;
  std::function<void(const FakeConfCommand&)> observer;
  bool held = false;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_commands.push_back(command);
    held = m_held && m_held(command);
    if (auto it = m_script.find(command.commandId); it != m_script.end()) replies = it->second;
    observer = m_observer;
    const std::string session = std::to_string(received.sessionId);
    for (FakeConfReply& reply : replies) {
      for (const auto& [key, value] : m_placeholders)
        for (size_t at = reply.xml.find(key); at != std::string::npos; at = reply.xml.find(key, at + value.size()))
          reply.xml.replace(at, key.size(), value);
      for (size_t at = reply.xml.find("{session}"); at != std::string::npos; at = reply.xml.find("{session}", at + session.size()))
        reply.xml.replace(at, 9, session);
      if (reply.xml.find("{UserName}") != std::string::npos) {
        const std::string name = RequestUserName(command.text);
        for (size_t at = reply.xml.find("{UserName}"); at != std::string::npos; at = reply.xml.find("{UserName}", at + name.size()))
          reply.xml.replace(at, 10, name);
      }
    }
  }
  m_recorded.notify_all();
  if (observer) observer(command);
  if (held) return {};
  const std::vector<std::string> roomReplies = AnswerInRoom(command);
  std::vector<FakeServerAction> actions;
  for (const FakeConfReply& reply : replies) {
    if (!ConditionHolds(reply, command.text)) continue;
    if (reply.delayMs) actions.push_back(FakeServerAction::Delay(reply.delayMs));
    actions.push_back(FakeServerAction::Send(PackBody(reply.xml, reply.packing)));
    if (reply.closeAfter) actions.push_back(FakeServerAction::Close());
  }
  // The room's answers to the sender follow its scripted replies (a 6601 first).
  for (const std::string& text : roomReplies)
    actions.push_back(FakeServerAction::Send(PackBody(text, ConfPacking::kCompressed)));
  return actions;
}

void FakeConfServer::HoldAnswers(std::function<bool(const FakeConfCommand&)> match) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_held = std::move(match);
}

void FakeConfServer::SetRoomMode(bool on) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_roomMode = on;
}

void FakeConfServer::SetRoomUser(uint32_t userId, const std::string& userXml) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_roomUsers[userId] = userXml;
}

}  // namespace testsupport
