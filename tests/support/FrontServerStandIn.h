#pragma once
// The front server for the REST client's tests. Its OAuth side (token and
// introspection endpoints) is front_oauth_server.py on python3-oauthlib, run as a child
// process; its REST routes run on a FakeHttpServer that accepts a bearer token only
// while the introspection endpoint calls it active, or the client's own Basic
// credentials (403 otherwise), answers by path from a script (a path under a route,
// as a URL suffix makes it, gets the route's reply) and records every request. WriteConfig writes a meetingMgrCfg.xml that
// points every interface key at it.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"

namespace testsupport {

struct FrontStandInOptions {
  std::string clientId = "test-client";
  std::string clientSecret = "test-client-secret-0123";
  std::map<std::string, std::string> users;  // name -> password; "password_encrypt" sends its MD5
  std::map<std::string, std::string> smsCodes;  // phone number -> check code ("sms_code")
  std::vector<std::string> blockedUsers;        // refused with "invalid_user_status"
  int tokenLength = 1200;                    // characters of every access and refresh token
  int expiresIn = 3600;
};

class FrontServerStandIn {
 public:
  explicit FrontServerStandIn(FrontStandInOptions options);
  ~FrontServerStandIn();

  bool Started() const { return m_started; }
  const FrontStandInOptions& Options() const { return m_options; }
  // The REST routes; every interface key is served at "/api/<KEY>".
  FakeHttpServer& Rest() { return m_rest; }
  std::string TokenUrl() const;
  // A request made to another server (a private deployment's configuration centre, whose
  // address goes before every interface and token path) answered as this stand-in
  // answers it: "/api/..." by the REST routes, "/oauth/..." by the OAuth side. The
  // method, body and headers but the connection's go on as they came; 502 when neither
  // answers.
  HttpScriptedReply Forward(const HttpRecordedRequest& request);
  // The reply of a route (a path under /api/) given to a request with an active token.
  void OnRoute(const std::string& key, HttpScriptedReply reply);
  // A route whose reply is made for each request (pages by their query, counted calls);
  // the function runs on the server's thread, outside the stand-in's lock.
  void OnRouteWith(const std::string& key, FakeHttpServer::Handler reply);
  // Requests to the REST routes that were refused with 403.
  size_t RefusedCount();
  // The next `count` refusals are answered together, once the last of them has come
  // (each waits at most maxMs): the client sees none of them before it sent them all.
  void HoldNextRefusals(size_t count, int maxMs = 5000);
  // Requests whose authorization was checked and let through (the check runs after the
  // request is recorded, before its reply).
  size_t AllowedCount();

  // Commands to the OAuth side.
  bool RevokeAccessTokens();
  bool RevokeRefreshTokens();
  bool ExpireAccessTokens();
  bool DenyAllTokens();    // introspection calls every token inactive
  bool GoSilent();         // the token endpoint closes without a reply
  bool GoSlow(int ms = 500);  // the token endpoint answers after ms
  bool BackToNormal();
  // Token requests received, and per grant type.
  int TokenRequests();
  int GrantRequests(const std::string& grantType);

  // meetingMgrCfg.xml with every interface key, the client id and secret, and the
  // languages 2052, 1028, 1033.
  void WriteConfig(const std::string& path, const std::string& configVersion = "1") const;

 private:
  bool Command(const std::string& path, const std::string& body = "x=1");
  bool Introspect(const std::string& token);

  FrontStandInOptions m_options;
  TempDir m_dir;
  uint16_t m_oauthPort = 0;
  std::unique_ptr<ChildProcess> m_oauth;
  FakeHttpServer m_rest;
  bool m_started = false;
  std::mutex m_mutex;
  std::map<std::string, FakeHttpServer::Handler> m_routes;  // guarded by m_mutex
  size_t m_refused = 0;                               // guarded by m_mutex
  size_t m_refusalsHeldUntil = 0;                     // guarded by m_mutex: a count of m_refused
  int m_refusalHoldMs = 0;                            // guarded by m_mutex
  size_t m_refusalsWaiting = 0;                       // guarded by m_mutex
  std::condition_variable m_refusedChanged;
  size_t m_allowed = 0;                               // guarded by m_mutex
};

// POSTs a form or GETs (empty body) with client Basic authentication when id is set;
// the status (0: no reply) and the body.
int HttpCall(const std::string& url, const std::string& body, const std::string& clientId,
             const std::string& clientSecret, std::string* reply);

}  // namespace testsupport
