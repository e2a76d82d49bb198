// The media processor utility over the kit's "MultiAVMP": one processor however often
// it is initialised, and the calls that reach it with the ids as decimal texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/AVShareUtil.h"

namespace avdevicestest {
namespace {

using meetingcore::AVShareUtil;
namespace call = meetingcore::AVMPCall;

size_t Count(const std::string& line) {
  const std::vector<std::string> calls = Kit().Trace().Calls();
  return size_t(std::count(calls.begin(), calls.end(), line));
}

TEST(AVShareUtil, InitTwiceMakesOneMediaProcessor) {
  Kit().Trace().Clear();
  auto util = std::make_shared<AVShareUtil>();
  IComponentFactory* factory = Components().GetComponentFactory();
  EXPECT_EQ(util->Init(factory, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(util->Init(factory, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Count("Kit.Create(MultiAVMP)"), 1u);
  EXPECT_TRUE(AVShareUtil::HasMultiAVMP(util));
  EXPECT_EQ(AVShareUtil().Init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1) << "no factory";
}

TEST(AVShareUtil, CallsReachTheProcessorWithDecimalIdsAndDropTheirCopy) {
  auto util = std::make_shared<AVShareUtil>();
  ASSERT_EQ(util->Init(Components().GetComponentFactory(), nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
  Kit().Trace().Clear();
  struct Case {
    const char* line;
    HRESULT (*run)(std::shared_ptr<AVShareUtil>);
  } const cases[] = {
      {"MultiAVMP.StartRecvMedia(123456,2,240,9,1)",
       [](std::shared_ptr<AVShareUtil> u) { return call::StartRecvMedia2(std::move(u), 123456, 2, 0xF0, 9, 1); }},
      {"MultiAVMP.StopRecvMedia(123456,2,240)",
       [](std::shared_ptr<AVShareUtil> u) { return call::StopRecvMedia(std::move(u), 123456, 2, 0xF0); }},
      {"MultiAVMP.PauseRecvMedia(4294967295,1,0,1)",
       [](std::shared_ptr<AVShareUtil> u) { return call::PauseRecvMedia(std::move(u), 0xFFFFFFFFu, 1, 0, true); }},
      {"MultiAVMP.SetDataSink(0,241,2,240,0)",
       [](std::shared_ptr<AVShareUtil> u) { return call::SetDataSink(std::move(u), 0, 241, 2, 0xF0, nullptr); }},
      {"MultiAVMP.RemoveSource(2,7)", [](std::shared_ptr<AVShareUtil> u) { return call::RemoveSource(std::move(u), 2, 7); }},
      {"MultiAVMP.EnableWinSizeAdaptive(2,7,1)",
       [](std::shared_ptr<AVShareUtil> u) { return call::EnableWinSizeAdaptive(std::move(u), 2, 7, true); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(util), S_OK) << c.line;
    EXPECT_EQ(Count(c.line), 1u) << c.line;
    EXPECT_EQ(util.use_count(), 1) << c.line << ": the call's copy is gone";
  }
  EXPECT_EQ(call::StopRecvMedia(nullptr, 1, 2, 0), 1) << "no utility";
  EXPECT_EQ(call::StopRecvMedia(std::make_shared<AVShareUtil>(), 1, 2, 0), 1) << "no media processor";
}

}  // namespace
}  // namespace avdevicestest
