#pragma once
// Stand-in of the analytics agent library the client imports: the calls the client makes
// (start, home pages, events, client data, device data, task timing, enable, the
// configuration-centre link test, release), each posted at once as one JSON object to
// the collect home URL over libcurl. Nothing is posted while the collect home is empty
// or before a start, nor over plain HTTP to another machine: every post carries the
// application key, which goes over HTTPS or stays on loopback. Any thread; a post
// blocks its caller for at most a few seconds.
#include <array>
#include <cstdint>

class IComponentFactory;

namespace UMSAgent {

// True when the agent took an application key.
bool OnAppStart(const char* deviceId, const char* appKey, const char* productId, const char* version,
                IComponentFactory* factory);
void SetHomePageUrl(const char* collectHome, const char* configHome, const char* opsHome);
void SetDefaultAnalysisPageUrl(const char* collectHome);
void OnPostEvent(const char* name);
void OnPostClientData();
void Enable(bool enable);
// Null texts are sent as JSON null.
void PostDeviceData(const char* deviceId, uint32_t deviceType, const std::array<const char*, 14>& texts);
void OnPostTaskElapsed(const char* text);
// Told the result of a link test, on the agent's worker that ran it.
class NetworkTestCallback {
 public:
  // The HTTP status the configuration home answered a GET with; 0 when none came (no
  // configuration home, no connection, no reply in time).
  virtual void OnQueryConfigCenterServer(int code) = 0;

 protected:
  ~NetworkTestCallback() = default;
};

// Whether the configuration home answers (an HTTP 2xx to a GET); blocks the caller.
bool TestConfigCenterLink();
// The same test on a worker of the agent, which tells `callback` the result; false when
// no worker could start. The callback must stay valid until Release.
bool TestConfigCenterLink(NetworkTestCallback* callback);
// Forgets the start and the home pages; waits for the link-test workers, cutting their
// requests short.
void Release();

}  // namespace UMSAgent
