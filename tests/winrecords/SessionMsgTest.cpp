// Delivery of typed records to handlers of exactly their type.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "windows/client/meetingcore/RoomRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

// Inside the records' namespace, so that their names win over the conference core's
// global records of the same names in a unity batch.
namespace meetingcore::session_msg_test {
namespace {

TEST(DispatchSessionMsg, CallsOnlyAHandlerOfTheExactRecordType) {
  auto pair = std::make_shared<SessionMsgMultiData<uint32_t, uint32_t>>(7u, 9u);
  int calls = 0;
  // A handler of more values never takes a record of fewer, even with the same first ones.
  EXPECT_FALSE((DispatchSessionMsg<uint32_t, uint32_t, int>(pair, [&](uint32_t&, uint32_t&, int&) { ++calls; })));
  // Nor one of other value types.
  EXPECT_FALSE((DispatchSessionMsg<int, int>(pair, [&](int&, int&) { ++calls; })));
  EXPECT_EQ(calls, 0);
  std::vector<uint32_t> seen;
  EXPECT_TRUE((DispatchSessionMsg<uint32_t, uint32_t>(pair, [&](uint32_t& a, uint32_t& b) {
    seen = {a, b};
    ++calls;
  })));
  EXPECT_EQ(seen, (std::vector<uint32_t>{7, 9}));
  EXPECT_EQ(calls, 1);
}

// A record built on another with the same values is still another record type.
class KickRecord : public SessionMsgMultiData<uint32_t, uint32_t> {
 public:
  using SessionMsgMultiData::SessionMsgMultiData;
};

TEST(DispatchSessionMsg, ADerivedRecordIsNotTheRecordItDerivesFrom) {
  std::shared_ptr<SessionMsg> kick = std::make_shared<KickRecord>(7u, 9u);
  EXPECT_FALSE((DispatchSessionMsg<uint32_t, uint32_t>(kick, [](uint32_t&, uint32_t&) { FAIL(); })));
}

TEST(DispatchSessionMsg, RefusesANullMessageAndAnEmptyHandler) {
  EXPECT_FALSE((DispatchSessionMsg<uint32_t, uint32_t>(nullptr, [](uint32_t&, uint32_t&) { FAIL(); })));
  auto pair = std::make_shared<SessionMsgMultiData<uint32_t, uint32_t>>(1u, 2u);
  EXPECT_FALSE((DispatchSessionMsg<uint32_t, uint32_t>(pair, nullptr)));
}

TEST(DispatchSessionMsg, SingleValueRecordsAndRecordsOfRecords) {
  RoomUserInfo user;
  user.strName = L"Ana";
  std::shared_ptr<SessionMsg> single = std::make_shared<SessionMsgSingleData<RoomUserInfo>>(user);
  std::wstring name;
  EXPECT_TRUE(DispatchSessionMsg<RoomUserInfo>(single, [&](RoomUserInfo& u) { name = u.strName; }));
  EXPECT_EQ(name, L"Ana");
  // A one-value multi record is another type than the single record.
  auto one = std::make_shared<SessionMsgMultiData<RoomUserInfo>>(user);
  EXPECT_FALSE(DispatchSessionMsg<RoomUserInfo>(one, [&](RoomUserInfo&) { FAIL(); }));
  // The user-to-user envelope carries its inner record by shared pointer.
  std::shared_ptr<SessionMsg> envelope = std::make_shared<SessionMsgMultiData<uint32_t, uint32_t, uint32_t, std::shared_ptr<SessionMsg>>>(
      6739u, 1u, uint32_t(-1), std::make_shared<SessionMsgSingleData<int>>(4));
  std::shared_ptr<SessionMsg> inner;
  EXPECT_TRUE((DispatchSessionMsg<uint32_t, uint32_t, uint32_t, std::shared_ptr<SessionMsg>>(
      envelope, [&](uint32_t&, uint32_t&, uint32_t& dst, std::shared_ptr<SessionMsg>& msg) {
        EXPECT_EQ(dst, 0xFFFFFFFFu);
        inner = msg;
      })));
  envelope.reset();
  int value = 0;
  EXPECT_TRUE(DispatchSessionMsg<int>(inner, [&](int& v) { value = v; }));
  EXPECT_EQ(value, 4);
}

}  // namespace
}  // namespace meetingcore::session_msg_test
