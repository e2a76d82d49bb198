#pragma once
// The home page's lists over a front-server stand-in of the gallery's own. Main thread.
#include <cstddef>
#include <string>

// Starts the stand-in with the gallery's meeting lists and signs alice in on it; false
// when it cannot (the page then shows its lists' failures).
bool StartHomeFront();
namespace testsupport {
class ConfigCentreContainer;
}
// The meeting core the front manager runs on (null before StartHomeFront).
testsupport::ConfigCentreContainer* HomeFrontCore();
// Requests the stand-in has had on the route.
size_t HomeFrontRequests(const std::string& route);
