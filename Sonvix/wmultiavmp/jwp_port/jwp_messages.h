#pragma once
// The messages of the access connection: the JSON envelope of the access point and the
// reading rules every business shares, the XML command elements of the older gateway,
// the mapping of server result codes, the masking of secrets in logged messages and the
// request-id generators. Functions of their arguments unless said otherwise.
#include <tinyxml.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"

namespace jwp_port {

// Received payloads nest no deeper than this; the JSON parser is iterative anyway.
inline constexpr int kMaxXmlNesting = 64;

// Command ids of the connection's own businesses.
enum JwpCommand : int32_t {
  kLoginRequest = 10000,
  kLoginReply = 10001,
  kLogoutRequest = 10002,
  kLogoutReply = 10003,
  kForcedLogout = 10004,
  kJoinGroupRequest = 14100,
  kJoinGroupReply = 14101,
  kLeaveGroupRequest = 14102,
  kLeaveGroupReply = 14103,
  kGroupMediaList = 14109,
  kGroupUserJoined = 14110,
  kGroupUserLeft = 14111,
};

enum GatewayCommand : uint16_t {
  kGatewayLogin = 8701,
  kGatewayLoginReply = 8702,
  kGatewayBye = 8709,
};

inline constexpr int32_t kDefaultResult = 4097;

// --- JSON

// Makes the document an object holding "business" and "id".
void BeginRequest(rapidjson::Document* document, const char* business, int32_t id);
// Appends a member; a null text is written empty.
void AddString(rapidjson::Document* document, const char* name, const char* text);
void AddInt(rapidjson::Document* document, const char* name, int32_t value);
void AddUint(rapidjson::Document* document, const char* name, uint32_t value);
// An array of strings (null texts written empty).
void AddStringArray(rapidjson::Document* document, const char* name, const std::vector<WBASELIB::TStringBase<char>>& texts);
// Compact JSON text.
std::string WriteJson(const rapidjson::Value& value);
// Parses the payload with the iterative parser; true for a JSON object.
bool ParseJsonObject(const char* data, size_t length, rapidjson::Document* document);

// The reading rules: a string only when it is one (else null), an integer only when it
// is a signed 32-bit one (else the default).
const char* ReadString(const rapidjson::Value& object, const char* name);
int32_t ReadInt(const rapidjson::Value& object, const char* name, int32_t fallback);
int32_t ReadResult(const rapidjson::Value& object);
uint32_t ReadSeqId(const rapidjson::Value& object);
uint32_t ReadMsgId(const rapidjson::Value& object);

// The server's "result" as the connection's error code.
int32_t MapServerResult(int32_t result);

struct LoginRequest {
  std::string appId, token, userId, companyId, mutexType, extendInfo, deviceId;
  int32_t forceLogin = 0;
  int32_t registeredUser = 0;
};
void BuildLoginRequest(const LoginRequest& login, rapidjson::Document* document);

// The group media list 14109: the member ids and media records it names (the own user id
// not yet appended); false when "user_info" is absent or not an array.
bool ReadGroupMediaList(const rapidjson::Value& document, std::vector<WBASELIB::TStringBase<char>>* ids,
                        std::vector<sonvix::JwpMediaRecord>* media);

// --- XML

// Parses one command element; false for text nested deeper than kMaxXmlNesting or not
// a command element.
bool ParseXmlCommand(const char* data, size_t length, TiXmlElement* element);
// TinyXML's compact print of the element.
std::string PrintXml(const TiXmlElement& element);
// The older gateway's login 8701.
void BuildGatewayLogin(const std::string& guid, const std::string& userId, uint32_t checkCode,
                       TiXmlElement* element);

// --- Logging

// The text with the values of every token and check code replaced by "***", in JSON
// ("token":"...") and XML (<CheckCode val="..."/>) form.
std::string MaskSecrets(const char* text, size_t length);
inline std::string MaskSecrets(const std::string& text) { return MaskSecrets(text.data(), text.size()); }
// A URL with the value of its "token" parameter masked.
std::string MaskUrlToken(const std::string& url);

// 64 independent request-id counters, each starting at 1, with the ids handed out and
// not withdrawn. Any thread.
class RequestIdGens {
 public:
  static constexpr size_t kCount = 64;
  // 0 for an index out of range.
  uint32_t Generate(size_t index);
  void Withdraw(size_t index, uint32_t id);
  bool IsOutstanding(size_t index, uint32_t id);

 private:
  std::mutex m_mutex;
  std::array<uint32_t, kCount> m_next{};   // guarded by m_mutex; 0 stands for 1
  std::array<std::set<uint32_t>, kCount> m_outstanding;  // guarded by m_mutex
};

}  // namespace jwp_port
