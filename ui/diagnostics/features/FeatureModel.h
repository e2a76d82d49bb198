#pragma once
// The feature configuration service: the network features (a flat table of switches)
// and the local features (values chosen by the device's description) fetched from the
// configuration service, and the device report sent to the analytics collector when a
// room is entered. Each request is one signed JSON post (UMSServerRequests) with the
// time stamp that went into its sign, and the machine described by DeviceDescription.
// TLS peers are verified. The stored local features live in the user defaults under
// "config_Feature".
//
// The network fetch blocks its caller up to the post time-out (120 s), so it refuses the
// main thread: there its completion runs at once with no features and an error. A fetch
// that gives no features empties those of the last one and hands over none. The local
// fetch and the device report run on the model's own worker threads and return at once;
// the local completion runs on such a worker. The device report goes only to an http or
// https address: the model's, else the user default "ANALYSIS_POST_DEVICES", else the
// build setting "AnalysisPostDevices"; without one nothing is sent. Once the model is
// released nothing more is sent: queued posts are dropped and those under way aborted
// (a network fetch under way is aborted and waited for).
//
// Threads: any thread; the feature dictionaries and the flag are guarded by one mutex.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/diagnostics/analytics/UMSServerRequests.h"
#include "ui/diagnostics/features/DeviceDescription.h"
#include "ui/foundation/support/DiagnosticsServices.h"

// The event part of the device report.
struct EventInfoObj {
  std::string code;
  std::string time;
};

struct FeatureModelSettings {
  ums::UMSAgent* agent = nullptr;  // the device identifier and the system version
  std::string hardwareRoot = "/";
  uint32_t postTimeoutMs = 120000;
  std::string extraCaFile;          // empty: the process-wide one
  std::function<int64_t()> clockMs;  // milliseconds since 1970; empty: the system clock
  int postThreads = 2;
  std::function<void(const std::string& url, const std::string& body)> sent;  // each body posted (tools)
};

class FeatureModel final : public IFeatureModel {
 public:
  explicit FeatureModel(FeatureModelSettings settings = {});
  ~FeatureModel() override;
  FeatureModel(const FeatureModel&) = delete;
  FeatureModel& operator=(const FeatureModel&) = delete;

  bool isFetchNetwork() override;
  void setLocalFeatureVersion(int32_t version) override;
  void obtainLocalFeatureWith(const LocalFeatureJSONModel& model, Completion completion) override;
  void obtainNetworkFeatureWith(const LocalFeatureJSONModel& model, Completion completion) override;
  std::shared_ptr<NSMutableDictionary> obtainLocalFeature() override;
  bool saveFeatureToLocal() override;
  void clearFeature() override;
  std::shared_ptr<NSDictionary> obtainNetworkFeature() override;
  void uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model) override;

  // The collector address of the settings; empty when none is set.
  static std::string reportAddress();

  // The request bodies, each signed at `timestampMs` (tools and tests print them).
  ums::JsonContent networkContent(const LocalFeatureJSONModel& model, int64_t timestampMs);
  ums::JsonContent localContent(const LocalFeatureJSONModel& model, int64_t timestampMs);
  ums::JsonContent deviceReportContent(const LocalFeatureJSONModel& model, int64_t timestampMs);
  // Empties `features`, then sets each reply entry's code to the text of its value (of
  // the first 4096 entries; the rest are left out with a log line); whether the reply's
  // "result" was a non-empty list.
  static bool NetworkFeaturesOfReply(const Id& reply, NSMutableDictionary& features);
  // "yyyy-MM-dd HH:mm:ss" of that moment in the local time zone.
  static EventInfoObj eventInfo(int64_t timestampMs);
  int64_t currentTime();
  DeviceDescription& description() { return m_description; }

  // Waits until no post is queued or under way.
  void waitIdle();

 private:
  void post(std::function<void()> work);
  void workerLoop();
  ums::JsonPostSettings postSettings();

  const FeatureModelSettings m_settings;
  DeviceDescription m_description;

  std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  std::shared_ptr<NSMutableDictionary> m_networkFeature = NSMutableDictionary::make();  // guarded by m_mutex
  std::shared_ptr<NSMutableDictionary> m_localFeature;                                  // guarded by m_mutex
  int32_t m_localFeatureVersion = 0;                                                    // guarded by m_mutex
  bool m_fetchedNetwork = false;                                                        // guarded by m_mutex
  std::deque<std::function<void()>> m_queue;                                            // guarded by m_mutex
  int m_running = 0;                                                                    // guarded by m_mutex
  int m_fetching = 0;  // network fetches on their callers' threads; guarded by m_mutex
  bool m_stopping = false;                                                              // guarded by m_mutex
  std::atomic<bool> m_abort{false};
  std::vector<std::thread> m_threads;
};
