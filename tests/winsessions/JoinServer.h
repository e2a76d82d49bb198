#pragma once
// One fake server for a whole join (join.script: front application 20, room application
// 11), naming itself as the room server. For programs that define CORVA_TEST_DATA; call
// it under ASSERT_NO_FATAL_FAILURE.
#include <gtest/gtest.h>

#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"

namespace sessiontest {

inline void ServeJoin(testsupport::FakeConfServer& server) {
  ASSERT_TRUE(server.Start(20, SESSION_SECURITY_NONE));
  ASSERT_TRUE(server.Server().AddApplication(11, SESSION_SECURITY_NONE));
  std::string error;
  ASSERT_TRUE(server.LoadScript(std::string(CORVA_TEST_DATA) + "/confserver/join.script", &error)) << error;
  const std::string link = server.AddrLink();
  server.SetReplyPlaceholder("{self}", link.substr(4, link.size() - 5));
}

}  // namespace sessiontest
