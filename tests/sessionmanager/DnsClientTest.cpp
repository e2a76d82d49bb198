// The DNS client against dnsmasq on loopback, and against a scripted name server
// that answers (or forges, or garbles) whatever the test tells it to.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "gantrel/sessionmanager/DnsClient.h"
#include "platform/clock.h"
#include "tests/sessionmanager/DnsPeers.h"
#include "tests/support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Holds copies of the name and the answer, so a test can examine them after the callback has
// returned, whatever the client does with its buffers.
struct Outcome {
  uint32_t result;
  uint32_t type;
  std::string name;
  Bytes answer;
};

// Collects outcomes through a plain function pointer: the recorder's address is given to Queue and
// comes back as the answer's context. Callbacks run inside Queue or Poll on the test's own thread,
// so the list needs no lock.
struct Recorder {
  std::vector<Outcome> got;
  static void Callback(const DnsAnswer* a) {
    auto* self = static_cast<Recorder*>(a->context);
    self->got.push_back({a->result, a->queryType, a->name, Bytes(a->answer, a->answer + a->answerLen)});
  }
};

std::string Dotted(const Bytes& four) {
  // Keeps inet_ntop from reading past a short answer, and turns a wrong length into text that a
  // failed comparison can show, such as "<0 bytes>".
  if (four.size() != 4) return "<" + std::to_string(four.size()) + " bytes>";
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, four.data(), text, sizeof text);
  return text;
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Polls the client until `rec` holds `count` outcomes or `ms` passed. The default bound
// is generous: dnsmasq may be starved on a loaded machine, and the wait ends at the answer.
void PollFor(DnsClient* client, Recorder* rec, size_t count, int ms = 10000) {
  // Real time, which moving the test clock does not touch. Where a test expects silence, the whole
  // of `ms` passes, so such calls pass a short bound.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (rec->got.size() < count && std::chrono::steady_clock::now() < end) {
    pollfd ready{client->GetSocket(), POLLIN, 0};
    poll(&ready, 1, 20);
    // Called whether or not the socket became readable, because expiry of old queries also happens
    // in Poll().
    client->Poll();
  }
}

class DnsClientTest : public ::testing::Test {
 protected:
  // The moved clock is shared by the whole process, so time added by one test would otherwise
  // carry over into the next.
  void TearDown() override { platform::ResetClockForTest(); }

  // A client whose main name server is 127.0.0.1 at `port` (and `second`, if given).
  std::unique_ptr<DnsClient> ClientFor(uint16_t port, const char* second = nullptr) {
    // The file has no place for a port, so `port` applies to both servers; a second server has to
    // listen on the same port at its own address.
    std::string conf = "nameserver 127.0.0.1\n";
    if (second) conf += std::string("nameserver ") + second + "\n";
    WriteFile(m_dir / "resolv.conf", conf);
    return DnsClient::Create((m_dir / "resolv.conf").c_str(), port);
  }

  TempDir m_dir;
  Recorder m_rec;
};

TEST_F(DnsClientTest, ReadsTheFirstTwoNameServerLines) {
  struct Case {
    const char* text;
    int rc;
    const char* main;
    const char* second;
  } cases[] = {
      {"nameserver 10.0.0.2\nnameserver 10.0.0.3\nnameserver 10.0.0.4\n", 0, "10.0.0.2", "10.0.0.3"},
      {"# nameserver 10.9.9.9\nsearch corva.test\nnameserver ::1\n  nameserver 10.0.0.7\nnameserver 10.0.0.5", 0,
       "10.0.0.5", nullptr},
      {"nameserver 300.1.1.1\nnameserver 10.0.0.6\n", 0, "10.0.0.6", nullptr},
      {"options edns0\n", -1, nullptr, nullptr},
      {"", -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(m_dir / "r.conf", c.text);
    uint32_t out[2];
    EXPECT_EQ(c.rc, DnsClient::ReadNameServers((m_dir / "r.conf").c_str(), out));
    EXPECT_EQ(c.main ? Ip(c.main) : kNoNameServer, out[0]);
    EXPECT_EQ(c.second ? Ip(c.second) : kNoNameServer, out[1]);
  }
  uint32_t out[2];
  EXPECT_EQ(-1, DnsClient::ReadNameServers((m_dir / "missing.conf").c_str(), out));

  WriteFile(m_dir / "empty.conf", "search corva.test\n");
  // A file without a usable server and a missing file end alike: no client is created, so callers
  // have to test for null.
  EXPECT_EQ(nullptr, DnsClient::Create((m_dir / "empty.conf").c_str()));
  EXPECT_EQ(nullptr, DnsClient::Create((m_dir / "missing.conf").c_str()));
}

class DnsClientDnsmasqTest : public DnsClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dnsmasq.ok()) << "dnsmasq did not start";
    m_client = ClientFor(m_dnsmasq.port());
    ASSERT_NE(nullptr, m_client);
  }

  // The 60 at the end of the host records is their TTL in seconds; the cache test measures its
  // clock steps against it.
  Dnsmasq m_dnsmasq{{"--host-record=a.corva.test,192.0.2.1,60", "--host-record=b.corva.test,192.0.2.2,60",
                     "--cname=alias.corva.test,a.corva.test", "--mx-host=corva.test,mail.corva.test,10"}};
  std::unique_ptr<DnsClient> m_client;
};

TEST_F(DnsClientDnsmasqTest, ResolvesNamesAndReportsMissingOnes) {
  struct Case {
    const char* name;
    uint16_t type;
    uint32_t result;
    std::string answer;  // dotted for A, text for MX
  } cases[] = {
      {"a.corva.test", DNS_TYPE_A, DNS_RESULT_OK, "192.0.2.1"},
      {"B.Corva.Test", DNS_TYPE_A, DNS_RESULT_OK, "192.0.2.2"},
      {"alias.corva.test", DNS_TYPE_A, DNS_RESULT_OK, "192.0.2.1"},  // CNAME, then the A record
      {"corva.test", DNS_TYPE_MX, DNS_RESULT_OK, "mail.corva.test"},
      {"nope.corva.test", DNS_TYPE_A, DNS_RESULT_NOT_EXIST, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_rec.got.clear();
    m_client->Queue(&m_rec, c.name, c.type, &Recorder::Callback, 0);
    PollFor(m_client.get(), &m_rec, 1);
    ASSERT_EQ(1u, m_rec.got.size());
    EXPECT_EQ(c.result, m_rec.got[0].result);
    EXPECT_EQ(c.type, m_rec.got[0].type);
    const Bytes& answer = m_rec.got[0].answer;
    // A missing name comes with an empty answer. Dotted would turn that into "<0 bytes>", so it
    // goes through Text and compares equal to the empty expectation.
    EXPECT_EQ(c.answer, c.type == DNS_TYPE_A && !answer.empty() ? Dotted(answer) : Text(answer));
  }
}

TEST_F(DnsClientDnsmasqTest, CacheAnswersWithinTheTtlOnly) {
  m_client->Queue(&m_rec, "a.corva.test", DNS_TYPE_A, &Recorder::Callback, 0);
  PollFor(m_client.get(), &m_rec, 1);
  ASSERT_EQ(1u, m_rec.got.size());
  EXPECT_EQ(1u, m_client->CacheCount());

  // Within the TTL, in any letter case: answered inside Queue, nothing sent.
  platform::AdvanceClockForTest(50 * 1000000LL);
  m_client->Queue(&m_rec, "A.CORVA.TEST", DNS_TYPE_A, &Recorder::Callback, 0);
  // Checked with no Poll() in between, so the answer can have come from nowhere but the cache. 50
  // seconds have been added, inside the TTL of 60.
  ASSERT_EQ(2u, m_rec.got.size());
  EXPECT_EQ(DNS_RESULT_OK, m_rec.got[1].result);
  EXPECT_EQ("192.0.2.1", Dotted(m_rec.got[1].answer));
  EXPECT_EQ(0u, m_client->ActiveCount());

  // Another type is not the cached answer.
  m_client->Queue(&m_rec, "a.corva.test", DNS_TYPE_MX, &Recorder::Callback, 0);
  EXPECT_EQ(2u, m_rec.got.size());
  // Waits for the MX outcome, whatever it is, so that it cannot be mistaken for the answer to the
  // query that follows. `before` is then read from the list for the same reason.
  PollFor(m_client.get(), &m_rec, 3);

  // Past the TTL the entry is dropped and the server asked again.
  platform::AdvanceClockForTest(11 * 1000000LL);
  const size_t before = m_rec.got.size();
  m_client->Queue(&m_rec, "a.corva.test", DNS_TYPE_A, &Recorder::Callback, 0);
  // 50 and 11 seconds make 61, one past the TTL, so Queue must not answer by itself and a new
  // query is open instead.
  EXPECT_EQ(before, m_rec.got.size());
  EXPECT_EQ(1u, m_client->ActiveCount());
  PollFor(m_client.get(), &m_rec, before + 1);
  ASSERT_EQ(before + 1, m_rec.got.size());
  EXPECT_EQ("192.0.2.1", Dotted(m_rec.got.back().answer));
}

// A forger on the client's own host races the real answer to the client's source port,
// knowing the query's id and question: only the name server's own answer counts.
TEST_F(DnsClientDnsmasqTest, ForgedAnswerFromAnotherPortIsIgnored) {
  UdpPeer tap;                                   // the server the client asks
  UdpPeer forgerPort;                            // same address, another port
  // Needs tap's port, so tap has to be bound first. The two sockets each get one half of the
  // source wrong: forgerPort the port, forgerAddr the address.
  UdpPeer forgerAddr("127.0.0.2", tap.port());  // same port, another address
  ASSERT_TRUE(tap.ok() && forgerPort.ok() && forgerAddr.ok());
  auto client = ClientFor(tap.port());
  ASSERT_NE(nullptr, client);

  std::atomic<bool> relayed{false};
  // Stands between the client and dnsmasq. Both forged replies, with the right id and question,
  // leave before the query is even passed on, so they reach the client ahead of the real answer.
  // If no query can be read the thread ends early and `relayed` stays false.
  std::thread relay([&] {
    sockaddr_in asker{};
    const Bytes query = tap.Recv(2000, &asker);
    QueryView q;
    if (!ReadQuery(query, &q)) return;
    const Bytes forged = DnsReply(q).A("203.0.113.66", 3600).bytes();
    forgerPort.SendTo(forged, asker);
    forgerAddr.SendTo(forged, asker);
    // Then the genuine answer, relayed from dnsmasq through the asked address.
    tap.SendTo(query, Ip("127.0.0.1"), m_dnsmasq.port());
    const Bytes real = tap.Recv(2000);
    // dnsmasq got the query unchanged, so its reply carries the client's id. Sending it from tap
    // gives it the source address and port that the client asked.
    relayed = tap.SendTo(real, asker);
  });

  client->Queue(&m_rec, "a.corva.test", DNS_TYPE_A, &Recorder::Callback, 0);
  PollFor(client.get(), &m_rec, 1);
  // Joined before `relayed` is judged, since the client may have its answer before the thread has
  // stored the flag.
  relay.join();
  ASSERT_TRUE(relayed);
  ASSERT_EQ(1u, m_rec.got.size());
  EXPECT_EQ(DNS_RESULT_OK, m_rec.got[0].result);
  EXPECT_EQ("192.0.2.1", Dotted(m_rec.got[0].answer));
  // The forged address did not reach the cache either.
  client->Queue(&m_rec, "a.corva.test", DNS_TYPE_A, &Recorder::Callback, 0);
  // No Poll() here: the answer has to come from the cache, where the forged record with its TTL of
  // 3600 would have stayed for an hour.
  ASSERT_EQ(2u, m_rec.got.size());
  EXPECT_EQ("192.0.2.1", Dotted(m_rec.got[1].answer));
}

// A scripted name server: each reply is built from the query it answers.
class DnsClientScriptedTest : public DnsClientTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.ok());
    m_client = ClientFor(m_server.port());
    ASSERT_NE(nullptr, m_client);
  }

  // Queues a question, then plays the server and decodes what arrived. It also stores the client's
  // address in m_asker, so Answer() replies to whoever asked last. The name must not be in the
  // cache, or Queue would answer it and no query would arrive.
  QueryView Ask(const char* name, uint16_t type = DNS_TYPE_A) {
    m_client->Queue(&m_rec, name, type, &Recorder::Callback, 0);
    QueryView q;
    const Bytes query = m_server.Recv(1000, &m_asker);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(ReadQuery(query, &q));
    return q;
  }
  void Answer(const Bytes& reply) { m_server.SendTo(reply, m_asker); }

  UdpPeer m_server;
  sockaddr_in m_asker{};
  std::unique_ptr<DnsClient> m_client;
};

// Offset of QTYPE in an answer to "www.corva.test" (16 bytes of QNAME after the header).
constexpr size_t kQType = 12 + 16;

// Works on its own copy and toggles bits, so a mask can clear as well as set. In the cases below
// 0x80 at byte 2 clears the response bit, and 0x03 at byte 5 turns a question count of 1 into 2 (1
// ^ 3 = 2).
Bytes Flip(Bytes b, size_t at, uint8_t mask) {
  b[at] ^= mask;
  return b;
}

TEST_F(DnsClientScriptedTest, AnswersToAnotherQuestionAreIgnored) {
  struct Case {
    const char* what;
    Bytes (*make)(const QueryView& q);
  } cases[] = {
      {"other id", [](const QueryView& q) { return Flip(DnsReply(q).A("203.0.113.1").bytes(), 1, 0x01); }},
      {"not a response", [](const QueryView& q) { return Flip(DnsReply(q).A("203.0.113.1").bytes(), 2, 0x80); }},
      {"other name",
       [](const QueryView& q) {
         Bytes question = EncodeName("evil.corva.test");
         // Type A and class IN, as in the real question. Together with the right id this leaves
         // the name as the one difference.
         question.insert(question.end(), {0, 1, 0, 1});
         return DnsReply(q.rawId, question).A("203.0.113.1").bytes();
       }},
      {"other type", [](const QueryView& q) { return Flip(DnsReply(q).A("203.0.113.1").bytes(), kQType + 1, 0x10); }},
      {"other class", [](const QueryView& q) { return Flip(DnsReply(q).A("203.0.113.1").bytes(), kQType + 3, 0x02); }},
      {"two questions", [](const QueryView& q) { return Flip(DnsReply(q).A("203.0.113.1").bytes(), 5, 0x03); }},
      {"truncated flag", [](const QueryView& q) { return Flip(DnsReply(q).bytes(), 2, 0x02); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_rec.got.clear();
    const QueryView q = Ask("www.corva.test");
    // kQType is right for a name of this length alone, so the patched offsets depend on it.
    ASSERT_EQ("www.corva.test", q.name);
    Answer(c.make(q));
    PollFor(m_client.get(), &m_rec, 1, 100);
    EXPECT_TRUE(m_rec.got.empty());
    // The correct reply to the same query must still be accepted. This shows that the query stayed
    // open and that the previous reply was dropped for its one changed detail.
    Answer(DnsReply(q).A("192.0.2.7").bytes());
    PollFor(m_client.get(), &m_rec, 1);
    ASSERT_EQ(1u, m_rec.got.size());
    EXPECT_EQ("192.0.2.7", Dotted(m_rec.got[0].answer));
    platform::AdvanceClockForTest(61 * 1000000LL);  // out of the cache for the next case
    m_client->Poll();
  }
}

TEST_F(DnsClientScriptedTest, MalformedAnswersAreIgnored) {
  struct Case {
    const char* what;
    uint16_t type;
    Bytes (*make)(const QueryView& q);
  } cases[] = {
      {"question name loops", DNS_TYPE_A,
       [](const QueryView& q) {
         // The question starts right after the 12-byte header, so C0 0C, a pointer to offset 12,
         // points at itself.
         Bytes question = {0xC0, 0x0C, 0, 1, 0, 1};
         return DnsReply(q.rawId, question).A("203.0.113.1").bytes();
       }},
      {"rdata past the end", DNS_TYPE_A,
       [](const QueryView& q) {
         Bytes b = DnsReply(q).A("203.0.113.1").bytes();
         // The record ends with a two-byte data length and four address bytes, so this is the low
         // byte of the length: 4 becomes 64, far beyond the end of the message.
         b[b.size() - 5] = 0x40;
         return b;
       }},
      {"short A record", DNS_TYPE_A, [](const QueryView& q) { return DnsReply(q).Record(1, 60, {192, 0}).bytes(); }},
      {"count beyond the records", DNS_TYPE_A,
       [](const QueryView& q) { return DnsReply(q).Record(5, 60, EncodeName("x.corva.test")).AnswerCount(3).bytes(); }},
      {"record cut short", DNS_TYPE_A,
       [](const QueryView& q) {
         Bytes b = DnsReply(q).A("203.0.113.1").bytes();
         // Nine bytes off the end take the address (4), the data length (2) and three bytes of the
         // TTL, so the message stops inside the fixed part of the record. The size check keeps the
         // subtraction from wrapping.
         b.resize(b.size() > 9 ? b.size() - 9 : 0);
         return b;
       }},
      {"first record of another type", DNS_TYPE_A,
       [](const QueryView& q) { return DnsReply(q).Record(16, 60, {3, 'a', 'b', 'c'}).A("203.0.113.1").bytes(); }},
      {"unknown label form", DNS_TYPE_A,
       [](const QueryView& q) { return DnsReply(q).Record(1, 60, {203, 0, 113, 1}, {0x41, 'x', 0}).bytes(); }},
      {"MX exchange loops", DNS_TYPE_MX,
       [](const QueryView& q) {
         // Exchange at offset 12+question+12+2 points at itself.
         const uint16_t at = uint16_t(12 + q.question.size() + 12 + 2);
         return DnsReply(q).Record(15, 60, {0, 10, uint8_t(0xC0 | (at >> 8)), uint8_t(at)}).bytes();
       }},
      {"MX pointer out of range", DNS_TYPE_MX,
       [](const QueryView& q) { return DnsReply(q).Record(15, 60, {0, 10, 0xC3, 0xFF}).bytes(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_rec.got.clear();
    const QueryView q = Ask("www.corva.test", c.type);
    Answer(c.make(q));
    PollFor(m_client.get(), &m_rec, 1, 100);
    EXPECT_TRUE(m_rec.got.empty());
    // A malformed reply must neither fail the query nor close it.
    EXPECT_EQ(1u, m_client->ActiveCount());
    // The query still takes its genuine answer.
    if (c.type == DNS_TYPE_A) {
      Answer(DnsReply(q).A("192.0.2.8").bytes());
    } else {
      // MX data is a two-byte preference followed by the exchange name; the client hands on just
      // the name, as text.
      Bytes rdata = {0, 10};
      const Bytes exchange = EncodeName("mx.corva.test");
      rdata.insert(rdata.end(), exchange.begin(), exchange.end());
      Answer(DnsReply(q).Record(15, 60, rdata).bytes());
    }
    PollFor(m_client.get(), &m_rec, 1);
    ASSERT_EQ(1u, m_rec.got.size());
    EXPECT_EQ(c.type == DNS_TYPE_A ? "192.0.2.8" : "mx.corva.test",
              c.type == DNS_TYPE_A ? Dotted(m_rec.got[0].answer) : Text(m_rec.got[0].answer));
    // Past the TTL, because the next case asks for the same name and a cached answer would keep
    // its query from being sent.
    platform::AdvanceClockForTest(61 * 1000000LL);
    m_client->Poll();
  }
}

TEST_F(DnsClientScriptedTest, FollowsCnameAndCachesNegativeAnswers) {
  const QueryView q = Ask("www.corva.test");
  // Type 5 is CNAME. It may stand before the address record, and the client passes over it to the
  // address; a leading record of another type, such as the TXT one in the malformed cases, makes
  // it refuse the reply.
  Answer(DnsReply(q).Record(5, 60, EncodeName("edge.corva.test")).A("192.0.2.9").bytes());
  PollFor(m_client.get(), &m_rec, 1);
  ASSERT_EQ(1u, m_rec.got.size());
  EXPECT_EQ("192.0.2.9", Dotted(m_rec.got[0].answer));

  // NXDOMAIN: reported as missing, then answered from the cache with an empty answer.
  const QueryView missing = Ask("gone.corva.test");
  Answer(DnsReply(missing.rawId, missing.question, 3).bytes());
  PollFor(m_client.get(), &m_rec, 2);
  ASSERT_EQ(2u, m_rec.got.size());
  EXPECT_EQ(DNS_RESULT_NOT_EXIST, m_rec.got[1].result);
  m_client->Queue(&m_rec, "gone.corva.test", DNS_TYPE_A, &Recorder::Callback, 0);
  ASSERT_EQ(3u, m_rec.got.size());
  // The cached result differs from the first report: DNS_RESULT_OK with nothing in it, not
  // DNS_RESULT_NOT_EXIST. Code using the client therefore has to check the answer's length as well
  // as the result.
  EXPECT_EQ(DNS_RESULT_OK, m_rec.got[2].result);
  EXPECT_TRUE(m_rec.got[2].answer.empty());
}

TEST_F(DnsClientScriptedTest, QueryIdsAreUnpredictableAndDistinct) {
  std::vector<uint16_t> ids;
  for (int i = 0; i < 32; ++i) {
    const std::string name = "n" + std::to_string(i) + ".corva.test";
    // None of these queries is answered, so all 32 are open together and their ids must differ
    // from one another.
    ids.push_back(Ask(name.c_str()).rawId);
  }
  EXPECT_EQ(ids.size(), std::set<uint16_t>(ids.begin(), ids.end()).size());
  int sequential = 0;
  for (size_t i = 1; i < ids.size(); ++i) {
    const uint16_t a = ntohs(ids[i - 1]), b = ntohs(ids[i]);
    // Tests for a step of one in both byte orders, since a counter written without conversion
    // would show it in the raw value. The cast makes the step from 65535 to 0 count as one too.
    if (uint16_t(b - a) == 1 || uint16_t(ids[i] - ids[i - 1]) == 1) ++sequential;
  }
  // Random ids can be neighbours by chance, so up to two such pairs among the 31 are accepted.
  EXPECT_LT(sequential, 3);
}

TEST_F(DnsClientScriptedTest, UnansweredQueriesExpireAndSecondServerAbsentSendsNothing) {
  m_client->Queue(&m_rec, "late.corva.test", DNS_TYPE_A, &Recorder::Callback, 0);
  m_client->Queue(&m_rec, "second.corva.test", DNS_TYPE_A, &Recorder::Callback, 1);
  QueryView q;
  ASSERT_TRUE(ReadQuery(m_server.Recv(1000), &q));
  EXPECT_EQ("late.corva.test", q.name);
  EXPECT_TRUE(m_server.Recv(100).empty());  // nothing for the absent second server
  EXPECT_EQ(2u, m_client->ActiveCount());

  // 299 seconds leave both queries open; two more make 301, past the five minutes after which
  // Poll() reports a time-out. The query that was never sent, for lack of a second server, expires
  // the same way.
  platform::AdvanceClockForTest(299 * 1000000LL);
  m_client->Poll();
  EXPECT_TRUE(m_rec.got.empty());
  platform::AdvanceClockForTest(2 * 1000000LL);
  m_client->Poll();
  ASSERT_EQ(2u, m_rec.got.size());
  for (const Outcome& o : m_rec.got) EXPECT_EQ(DNS_RESULT_TIMEOUT, o.result);
  EXPECT_EQ(0u, m_client->ActiveCount());
}

TEST_F(DnsClientScriptedTest, SecondServerIsAskedWhenChosen) {
  UdpPeer second("127.0.0.3", m_server.port());
  ASSERT_TRUE(second.ok());
  // Replaces the client made in SetUp, which knew the main server alone.
  m_client = ClientFor(m_server.port(), "127.0.0.3");
  ASSERT_NE(nullptr, m_client);
  m_client->Queue(&m_rec, "www.corva.test", DNS_TYPE_A, &Recorder::Callback, 1);
  sockaddr_in asker{};
  QueryView q;
  ASSERT_TRUE(ReadQuery(second.Recv(1000, &asker), &q));
  EXPECT_TRUE(m_server.Recv(50).empty());
  // The main server cannot answer for the second.
  m_server.SendTo(DnsReply(q).A("203.0.113.1").bytes(), asker);
  PollFor(m_client.get(), &m_rec, 1, 100);
  EXPECT_TRUE(m_rec.got.empty());
  second.SendTo(DnsReply(q).A("192.0.2.10").bytes(), asker);
  PollFor(m_client.get(), &m_rec, 1);
  ASSERT_EQ(1u, m_rec.got.size());
  EXPECT_EQ("192.0.2.10", Dotted(m_rec.got[0].answer));
}

TEST_F(DnsClientScriptedTest, UnsendableNamesFailAtOnce) {
  // One more than the 63 bytes that DNS allows for a label.
  const std::string longLabel(64, 'x');
  std::string longName;
  // Five labels of 60 with their dots, then "test", make 309 characters. Each label is legal; the
  // total exceeds the DNS limit of 255 bytes.
  for (int i = 0; i < 5; ++i) longName += std::string(60, 'y') + ".";
  longName += "test";
  for (const std::string& name : {std::string(""), std::string("a..corva.test"), std::string(".corva.test"),
                                  std::string("corva.test."), longLabel + ".test", longName}) {
    SCOPED_TRACE(name);
    m_rec.got.clear();
    m_client->Queue(&m_rec, name.c_str(), DNS_TYPE_A, &Recorder::Callback, 0);
    // The failure is reported inside Queue, without Poll(), so the callback can run before Queue
    // returns.
    ASSERT_EQ(1u, m_rec.got.size());
    EXPECT_EQ(DNS_RESULT_ERROR, m_rec.got[0].result);
  }
  EXPECT_EQ(0u, m_client->ActiveCount());
  EXPECT_TRUE(m_server.Recv(50).empty());
}

TEST(DnsDecodeNameTest, StaysInsideTheMessage) {
  struct Case {
    const char* what;
    Bytes msg;
    uint32_t pos;
    bool ok;
    const char* text;
    // Where reading goes on in the original place, not at the pointer's target. In "pointer back"
    // the name starts at 4 and its two-byte pointer ends at 8, so next is 8 although the text ends
    // with the label at offset 0.
    uint32_t next;
  } cases[] = {
      {"plain", {3, 'w', 'w', 'w', 2, 'i', 'o', 0}, 0, true, "www.io", 8},
      {"pointer back", {2, 'i', 'o', 0, 1, 'a', 0xC0, 0x00}, 4, true, "a.io", 8},
      {"pointer forward", {0xC0, 0x02, 1, 'b', 0}, 0, true, "b", 2},
      {"self loop", {0xC0, 0x00}, 0, false, "", 0},
      {"two-pointer loop", {0xC0, 0x02, 0xC0, 0x00}, 0, false, "", 0},
      {"pointer out of range", {0xC0, 0x09}, 0, false, "", 0},
      {"pointer cut", {1, 'a', 0xC0}, 0, false, "", 0},
      {"label past the end", {5, 'a', 'b'}, 0, false, "", 0},
      {"no terminator", {1, 'a'}, 0, false, "", 0},
      {"reserved label bits", {0x80, 'a', 0}, 0, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    uint32_t next = 0;
    EXPECT_EQ(c.ok, DnsDecodeName(c.msg.data(), uint32_t(c.msg.size()), c.pos, &text, &next));
    // After a failure the outputs are not looked at; the text and next of the failing cases are
    // mere placeholders.
    if (c.ok) {
      EXPECT_EQ(c.text, text);
      EXPECT_EQ(c.next, next);
    }
  }
  // A long chain of pointers, each one step back, is cut off.
  Bytes chain = {1, 'z', 0};
  for (int i = 0; i < 40; ++i) {
    // The first pointer, at offset 3, goes back 3 to the name at 0. Each later one goes back 2, to
    // the pointer before it: the one at 5 leads to 3, the one at 7 to 5.
    const uint16_t to = uint16_t(chain.size() - (i == 0 ? 3 : 2));
    chain.push_back(uint8_t(0xC0 | (to >> 8)));
    chain.push_back(uint8_t(to));
  }
  std::string text;
  uint32_t next = 0;
  // Starting at the last pointer takes 40 jumps. The chain has no loop and would end at "z", so it
  // is the number of jumps that is limited.
  EXPECT_FALSE(DnsDecodeName(chain.data(), uint32_t(chain.size()), uint32_t(chain.size() - 2), &text, &next));
  // The same bytes entered at offset 5 take two jumps, 5 to 3 to 0, and decode.
  EXPECT_TRUE(DnsDecodeName(chain.data(), uint32_t(chain.size()), 5, &text, &next));
}

}  // namespace
