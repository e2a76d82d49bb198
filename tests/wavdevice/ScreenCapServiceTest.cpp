// The screen-capture service with a scripted source, on the frozen test clock.
#include <gtest/gtest.h>

#include <vector>

#include "Sonvix/WAVDevice/ScreenCapServiceImpl.h"
#include "platform/clock.h"

namespace {

using screen_capture_lib::ScreenCapServiceImpl;

// Keeps the sink and each rate the service gives it, so a test sees both whether the source is
// attached and how often its rate was set.
class ScriptedSource final : public IScreenCapSrc {
 public:
  void SetDataSink(IScreenDataSink* given) override { sink = given; }
  void SetFrameRate(IScreenDataSink*, uint32_t rate) override { rates.push_back(rate); }
  // One picture through whatever sink is set; false when none is.
  bool Deliver() {
    if (!sink) return false;
    static const uint8_t picture[4] = {};
    sink->OnScreenData(picture, 1, 2, 3, 4);
    return true;
  }
  // The rate last asked for, or 0 when the service has set none.
  uint32_t Rate() const { return rates.empty() ? 0 : rates.back(); }

  IScreenDataSink* sink = nullptr;
  std::vector<uint32_t> rates;
};

class CountingSink final : public IScreenDataSink {
 public:
  void OnScreenData(const uint8_t*, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override {
    ++pictures;
    // Deliver sends 1, 2, 3 and 4 after the picture, which add up to 10.
    EXPECT_EQ(a + b + c + d, 10u) << "arguments are handed on unchanged";
  }
  int pictures = 0;
};

class ScreenCapService : public ::testing::Test {
 public:
  void SetUp() override {
    platform::FreezeClockForTest();
    // The service is a member of the fixture, not a heap object. This reference is never given
    // back, so paired AddRef and Release calls cannot take the count to zero.
    m_service.NonDelegatingAddRef();
  }
  void TearDown() override { platform::ResetClockForTest(); }

  // The service goes first: it detaches its source as it goes.
  ScriptedSource m_source;
  CountingSink m_first, m_second;
  ScreenCapServiceImpl m_service{nullptr};
};

TEST_F(ScreenCapService, TheFirstSinkStartsTheSourceAtTen) {
  m_service.SetScreenCaptureSrc(&m_source);
  EXPECT_EQ(m_source.sink, nullptr) << "no sink, no delivery";
  EXPECT_EQ(m_service.AddScreenDataSink(nullptr), E_POINTER);
  ASSERT_EQ(m_service.AddScreenDataSink(&m_first), S_OK);
  // The service puts itself between the two: the source delivers to the service, which hands
  // pictures on to its sinks.
  EXPECT_EQ(m_source.sink, static_cast<IScreenDataSink*>(&m_service));
  EXPECT_EQ(m_source.rates, std::vector<uint32_t>{10});
  EXPECT_EQ(m_service.AddScreenDataSink(&m_first), S_OK);
  EXPECT_EQ(m_source.rates, std::vector<uint32_t>{10}) << "the same sink again changes nothing";
}

TEST_F(ScreenCapService, TheSourceRateFollowsTheFastestSinkAndFallsOnlyOnRemoval) {
  m_service.SetScreenCaptureSrc(&m_source);
  m_service.AddScreenDataSink(&m_first);
  m_service.AddScreenDataSink(&m_second);
  struct Step {
    const char* what;
    // A plain function pointer, which lambdas without captures convert to. The fixture comes in as
    // an argument, and that is why its members are public.
    HRESULT (*run)(ScreenCapService*);
    uint32_t rate;
    bool delivering;
  };
  // The steps build on each other and must run in this order. Lowering the first sink to 5 leaves
  // the source at 25; removing that sink brings it down to 10 for the second. Removing the last
  // one detaches the source but keeps the rate at 10.
  const Step steps[] = {
      {"first raised to 25", [](ScreenCapService* t) { return t->m_service.AddScreenDataSinkEx(&t->m_first, 25); }, 25,
       true},
      {"first lowered to 5", [](ScreenCapService* t) { return t->m_service.AddScreenDataSinkEx(&t->m_first, 5); }, 25,
       true},
      {"first raised to 25 again",
       [](ScreenCapService* t) { return t->m_service.AddScreenDataSinkEx(&t->m_first, 25); }, 25, true},
      {"first removed", [](ScreenCapService* t) { return t->m_service.RemoveScreenDataSink(&t->m_first); }, 10, true},
      {"last removed", [](ScreenCapService* t) { return t->m_service.RemoveScreenDataSink(&t->m_second); }, 10, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.run(this), S_OK);
    EXPECT_EQ(m_service.SourceFrameRate(), step.rate);
    EXPECT_EQ(m_source.Rate(), step.rate);
    EXPECT_EQ(m_source.sink != nullptr, step.delivering);
  }
  EXPECT_EQ(m_service.AddScreenDataSinkEx(nullptr, 5), E_POINTER);
  EXPECT_EQ(m_service.RemoveScreenDataSink(nullptr), E_POINTER);
  EXPECT_EQ(m_service.RemoveScreenDataSink(&m_first), S_OK) << "a sink not listed is no error";
}

TEST_F(ScreenCapService, ASinkMissesItsFirstPictureThenGetsAtMostItsRate) {
  m_service.SetScreenCaptureSrc(&m_source);
  m_service.AddScreenDataSink(&m_first);
  ASSERT_TRUE(m_source.Deliver());
  EXPECT_EQ(m_first.pictures, 0) << "the first picture only opens the sink's window";
  // 60 pictures a second for one second: the sink's default 15 get through.
  for (int i = 0; i < 60; ++i) {
    // The clock moves by 16666 microseconds each time, 999960 in all, just short of a second. At
    // 15 a second a picture is due about every fourth step, so 14 or 15 arrive depending on
    // rounding.
    platform::AdvanceClockForTest(1000000 / 60);
    m_source.Deliver();
  }
  EXPECT_GE(m_first.pictures, 14);
  EXPECT_LE(m_first.pictures, 15);
  // The window belongs to the sink and not to the service: a sink added late misses its own first
  // picture even though the first sink has long been served.
  m_service.AddScreenDataSink(&m_second);
  m_source.Deliver();
  EXPECT_EQ(m_second.pictures, 0);
}

TEST_F(ScreenCapService, ANewSourceReplacesTheOldOneAtTheCurrentRate) {
  ScriptedSource next;
  m_service.SetScreenCaptureSrc(&m_source);
  m_service.AddScreenDataSink(&m_first);
  m_service.AddScreenDataSinkEx(&m_first, 20);
  ASSERT_EQ(m_service.SetScreenCaptureSrc(&next), S_OK);
  EXPECT_EQ(m_source.sink, nullptr) << "the old source is detached";
  EXPECT_EQ(next.sink, static_cast<IScreenDataSink*>(&m_service));
  // Exactly one rate call, with the current 20: the new source is not started at 10 and then
  // raised.
  EXPECT_EQ(next.rates, std::vector<uint32_t>{20});
  // Needed before the test ends: next is a local and dies before the service, which detaches its
  // source as it goes and would then reach a dead object.
  ASSERT_EQ(m_service.SetScreenCaptureSrc(nullptr), S_OK);
  EXPECT_EQ(next.sink, static_cast<IScreenDataSink*>(&m_service)) << "clearing the source does not call it";
}

}  // namespace
