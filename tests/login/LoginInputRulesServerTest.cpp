// The server checks the login window's sheet and the meeting preferences share: the
// four refusals in their order, the port's range, and the lowest private server version.
#include <gtest/gtest.h>

#include <string>

#include "ui/app/login/LoginInputRules.h"

namespace {

// Each row gives the key of the first check that fails. "meet example" with port "x" is wrong
// twice and reports the address, so the address format is checked before the port's. "070000"
// reads as 70000 and lies past 65535, while 1 and 65535 are the accepted ends.
TEST(LoginInputRulesServer, TheFirstFailingCheckGivesItsKey) {
  struct Case {
    const char* address;
    const char* port;
    const char* key;  // "" passes
  } cases[] = {
      {"", "", "loginWnd_errorMsg_InputSrvAddres"},
      {"meet.example", "", "loginWnd_errorMsg_InputSrvPort"},
      {"meet example", "x", "loginWnd_errorMsg_SrvAddresNotFormat"},
      {"meet;rm", "5000", "loginWnd_errorMsg_SrvAddresNotFormat"},
      {"meet.example", "5a", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "-1", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "0", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "65536", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "070000", "loginWnd_errorMsg_SrvPortNotFormat"},
      {"meet.example", "1", ""},
      {"meet.example", "65535", ""},
      {"A-z_0.9", "443", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loginrules::CheckServer(c.address, c.port), c.key) << c.address << ":" << c.port;
}

// Versions compare part by part as numbers: 4.10 passes because 10 is greater than 9, though as
// text it would sort before 4.9. A bare "4" counts as older than 4.9, and blanks around the number
// are ignored. For a public login even an empty version passes.
TEST(LoginInputRulesServer, PrivateServersOlderThan49AreRefusedPublicOnesNever) {
  struct Case {
    const char* version;
    bool publicLogin;
    bool supported;
  } cases[] = {
      {"4.8.9", false, false}, {"4", false, false},   {"4.9", false, true},   {"4.9.0", false, true},
      {"4.10", false, true},   {" 4.9 ", false, true}, {"10.0", false, true},  {"4.8.9", true, true},
      {"", true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(loginrules::ServerVersionSupported(c.version, c.publicLogin), c.supported)
        << "\"" << c.version << "\" public " << c.publicLogin;
}

}  // namespace
