// The feature model against a FakeHttpServer as the configuration service and the
// collector: the three bodies read with jq and signed by md5sum, the network replies as a
// table, the stored local features across a restart of the defaults, the device report's
// addresses and certificates; the device information over fixture roots, and the core's
// client-property answers beside the report's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSString.h"
#include "platform/main_loop.h"
#include "tests/diagnostics/AnalyticsFixture.h"
#include "tests/support/NginxServer.h"
#include "ui/bridges/adaptors/DeviceParams.h"
#include "ui/bridges/adaptors/IGetClientPropertyAdaptor.h"
#include "ui/diagnostics/features/DeviceInfos.h"
#include "ui/diagnostics/features/FeatureModel.h"

namespace {

using namespace analyticstest;
using testsupport::ShellOutput;

const char kFeatureAppKey[] = "0123456789abcdef0123456789abcdef";
const char kReportPath[] = "/analysis/v2/clients/devices/";
constexpr int64_t kStampMs = 1735689600123;  // 2025-01-01 00:00:00.123 UTC

std::string FeatureQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Strips one trailing newline, so the expected texts are written without it. jq's own errors land
// in the result and show up in a failed comparison.
std::string FeatureJq(const std::string& filter, const std::string& json) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "body.json", json);
  std::string out = ShellOutput("jq -c " + FeatureQuoted(filter) + " " + FeatureQuoted(dir / "body.json") + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The digest comes from md5sum and not from the code under test. pop_back removes the newline and
// relies on the command having printed something.
std::string Md5Of(const std::string& text) {
  std::string out = ShellOutput("printf '%s' " + FeatureQuoted(text) + " | md5sum | cut -c1-32 | tr a-f A-F");
  out.pop_back();
  return out;
}

// arch must be set, and vendor too whenever productName is, because WriteMachine turns them into
// strings without a null check. Only productName and family may be null.
struct Machine {
  const char* arch;
  const char* productName;  // nullptr: no DMI files
  const char* family;
  const char* vendor;
};

void WriteMachine(const std::string& root, const Machine& machine) {
  fs::create_directories(root + "/proc/sys/kernel");
  testsupport::WriteFile(root + "/proc/sys/kernel/ostype", "Linux\n");
  testsupport::WriteFile(root + "/proc/sys/kernel/arch", std::string(machine.arch) + "\n");
  // Without a product name the DMI directory is not created at all, so family and vendor are not
  // looked at either.
  if (!machine.productName) return;
  fs::create_directories(root + "/sys/class/dmi/id");
  testsupport::WriteFile(root + "/sys/class/dmi/id/product_name", std::string(machine.productName) + "\n");
  if (machine.family) testsupport::WriteFile(root + "/sys/class/dmi/id/product_family", std::string(machine.family) + "\n");
  testsupport::WriteFile(root + "/sys/class/dmi/id/sys_vendor", std::string(machine.vendor) + "\n");
}

// The partner id is text in the request and a number in the meeting part; the body test expects a
// number in both places. The empty productId checks that an empty member is still sent.
LocalFeatureJSONModel Request(const std::string& url) {
  LocalFeatureJSONModel model;
  model.appKey = kFeatureAppKey;
  model.version = "3.2.1";
  model.url = url;
  model.bpartnerId = "4711";
  model.configVersion = "2.0";
  model.productId = "";
  model.meetingObj.meetingStatus = "in";
  model.meetingObj.bpartnerId = 4711;
  return model;
}

class Features : public ::testing::Test, public AnalyticsFixture {
 protected:
  Features() { WriteMachine(hardware.path(), {"x86_64", "Bench 7", "Bench Family", "Corva Machines"}); }
  // Runs before the base class releases the agent that the model's settings point to. The maker is
  // cleared as well, since a test may have installed one that refers to that agent.
  ~Features() override {
    model.reset();
    webrequest::SetExtraCaFile("");
    SetDeviceParamsMaker(nullptr);
  }

  // Every call builds a new agent and a new model, so references from an earlier call must not be
  // used afterwards. The agent and hardware root passed in are overwritten.
  FeatureModel& Make(FeatureModelSettings settings = {}) {
    settings.agent = &Agent();
    settings.hardwareRoot = hardware.path();
    if (settings.postTimeoutMs == FeatureModelSettings{}.postTimeoutMs) settings.postTimeoutMs = 5000;
    model.reset();
    model = std::make_unique<FeatureModel>(settings);
    return *model;
  }
  // The network fetch's (features as JSON, error).
  static std::pair<std::string, std::string> Fetch(FeatureModel& features, const LocalFeatureJSONModel& request) {
    // This text survives if the completion never runs. The helper relies on the completion running
    // before the call returns, because it hands back out straight away.
    std::pair<std::string, std::string> out{"<no completion>", ""};
    features.obtainNetworkFeatureWith(request, [&](const std::shared_ptr<NSDictionary>& result, const std::string& error) {
      out = {result ? jsonvalues::EncodeText(result.get()) : "null", error};
    });
    return out;
  }
  // The local fetch's (result as JSON, error), once its completion ran.
  static std::pair<std::string, std::string> FetchLocal(FeatureModel& features, const LocalFeatureJSONModel& request) {
    // The completion may run on another thread, so the result passes through a mutex and a
    // condition variable.
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::pair<std::string, std::string>> out;
    features.obtainLocalFeatureWith(request, [&](const std::shared_ptr<NSDictionary>& result, const std::string& error) {
      std::lock_guard<std::mutex> lock(mutex);
      out = std::make_pair(result ? jsonvalues::EncodeText(result.get()) : "null", error);
      // Notifying while the lock is held keeps the waiting side from returning, and destroying the
      // condition variable, before this call is done with it.
      done.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a completion that ran before the wait began. Twenty seconds is well
    // above the 5000 ms post timeout, so a failed post still gets to report its error.
    done.wait_for(lock, std::chrono::seconds(20), [&] { return out.has_value(); });
    return out.value_or(std::make_pair("<no completion>", ""));
  }

  testsupport::TempDir hardware;
  std::unique_ptr<FeatureModel> model;
};

TEST_F(Features, TheThreeBodiesCarryTheirMembersAndTheSignOfTheirTimeStamp) {
  server.OnPath("/net", {Json(R"({"result":[{"code":"a","value":"1"}]})")});
  server.OnPath("/local", {Json(R"({"result":{"isLatest":true}})")});
  server.OnPath(kReportPath, {Json(R"({"code":0})")});
  FeatureModelSettings settings;
  // A fixed clock gives the three bodies one time stamp and hence one sign. Its odd 123 ms would
  // expose a stamp cut to whole seconds.
  settings.clockMs = [] { return kStampMs; };
  auto& features = Make(settings);
  // Set before the local fetch, whose body must carry it as featureVersion.
  features.setLocalFeatureVersion(9);
  Fetch(features, Request(server.Url("/net")));
  FetchLocal(features, Request(server.Url("/local")));
  features.uploadDeviceInfosWithModel(Request(server.Url(kReportPath)));
  // Both fetch helpers wait for their completions, but the upload has none to wait for; without
  // this the report might not have arrived when it is read.
  features.waitIdle();

  const std::string sign = "\"" + Md5Of(std::string(kFeatureAppKey) + kFeatureAppKey + "3.2.1" + std::to_string(kStampMs)) + "\"";
  const std::string device = R"(["cpuModel","manufacturer","os","deviceName","deviceId","brand","deviceModel","osVersion"])";
  struct Case {
    const char* path;
    const char* keys;
  } cases[] = {
      {"/net", R"(["appkey","version","sign","bpartnerId","timestamp","configVersion","productId"])"},
      {"/local", R"(["appkey","version","featureVersion","deviceParams","sign","timestamp"])"},
      {kReportPath, R"(["appkey","version","sign","timestamp","device","event","meeting"])"},
  };
  for (const Case& c : cases) {
    const auto posts = Posts(c.path);
    ASSERT_EQ(posts.size(), 1u) << c.path;
    const std::string& body = posts[0].body;
    EXPECT_EQ(posts[0].Header("Content-Type"), "application/json") << c.path;
    EXPECT_EQ(posts[0].Header("Accept"), "application/json") << c.path;
    // keys_unsorted keeps the order of the text, so unlike a sorted listing this also pins the
    // order in which the members are written.
    EXPECT_EQ(FeatureJq("keys_unsorted", body), c.keys) << c.path;
    EXPECT_EQ(FeatureJq(".sign", body), sign) << c.path;
    EXPECT_EQ(FeatureJq(".timestamp", body), std::to_string(kStampMs)) << c.path;
  }
  const std::string net = Posts("/net")[0].body;
  // The partner id is given as the text "4711" and leaves as a number, while the configuration
  // version stays text.
  EXPECT_EQ(FeatureJq("[.bpartnerId, .configVersion, .productId]", net), R"([4711,"2.0",""])");
  const std::string local = Posts("/local")[0].body;
  EXPECT_EQ(FeatureJq(".featureVersion", local), "9");
  EXPECT_EQ(FeatureJq(".deviceParams|keys_unsorted", local), device);
  EXPECT_EQ(FeatureJq("[.deviceParams[]|type]|unique", local), R"(["string"])");
  const std::string report = Posts(kReportPath)[0].body;
  EXPECT_EQ(FeatureJq(".device|keys_unsorted", report), device);
  // Compares the two objects as text: the local fetch and the report must describe the device with
  // equal values in the same order.
  EXPECT_EQ(FeatureJq(".device", report), FeatureJq(".deviceParams", local));
  EXPECT_EQ(FeatureJq(".meeting", report), R"({"meetingStatus":"in","bpartnerId":4711})");
  EXPECT_EQ(FeatureJq(".event|keys_unsorted", report), R"(["code","time"])");
  EXPECT_EQ(FeatureJq(".event.code", report), "\"POST_CLIENT_DATA\"");
  EXPECT_EQ(FeatureJq(".device.deviceId", report), "\"" + agent->getUMSUUID() + "\"");
  EXPECT_EQ(FeatureJq(".device.osVersion", report), "\"12.0.0\"");
  EXPECT_TRUE(Logged("设备信息上传分析成功"));
}

TEST_F(Features, NetworkRepliesAsTheirTextFormsOrTheGetNothingError) {
  // In the first row the code n comes twice: 2.5 replaces 1 but keeps the first position. true
  // becomes "1", a missing value becomes "(null)", and the entry without a code is dropped. An
  // empty list counts as a failure, just like a reply of the wrong shape.
  struct Case {
    const char* name;
    testsupport::HttpScriptedReply reply;
    const char* features;
    const char* error;
    bool fetched;
  } cases[] = {
      {"kinds of values",
       Json(R"({"result":[{"code":"n","value":1},{"code":"b","value":true},{"code":"s","value":"x"},)"
            R"({"code":"n","value":2.5},{"value":"no code"},{"code":"none"}]})"),
       R"X({"n":"2.5","b":"1","s":"x","none":"(null)"})X", "", true},
      {"an empty list", Json(R"({"result":[]})"), "null", "get nothing", false},
      {"a dictionary", Json(R"({"result":{"code":"a","value":"1"}})"), "null", "get nothing", false},
      {"not JSON", Html(), "null", "get nothing", false},
  };
  auto& features = Make();
  // Each case gets a path of its own, so its reply cannot be mixed up with another's.
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = "/net/" + std::to_string(n++);
    server.OnPath(path, {c.reply});
    const auto [result, error] = Fetch(features, Request(server.Url(path)));
    EXPECT_EQ(result, c.features) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // One model serves the whole table, so the flag must also fall back to false after the first
    // row has set it.
    EXPECT_EQ(features.isFetchNetwork(), c.fetched) << c.name;
  }
}

TEST_F(Features, AFailingSecondFetchEmptiesTheFirstOnesFeatures) {
  // The replies are used in order: the first request gets the feature, the second has its
  // connection closed.
  server.OnPath("/net", {Json(R"({"result":[{"code":"JWP_ACCESS_SWITCH","value":"1"}]})"), Closed()});
  auto& features = Make();
  EXPECT_EQ(Fetch(features, Request(server.Url("/net"))).first, R"({"JWP_ACCESS_SWITCH":"1"})");
  ASSERT_TRUE(features.obtainNetworkFeature());
  const auto [result, error] = Fetch(features, Request(server.Url("/net")));
  EXPECT_EQ(result, "null");
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(features.isFetchNetwork());
  // The features of the first fetch must not linger as if they were current once a later fetch has
  // failed.
  EXPECT_FALSE(features.obtainNetworkFeature());
}

// Each feature costs a walk of the table read so far: a server's list of tens of
// thousands of codes would hold the sign-in for minutes.
TEST_F(Features, AHugeFeatureListIsReadOnlyAsFarAsTheTableHolds) {
  std::string list;
  // Builds the codes c0 to c39999, all different, so none replaces another and the count measures
  // how far the list was read.
  for (int i = 0; i < 40000; ++i) list += (i ? ",{\"code\":\"c" : "{\"code\":\"c") + std::to_string(i) + "\",\"value\":1}";
  server.OnPath("/net", {Json("{\"result\":[" + list + "]}")});
  auto& features = Make();
  // A null result is counted as 0 and so fails the count check instead of being dereferenced.
  size_t count = 0;
  const auto started = std::chrono::steady_clock::now();
  features.obtainNetworkFeatureWith(Request(server.Url("/net")),
                                    [&](const std::shared_ptr<NSDictionary>& result, const std::string&) {
                                      count = result ? result->count() : 0;
                                    });
  // Read whole, the list takes some 20 s here (and far longer under a sanitizer).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(count, 4096u);
  EXPECT_TRUE(features.isFetchNetwork());
  // 40000 entries less the 4096 kept leave 35904.
  EXPECT_TRUE(Logged("network features: 35904 entries past the first 4096 left out"));
}

// The program ends its feature model while a sign-in's fetch still waits on a pool
// thread: the fetch is aborted and left before the model goes.
TEST_F(Features, AFetchUnderWayIsAbortedAndWaitedForWhenTheModelEnds) {
  testsupport::HttpScriptedReply slow = Json(R"({"result":[{"code":"a","value":"1"}]})");
  // The delay is far longer than the two seconds allowed below, so a quick end can only come from
  // the abort and not from the reply arriving.
  slow.delayMs = 5000;
  server.OnPath("/net", {slow});
  auto& features = Make();
  std::atomic<bool> completed{false};
  std::string error;
  std::thread caller([&] {
    features.obtainNetworkFeatureWith(Request(server.Url("/net")), [&](const std::shared_ptr<NSDictionary>&,
                                                                      const std::string& text) {
      error = text;
      completed = true;
    });
  });
  // Waits until the server has the request, so that the model is ended during the fetch and not
  // before it began.
  ASSERT_TRUE(server.WaitForRequests(1, 5000));
  const auto started = std::chrono::steady_clock::now();
  // Ends the model while the other thread is still inside one of its methods. The flag is checked
  // right after, as the completion must have run by the time the destructor returns.
  model.reset();
  EXPECT_TRUE(completed.load()) << "the model went before its fetch ended";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // error is written by the other thread and is read only after this join.
  caller.join();
  EXPECT_FALSE(error.empty());
}

TEST_F(Features, StoredLocalFeaturesSurviveARestartAndAnEmptySetIsNotStored) {
  auto& features = Make();
  EXPECT_FALSE(features.saveFeatureToLocal()) << "nothing fetched";
  // The first reply is a valid but empty set, the second has members of three types. Saving must
  // refuse the first without creating the defaults key, and accept the second.
  server.OnPath("/local", {Json(R"({"result":{}})"), Json(R"({"result":{"isLatest":false,"featureVersion":3,"x":"y"}})")});
  EXPECT_EQ(FetchLocal(features, Request(server.Url("/local"))).first, "{}");
  EXPECT_FALSE(features.saveFeatureToLocal());
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().dictionaryForKey("config_Feature"));

  EXPECT_EQ(FetchLocal(features, Request(server.Url("/local"))).first, R"({"isLatest":false,"featureVersion":3,"x":"y"})");
  EXPECT_TRUE(features.saveFeatureToLocal());
  // Drops the defaults object in memory. Together with the new model below, this leaves the stored
  // copy as the only place the features can come from.
  NSUserDefaults::resetStandardUserDefaults();  // as the next run of the program
  auto& restarted = Make();
  const auto stored = restarted.obtainLocalFeature();
  ASSERT_TRUE(stored);
  // The boolean and the number must come back as such and in their old order, not as text.
  EXPECT_EQ(jsonvalues::EncodeText(stored.get()), R"({"isLatest":false,"featureVersion":3,"x":"y"})");
  restarted.clearFeature();
  EXPECT_FALSE(restarted.obtainLocalFeature());
}

TEST_F(Features, SignsOfOneMillisecondAreEqualAndTheEventYearIsTheCalendars) {
  auto& features = Make();
  // The stamp is passed in directly, so no clock takes part, and the empty address does no harm
  // because only the content is built.
  const auto first = features.networkContent(Request(""), kStampMs);
  const auto second = features.networkContent(Request(""), kStampMs);
  EXPECT_EQ(ums::UMSServerRequests::ContentText(first), ums::UMSServerRequests::ContentText(second));
  // 31 December 2024, noon UTC: the same date in every zone from -11 to +11 hours; its
  // week already belongs to 2025.
  EXPECT_EQ(FeatureModel::eventInfo(1735646400000).time.substr(0, 10), "2024-12-31");
  EXPECT_EQ(FeatureModel::eventInfo(1735646400000).code, "POST_CLIENT_DATA");
}

TEST_F(Features, TheDeviceReportGoesOnlyToAnHttpAddressOfItsOwnOrTheSettings) {
  server.OnPath(kReportPath, {Json(R"({"code":0})")});
  auto& features = Make();
  EXPECT_EQ(FeatureModel::reportAddress(), "");
  // Removes the scheme to get an address that names the right host and path but is not an http
  // one.
  const std::string hostOnly = server.Url(kReportPath).substr(std::string("http://").size());
  // The empty address falls back on the setting, which is empty too at this point; the other two
  // lack an http scheme. None of the three may reach the server.
  for (const std::string& url : {std::string(), hostOnly, "ftp://" + hostOnly}) features.uploadDeviceInfosWithModel(Request(url));
  features.waitIdle();
  EXPECT_TRUE(server.Requests().empty());

  // With the setting in place, the same empty address that was dropped above now leads to one
  // report.
  NSUserDefaults::standardUserDefaults().setObject(NSString::from(server.Url(kReportPath)), "ANALYSIS_POST_DEVICES");
  EXPECT_EQ(FeatureModel::reportAddress(), server.Url(kReportPath));
  features.uploadDeviceInfosWithModel(Request(""));
  features.waitIdle();
  EXPECT_EQ(Posts(kReportPath).size(), 1u);
}

TEST_F(Features, TheDeviceReportsPeerIsVerified) {
  testsupport::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  webrequest::SetExtraCaFile(nginx.CaFile());
  auto& features = Make();
  for (const std::string& url : {nginx.HttpsUrl("/object"), nginx.SelfSignedUrl("/array"), nginx.OtherHostUrl("/array")})
    features.uploadDeviceInfosWithModel(Request(url));
  features.waitIdle();
  std::vector<std::string> paths;
  // A client that refuses the certificate breaks off the handshake before it sends a request, so
  // the other two addresses leave no path in the log.
  for (const auto& request : nginx.WaitForTlsLog(0, 1)) paths.push_back(request.path);
  EXPECT_EQ(paths, std::vector<std::string>{"/object"});
  // The success and failure lines are both expected, since one of the three reports gets through
  // and two are refused.
  EXPECT_TRUE(Logged("设备信息上传分析成功"));
  EXPECT_TRUE(Logged("设备信息上传分析失败"));
  EXPECT_TRUE(Logged("certificate was refused"));
}

TEST_F(Features, TheNetworkFetchOnTheMainThreadAnswersAtOnceWithoutARequest) {
  testsupport::HttpScriptedReply slow = Json(R"({"result":[{"code":"a","value":"1"}]})");
  // Three seconds of delay against the 100 ms allowed below: a fetch that waited for the server
  // could not pass.
  slow.delayMs = 3000;
  server.OnAnyPath([slow](const testsupport::HttpRecordedRequest&) { return slow; });
  auto& features = Make();
  std::pair<std::string, std::string> answer;
  std::chrono::steady_clock::duration took{};
  // The task is only queued here and runs when the loop is pumped below. It writes to locals of
  // the test, which is fine because the pumping thread is joined before they are read.
  platform::ProcessMainLoop().Post([&] {
    const auto started = std::chrono::steady_clock::now();
    answer = Fetch(features, Request(server.Url("/net")));
    took = std::chrono::steady_clock::now() - started;
  });
  // A thread of its own pumps the loop: the test's thread stays off the main thread.
  std::thread([] { platform::ProcessMainLoop().RunUntilIdle(); }).join();
  EXPECT_EQ(answer.first, "null");
  EXPECT_FALSE(answer.second.empty());
  EXPECT_LT(took, std::chrono::milliseconds(100));
  EXPECT_TRUE(Logged("network features refused on the main thread"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(Features, DeviceInformationOfEachMachineAndTheClientPropertiesSayTheSame) {
  // Without a family file the brand falls back to the product name, as for "Old Box". Without DMI
  // files the three names read "Unknown Mac" and the manufacturer is empty, hence the two bars in
  // a row.
  struct Case {
    Machine machine;
    const char* expected;  // cpuModel|deviceName|brand|deviceModel|manufacturer|os
  } cases[] = {
      {{"x86_64", "Bench 7", "Bench Family", "Corva Machines"},
       "X86_64_VAX750|Bench 7|Bench Family|Bench 7|Corva Machines|Linux"},
      {{"i686", "Old Box", nullptr, "Retro Ltd"}, "X86_VAX750|Old Box|Old Box|Old Box|Retro Ltd|Linux"},
      {{"aarch64", "Pi 5", "Raspberry Pi", "Raspberry Pi Ltd"}, "ARM64_VAX785|Pi 5|Raspberry Pi|Pi 5|Raspberry Pi Ltd|Linux"},
      {{"armv7l", nullptr, nullptr, nullptr}, "ARM64_VAX785|Unknown Mac|Unknown Mac|Unknown Mac||Linux"},
      {{"x86_64", nullptr, nullptr, nullptr}, "X86_64_VAX750|Unknown Mac|Unknown Mac|Unknown Mac||Linux"},
  };
  auto& ums = Agent();
  for (const Case& c : cases) {
    // A fresh root for each machine, so that no DMI file of the previous one is left for a machine
    // that should have none.
    testsupport::TempDir machineRoot;
    WriteMachine(machineRoot.path(), c.machine);
    const DeviceInfos info = ArchiveDeviceInfos(machineRoot.path()).getDeviceInfo(&ums);
    EXPECT_EQ(info.cpuModel + "|" + info.deviceName + "|" + info.brand + "|" + info.deviceModel + "|" +
                  info.manufacturer + "|" + info.os,
              c.expected)
        << c.machine.arch;
    EXPECT_EQ(info.deviceId, ums.getUMSUUID());
    EXPECT_EQ(info.osVersion, "12.0.0");
    EXPECT_FALSE(info.bpartnerId);

    // The core's property queries hear the description the report sends.
    const std::string where = machineRoot.path();
    // The path is captured by value and the agent by reference. The maker of the last row stays
    // installed after the loop, until the destructor of the test class removes it.
    SetDeviceParamsMaker([&ums, where] { return std::make_unique<DeviceDescription>(&ums, where); });
    IGetClientPropertyAdaptor adaptor;
    const auto described = DeviceDescription(&ums, where).getDeviceParamsModel();
    ASSERT_EQ(described->count(), 8u);
    for (const auto& [key, value] : described->entries()) {
      char text[256];
      // Goes in as the size of the buffer and comes back as the length of the text, so it has to
      // be set again for each key. The comparison uses it instead of looking for a terminator.
      uint32_t length = sizeof text;
      ASSERT_TRUE(adaptor.GetPropertyValue(key->description().c_str(), text, &length)) << key->description();
      EXPECT_EQ(std::string(text, length), value->description()) << key->description();
    }
  }
}

TEST_F(Features, TheProcessorTypeTableNamesTypeAndSubtype) {
  // Type 7 reads X86 by itself and X86_64 with 0x01000000 added, while subtype 3 gives VAX750 in
  // both. For the unknown type 99 a known subtype still yields its part, "_VAX780"; with subtype
  // 40 unknown as well, the name is empty.
  struct Case {
    int32_t type, subtype;
    const char* name;
  } cases[] = {{7 | 0x01000000, 3, "X86_64_VAX750"}, {7 | 0x01000000, 8, "X86_64_VAX8500"}, {7, 3, "X86_VAX750"},
               {12 | 0x01000000, 2, "ARM64_VAX785"}, {18, 13, "POWERPC"},                     {99, 1, "_VAX780"},
               {99, 40, ""},                         {-1, 0, "ANY_VAX_ALL"}};
  for (const Case& c : cases) EXPECT_EQ(ArchiveDeviceInfos::CpuTypeName(c.type, c.subtype), c.name) << c.type;
}

}  // namespace
