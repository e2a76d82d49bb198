#pragma once
// Constants the client's modules share: layout names, the video resolution table, the
// render function's key, the terminal model codes and the remote device command table.
// Read-only after start-up; safe from any thread.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace winclient {

// Names of the layouts a room allows; in the "WV" names the number counts video windows.
inline constexpr const char* kVideoLayoutNames[] = {"ALL", "W1",  "W2",  "WVT", "WVP",  "WVA",  "WV1",  "WV2",  "WV3",
                                                    "WV4", "WV6", "WV9", "WV12", "WV16", "WV25", "WV36", "WV49", "WV64"};

struct VideoResolution {
  int32_t width;
  int32_t height;
};
inline constexpr VideoResolution kVideoResolutions[] = {
    {160, 120},  {176, 144},  {320, 240},  {352, 288},   {640, 360},   {640, 480},   {800, 448},   {864, 480},
    {960, 544},  {960, 720},  {1024, 576}, {1184, 656},  {1280, 720},  {1280, 960},  {1920, 1080}};

// The first entry at least as wide and as high as wanted; 1920x1080 when none is.
VideoResolution PickVideoResolution(int32_t width, int32_t height);

// The product functions engine's key of the render function.
inline constexpr wchar_t kRendersFunctionKey[] = L"Renders";

// Terminal model codes. The share-dongle code is what the "ProductID" of that model's
// product configuration contains; the edition and vendor codes are not consulted.
inline constexpr wchar_t kShareDongleModelCode[] = L"KQSD1";
inline constexpr wchar_t kEditionModelCode[] = L"KQE2";
inline constexpr wchar_t kVendorCode[] = L"KQV3";

// Remote device command names and their codes ("DELETE" shares 7 with "DEACTIVATE").
const std::unordered_map<std::string, int32_t>& RemoteCommandTable();

}  // namespace winclient

namespace winclient {

// The product id of the application configuration, set when the configuration loads;
// empty until then. Set on the main thread while the process starts.
void SetConfiguredProductId(const std::wstring& productId);
// True when the configured product id contains the share-dongle model code; false
// while no configuration is loaded.
bool IsShareDongleTerminal();

}  // namespace winclient
