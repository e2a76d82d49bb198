// The RFB handshake from both ends: our server with our client, and each of them
// against hand-written byte scripts of the other side.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RfbLink.h"
#include "RfbMessageFixtures.h"
#include "rfb/CSecurity.h"
#include "rfb/Exception.h"
#include "rfb/Password.h"
#include "rfb/SSecurityFactoryStandard.h"
#include "rfb/ServerCore.h"

namespace {

using rfbfix::Bytes;

// A real server connection with a fixed size and name, which the client must have received by the
// end of a good handshake. With manualApproval the base class is not asked to answer, so the
// connection stays in Querying until the test calls approveConnection.
class HsServer : public rfb::SConnection {
 public:
  explicit HsServer(bool manual = false)
      : rfb::SConnection(rfb::SSecurityFactoryStandard::instance(), false), manualApproval(manual) {
    cp.width = 64;
    cp.height = 48;
    cp.setName("hs");
  }
  void SetClientRights(int) override {}
  void AskApproval(const char* userName) override {
    if (!manualApproval) rfb::SConnection::AskApproval(userName);
  }
  bool manualApproval;
};

// Keeps the security type that the handshake settled on. CreateSecurity is not reached when no
// type matches, so chosen then stays 0.
class HsClient : public rfb::CConnection {
 public:
  explicit HsClient(std::string pw = "") : password(std::move(pw)) {}
  rfb::CSecurity* CreateSecurity(int secType) override {
    chosen = secType;
    if (secType == 2) return new rfb::CSecurityVncAuth(password.c_str());
    return new rfb::CSecurityNone();
  }
  std::string password;
  int chosen = 0;
};

// Saves and restores the server parameters a test changes.
class HandshakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTypes = rfb::Server::securityTypes.getValue();
    // These parameters belong to the whole program, so a password left by an earlier test would
    // change the cases that expect none.
    rfb::Server::password.setParam(nullptr, 0);
    rfb::Server::passwordFile.setParam("");
  }
  void TearDown() override {
    rfb::Server::securityTypes.setParam(savedTypes.c_str());
    // Only the security types are restored from a saved value; the other parameters go back to
    // fixed ones.
    rfb::Server::protocol3_3.setParam(false);
    rfb::Server::password.setParam(nullptr, 0);
    rfb::Server::passwordFile.setParam("");
  }
  static void SetPassword(const char* text) {
    rfb::PlainPasswd plain(text);
    rfb::ObfuscatedPasswd obf(plain);
    rfb::Server::password.setParam(obf.bytes.data(), obf.bytes.size());
  }
  std::string savedTypes;
};

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST_F(HandshakeTest, OurServerWithOurClient) {
  struct Case {
    const char* name;
    const char* serverTypes;
    const char* serverPassword;
    std::vector<uint8_t> clientTypes;
    const char* clientPassword;
    bool preferClientOrder;
    bool force33;
    bool protocol33;
    int wantMinor;
    int wantType;
    const char* wantClientError;  // "" for success
  };
  // In the long password case the two texts differ only after the eighth character, which VNC
  // authentication does not use. The two order cases offer the same types on both sides and differ
  // in preferClientOrder alone: the server's list begins with 2, the client's with 1.
  const Case cases[] = {
      {"vncauth", "VncAuth", "secret", {2}, "secret", false, false, false, 8, 2, ""},
      {"long password counts 8", "VncAuth", "secret12", {2}, "secret12xyz", false, false, false, 8, 2, ""},
      {"wrong password", "VncAuth", "secret", {2}, "guess", false, false, false, 8, 2, "Authentication failure"},
      {"no password", "VncAuth", nullptr, {2}, "x", false, false, false, 8, 2, "No password configured for VNC Auth"},
      {"force33", "VncAuth", "pw", {2}, "pw", false, true, false, 3, 2, ""},
      {"server 3.3", "VncAuth", "pw", {2}, "pw", false, false, true, 3, 2, ""},
      {"server order", "VncAuth,None", "pw", {1, 2}, "pw", false, false, false, 8, 2, ""},
      {"client order", "VncAuth,None", "pw", {1, 2}, "pw", true, false, false, 8, 1, ""},
      {"none", "None", nullptr, {1}, "", false, false, false, 8, 1, ""},
      {"none at 3.3", "None", nullptr, {1}, "", false, true, false, 3, 1, ""},
      {"no match", "None", nullptr, {2}, "", false, false, false, 8, 0, "No matching security types"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rfb::Server::securityTypes.setParam(c.serverTypes);
    rfb::Server::protocol3_3.setParam(c.protocol33);
    // Cleared in each round, because a case without a password would otherwise inherit the one of
    // the case before it.
    rfb::Server::password.setParam(nullptr, 0);
    if (c.serverPassword) SetPassword(c.serverPassword);
    HsServer server;
    HsClient client(c.clientPassword);
    // The order of these calls is the client's order of preference.
    for (uint8_t t : c.clientTypes) client.AddSecType(t);
    client.preferClientOrder = c.preferClientOrder;
    client.force33 = c.force33;
    rfblink::Link link;
    link.Attach(&server, &client);
    client.InitialiseProtocol();
    server.InitialiseProtocol();
    link.Pump();
    EXPECT_EQ(client.chosen, c.wantType);
    if (std::strlen(c.wantClientError) == 0) {
      EXPECT_EQ(link.clientError, "");
      EXPECT_EQ(link.serverError, "");
      EXPECT_EQ(server.state(), rfb::SConnection::Normal);
      EXPECT_EQ(client.state(), rfb::CConnection::Normal);
      EXPECT_EQ(client.cp.minorVersion, c.wantMinor);
      EXPECT_EQ(server.cp.minorVersion, c.wantMinor);
      EXPECT_EQ(client.cp.width, 64);
      EXPECT_EQ(client.cp.name, "hs");
    } else {
      EXPECT_EQ(link.clientError, c.wantClientError);
      EXPECT_EQ(client.state(), rfb::CConnection::Invalid);
      // Where the server stops depends on the case, so it is only required not to have reached
      // Normal.
      EXPECT_NE(server.state(), rfb::SConnection::Normal);
    }
  }
}

// The server side fed a client's bytes one step at a time.
struct ServerScript {
  HsServer server;
  rdr::QueueInStream in;
  rdr::MemOutStream out;
  explicit ServerScript(bool manual = false) : server(manual) {
    // The streams must be set first, as InitialiseProtocol writes the version line at once. That
    // line is checked and cleared here, so the first Step returns only the answer to its own
    // bytes.
    server.SetStreams(&in, &out);
    server.InitialiseProtocol();
    EXPECT_EQ(Text(rfbfix::BytesOf(out)), "RFB 003.008\n");
    out.clear();
  }
  // Feeds bytes, processes them and returns what the server wrote (and its failure).
  std::vector<uint8_t> Step(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    in.append(bytes.data(), bytes.size());
    // The loop ends at Querying even with bytes left, since processMsg throws in that state.
    // Otherwise it runs until the input is used up, which relies on the server taking in
    // incomplete messages.
    try {
      while (in.avail() > 0 && server.state() != rfb::SConnection::Querying) server.processMsg();
    } catch (rdr::Exception& e) {
      if (error) *error = e.str();
    }
    // Collected after the catch, so a refusal that the server writes before it throws is returned
    // together with the error.
    auto written = rfbfix::BytesOf(out);
    out.clear();
    return written;
  }
};

// Copies exactly 12 bytes, the length of an RFB version line, so the text must have at least that
// many characters.
std::vector<uint8_t> Ver(const char* text) { return std::vector<uint8_t>(text, text + 12); }

TEST_F(HandshakeTest, ServerAgainstScriptedClients) {
  rfb::Server::securityTypes.setParam("None");
  {
    SCOPED_TRACE("client 3.5 is treated as 3.3: one U32 type, no list");
    ServerScript s;
    // The single 4-byte number is the type the server has decided on. With None nothing further is
    // exchanged, so the same step already ends in Initialisation.
    EXPECT_EQ(s.Step(Ver("RFB 003.005\n")), Bytes().be(4, 1).v);
    EXPECT_EQ(s.server.cp.minorVersion, 3);
    EXPECT_EQ(s.server.state(), rfb::SConnection::Initialisation);
  }
  {
    SCOPED_TRACE("client 4.0 is refused with the version text");
    ServerScript s;
    std::string error;
    const std::string text = "Error: client needs protocol version 4.0, server has 3.8";
    // The refusal takes the form of an empty type list: a count of 0, then the length and the text
    // of the reason.
    EXPECT_EQ(s.Step(Ver("RFB 004.000\n"), &error),
              Bytes().be(1, 0).be(4, long(text.size())).raw(std::vector<uint8_t>(text.begin(), text.end())).v);
    EXPECT_EQ(error, text);
    EXPECT_EQ(s.server.state(), rfb::SConnection::Invalid);
  }
  {
    SCOPED_TRACE("None at 3.7: no security result");
    ServerScript s;
    // A list of one entry: the count 1, then type 1 for None.
    EXPECT_EQ(s.Step(Ver("RFB 003.007\n")), Bytes().be(1, 1).be(1, 1).v);
    EXPECT_EQ(s.Step({1}), std::vector<uint8_t>{});
    EXPECT_EQ(s.server.state(), rfb::SConnection::Initialisation);
  }
  {
    SCOPED_TRACE("None at 3.8: result 0");
    ServerScript s;
    EXPECT_EQ(s.Step(Ver("RFB 003.008\n")), Bytes().be(1, 1).be(1, 1).v);
    EXPECT_EQ(s.Step({1}), Bytes().be(4, 0).v);
  }
  {
    SCOPED_TRACE("a type that was not offered");
    ServerScript s;
    s.Step(Ver("RFB 003.008\n"));
    std::string error;
    s.Step({2}, &error);
    EXPECT_EQ(error, "Requested security type not available");
  }
  {
    SCOPED_TRACE("not an RFB client");
    ServerScript s;
    std::string error;
    // Ver cuts this to "GET / HTTP/1" without the newline, so the server gets a full version
    // line's length of bytes and can judge it at once.
    s.Step(Ver("GET / HTTP/1\n"), &error);
    EXPECT_EQ(error, "reading version failed: not an RFB client?");
  }
}

TEST_F(HandshakeTest, ServerWithoutPasswordSendsReasonAt38) {
  ServerScript s;
  // No security types are set in this test, so it relies on the value it finds offering type 2
  // alone.
  EXPECT_EQ(s.Step(Ver("RFB 003.008\n")), Bytes().be(1, 1).be(1, 2).v);
  // The challenge goes out even though no password is set; the reason follows only after the
  // client's 16-byte response, whatever that contains.
  EXPECT_EQ(s.Step({2}).size(), 16u);  // the challenge
  std::string error;
  const std::string text = "No password configured for VNC Auth";
  EXPECT_EQ(s.Step(std::vector<uint8_t>(16, 0), &error),
            Bytes().be(4, 1).be(4, long(text.size())).raw(std::vector<uint8_t>(text.begin(), text.end())).v);
  EXPECT_EQ(error, text);
}

TEST_F(HandshakeTest, VncAuthResponseArrivingInParts) {
  SetPassword("chunks");
  ServerScript s;
  s.Step(Ver("RFB 003.008\n"));
  const std::vector<uint8_t> challenge = s.Step({2});
  ASSERT_EQ(challenge.size(), 16u);
  rfb::PlainPasswd pw("chunks");
  uint8_t response[16];
  rfb::CSecurityVncAuth::Respond(pw, challenge.data(), response);
  // Five of the 16 bytes give neither an answer nor an error. Step returns only once its input is
  // empty, so the server must have kept these bytes for the next call.
  EXPECT_EQ(s.Step(std::vector<uint8_t>(response, response + 5)), std::vector<uint8_t>{});
  EXPECT_EQ(s.server.state(), rfb::SConnection::Security);
  EXPECT_EQ(s.Step(std::vector<uint8_t>(response + 5, response + 16)), Bytes().be(4, 0).v);
  EXPECT_EQ(s.server.state(), rfb::SConnection::Initialisation);
}

TEST_F(HandshakeTest, ApproveConnectionTwiceThrows) {
  rfb::Server::securityTypes.setParam("None");
  ServerScript s(true);
  s.Step(Ver("RFB 003.008\n"));
  s.Step({1});
  ASSERT_EQ(s.server.state(), rfb::SConnection::Querying);
  std::string error;
  try {
    // Called directly, because Step would not call processMsg in this state.
    s.server.processMsg();
  } catch (rdr::Exception& e) {
    error = e.str();
  }
  EXPECT_EQ(error, "SConnection::processMsg: bogus data from client while querying");
  s.server.approveConnection(true);
  try {
    // The first approval has moved the connection out of Querying, the state in which an answer is
    // accepted.
    s.server.approveConnection(true);
    ADD_FAILURE() << "second approval accepted";
  } catch (rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "SConnection::approveConnection: invalid state");
  }
}

TEST_F(HandshakeTest, RefusalWithReasonAt38) {
  rfb::Server::securityTypes.setParam("None");
  ServerScript s(true);
  s.Step(Ver("RFB 003.008\n"));
  s.Step({1});
  try {
    // The refusal is reported twice: the client gets result 1 with the 9-byte reason, and the
    // caller gets an exception with the same text.
    s.server.approveConnection(false, "Not today");
    ADD_FAILURE();
  } catch (rfb::AuthFailureException& e) {
    EXPECT_STREQ(e.str(), "Not today");
  }
  EXPECT_EQ(rfbfix::BytesOf(s.out), Bytes().be(4, 1).be(4, 9).raw({'N', 'o', 't', ' ', 't', 'o', 'd', 'a', 'y'}).v);
}

TEST_F(HandshakeTest, EarlyRefusalBytes) {
  rdr::MemOutStream out;
  rfb::SConnection::WriteEarlyRefusal("Too many security failures", &out);
  const std::string text = "Too many security failures";
  // The refusal is written without a connection object and without reading the client's version.
  // It therefore uses the 3.3 layout, where a 4-byte type of 0 is followed by the length and text
  // of the reason.
  EXPECT_EQ(rfbfix::BytesOf(out), Bytes()
                                      .raw(Ver("RFB 003.003\n"))
                                      .be(4, 0)
                                      .be(4, long(text.size()))
                                      .raw(std::vector<uint8_t>(text.begin(), text.end()))
                                      .v);
}

// The client side fed a server's bytes.
struct ClientScript {
  HsClient client;
  rdr::QueueInStream in;
  rdr::MemOutStream out;
  std::string error;
  explicit ClientScript(std::vector<uint8_t> types, bool preferClient = false, bool force33 = false) {
    for (uint8_t t : types) client.AddSecType(t);
    client.preferClientOrder = preferClient;
    client.force33 = force33;
    client.SetStreams(&in, &out);
    // Unlike the server, the client writes nothing here and waits for the other side's version
    // line, so there is no output to clear.
    client.InitialiseProtocol();
  }
  std::vector<uint8_t> Step(const std::vector<uint8_t>& bytes) {
    in.append(bytes.data(), bytes.size());
    try {
      while (in.avail() > 0 && client.state() != rfb::CConnection::Invalid) {
        const size_t before = in.pos();
        client.processMsg();
        // An unchanged position means that the client cannot go on with the bytes it has, and
        // without this the loop would never end.
        if (in.pos() == before) break;
      }
    } catch (rdr::Exception& e) {
      error = e.str();
    }
    auto written = rfbfix::BytesOf(out);
    out.clear();
    return written;
  }
};

TEST_F(HandshakeTest, ClientVersionChoice) {
  struct Case {
    const char* server;
    bool force33;
    const char* answer;
  };
  // The answer is the highest of 3.3, 3.7 and 3.8 that does not exceed the server's version, so
  // 3.889 and 4.0 give 3.8, and 3.5 gives 3.3. With force33 it is 3.3 even for a 3.8 server.
  const Case cases[] = {
      {"RFB 003.889\n", false, "RFB 003.008\n"}, {"RFB 003.005\n", false, "RFB 003.003\n"},
      {"RFB 004.000\n", false, "RFB 003.008\n"}, {"RFB 003.008\n", true, "RFB 003.003\n"},
      {"RFB 003.007\n", false, "RFB 003.007\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    ClientScript s({1}, false, c.force33);
    EXPECT_EQ(Text(s.Step(Ver(c.server))), c.answer);
    EXPECT_EQ(s.client.state(), rfb::CConnection::SecurityTypes);
  }
  ClientScript old({1});
  // Version 3.2 lies below the lowest one the client speaks, so it fails instead of answering with
  // 3.3.
  old.Step(Ver("RFB 003.002\n"));
  EXPECT_EQ(old.error, "Server gave unsupported RFB protocol version 3.2");
}

TEST_F(HandshakeTest, ClientSecurityChoice) {
  struct Case {
    const char* name;
    std::vector<uint8_t> offered;
    std::vector<uint8_t> mine;
    bool preferClient;
    int chosen;
    const char* error;
  };
  const Case cases[] = {
      {"server order", {2, 1}, {1, 2}, false, 2, ""},
      {"client order", {2, 1}, {1, 2}, true, 1, ""},
      {"nothing shared", {5, 6}, {1}, false, 0, "No matching security types"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientScript s(c.mine, c.preferClient);
    s.Step(Ver("RFB 003.008\n"));
    Bytes offer;
    offer.be(1, long(c.offered.size())).raw(c.offered);
    const auto written = s.Step(offer.v);
    EXPECT_EQ(s.client.chosen, c.chosen);
    EXPECT_EQ(s.error, c.error);
    if (c.chosen) {
      // Just the choice is written: for type 2 the client then waits for the challenge, and for
      // type 1 at 3.8 for the result.
      EXPECT_EQ(written, std::vector<uint8_t>{uint8_t(c.chosen)});
    }
  }
}

TEST_F(HandshakeTest, ClientSecurityResult) {
  {
    SCOPED_TRACE("None at 3.7 sends ClientInit without reading a result");
    ClientScript s({1});
    s.Step(Ver("RFB 003.007\n"));
    EXPECT_EQ(s.Step(Bytes().be(1, 1).be(1, 1).v), Bytes().be(1, 1).be(1, 0).v);  // choice, then ClientInit(shared=0)
    EXPECT_EQ(s.client.state(), rfb::CConnection::Initialisation);
  }
  {
    SCOPED_TRACE("None at 3.8 waits for the result");
    ClientScript s({1});
    s.Step(Ver("RFB 003.008\n"));
    EXPECT_EQ(s.Step(Bytes().be(1, 1).be(1, 1).v), Bytes().be(1, 1).v);
    EXPECT_EQ(s.client.state(), rfb::CConnection::SecurityResult);
    // A result of 0 releases the ClientInit byte that the 3.7 client sent together with its
    // choice.
    EXPECT_EQ(s.Step(Bytes().be(4, 0).v), Bytes().be(1, 0).v);
    EXPECT_EQ(s.client.state(), rfb::CConnection::Initialisation);
  }
  {
    SCOPED_TRACE("result 2 carries the server's text");
    ClientScript s({1});
    s.Step(Ver("RFB 003.008\n"));
    s.Step(Bytes().be(1, 1).be(1, 1).v);
    s.Step(Bytes().be(4, 2).be(4, 5).raw({'n', 'o', 'p', 'e', '!'}).v);
    EXPECT_EQ(s.error, "nope!");
    EXPECT_EQ(s.client.state(), rfb::CConnection::Invalid);
  }
  {
    SCOPED_TRACE("3.3 refusal with type 0");
    ClientScript s({1});
    s.Step(Ver("RFB 003.003\n"));
    // At 3.3 the server names a type instead of offering a list, and type 0 means refusal, with
    // length and text after it.
    s.Step(Bytes().be(4, 0).be(4, 3).raw({'b', 'a', 'd'}).v);
    EXPECT_EQ(s.error, "bad");
  }
  {
    SCOPED_TRACE("an unknown result");
    ClientScript s({1});
    s.Step(Ver("RFB 003.008\n"));
    s.Step(Bytes().be(1, 1).be(1, 1).v);
    // No reason follows an unknown result, so the error text is the client's own.
    s.Step(Bytes().be(4, 7).v);
    EXPECT_EQ(s.error, "Unknown security result from server");
  }
}

TEST_F(HandshakeTest, NinthSecurityTypeRefused) {
  HsClient c;
  // Repeated types take up places too: eight entries of the same type fill the list.
  for (int i = 0; i < 8; ++i) c.AddSecType(1);
  EXPECT_THROW(c.AddSecType(1), rdr::Exception);
}

}  // namespace
