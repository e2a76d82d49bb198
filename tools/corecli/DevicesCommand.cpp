// corecli devices --data DIR [--fake SCRIPT.json]: the local microphones, speakers and
// cameras as the conference data container finds them, and the device that the names
// stored in the user's configuration (configData.xml under DIR) and the priority list
// (DevPriorlist.xml under DIR) pick. With --fake the devices are the fake component
// kit's, made from the script (FakeComponents.h); without it, the device modules built
// into the program. Nothing is stored. Exit code 0 when the container started.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/charset.h"
#include "clientcommon/meetingcore/CAvDeviceManager.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"

namespace {

int DevicesUsage() {
  std::fprintf(stderr, "usage: corecli devices --data DIR [--fake SCRIPT.json]\n");
  return 2;
}

std::string Utf8(const std::wstring& wide) {
  char text[CAvDataContainer::kNameBytes] = {};
  if (!wide.empty() && WBASELIB::WideToUtf8(wide.c_str(), text, sizeof text) == 0) return "?";
  text[sizeof text - 1] = '\0';
  return text;
}

void PrintNames(const char* kind, const std::vector<std::string>& names) {
  std::printf("%s %zu\n", kind, names.size());
  for (size_t i = 0; i < names.size(); ++i) std::printf("  %zu %s\n", i, names[i].c_str());
}

}  // namespace

int DevicesCommand(int argc, char** argv) {
  std::string data;
  std::string script;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--data") == 0) {
      data = argv[i + 1];
    } else if (std::strcmp(argv[i], "--fake") == 0) {
      script = argv[i + 1];
    } else {
      return DevicesUsage();
    }
  }
  if (argc % 2 != 0 || data.empty()) return DevicesUsage();

  std::unique_ptr<testsupport::FakeComponents> kit;
  if (!script.empty()) {
    std::string error;
    kit = testsupport::FakeComponents::FromScriptFile(script, &error);
    if (!kit) {
      std::fprintf(stderr, "corecli devices: %s: %s\n", script.c_str(), error.c_str());
      return 2;
    }
  }

  // The container reads config.xml before anything else; the listing needs none of its
  // settings, so an empty one in a folder of its own stands in.
  testsupport::TempDir bundle;
  testsupport::WriteFile(bundle / "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n");
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  if (!container->InitConfig((bundle / "config.xml").c_str(), data.c_str()) ||
      !container->Init("", data.c_str())) {
    std::fprintf(stderr, "corecli devices: the conference data container did not start\n");
    container->Release();
    return 1;
  }
  CAvDeviceManager* devices = CAvDeviceManager::GetInstance();
  CAvDataContainer* store = CAvDataContainer::GetInstance();
  devices->CreateAudioComponent();
  devices->LoadAudioDevice();
  devices->CreateVideoComponent();

  PrintNames("microphones", store->CaptureNames());
  PrintNames("speakers", store->PlayNames());
  const std::vector<CameraDescription> cameras = store->Cameras();
  std::printf("cameras %zu\n", cameras.size());
  for (const CameraDescription& camera : cameras) std::printf("  %d %s\n", camera.id, Utf8(camera.name).c_str());

  AudioParam picked;
  if (store->GetAudioDevice() && devices->ResolveAudioDeviceIndex(&picked)) {
    if (!store->CaptureNames().empty())
      std::printf("microphone %d %s\n", picked.nCapDevIndex, picked.strLastCapDevName.c_str());
    if (!store->PlayNames().empty())
      std::printf("speaker %d %s\n", picked.nPlayDevIndex, picked.strLastPlayDevName.c_str());
  }
  // The camera in use is the first registered one unless the list prefers another.
  int32_t camera = container->GetPriorityDeviceIndex(DevPriorList::kCamera);
  const char* why = "preferred";
  if (camera < 0) {
    camera = store->GetVideoDeviceID(0);
    why = "first";
  }
  VideoCapDevInfo info;
  if (camera >= 0 && store->GetVideoDeviceInfo(camera, &info)) {
    info.szName[kVideoDeviceTextChars - 1] = L'\0';
    std::printf("camera %d %s (%s)\n", camera, Utf8(info.szName).c_str(), why);
  }
  std::fflush(stdout);
  container->Release();
  return 0;
}
