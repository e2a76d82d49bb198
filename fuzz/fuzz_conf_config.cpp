// config.xml and configData.xml as they may be found on disk: the input is read as the
// program's config.xml, and as the user's configData.xml, which is then saved and
// loaded once more. The user's file sits under a config.xml of the harness's own, so
// that no input chooses where files are written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/paths.h"

namespace {

struct Folder {
  Folder() {
    char folder[] = "/tmp/fuzz_conf_config.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    dir = folder;
    setenv("CORVALINK_HOME", dir.c_str(), 1);
    const std::string fixed = "<root><DefaultServerList><Server>127.0.0.1:1089</Server></DefaultServerList></root>";
    Write(FixedConfig(), reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size());
    if (!platform::EnsureDir(DataFolder())) std::abort();
  }
  static void Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  std::string FixedConfig() const { return dir + "/fixed-config.xml"; }
  std::string DataFolder() const { return dir + "/data"; }
  std::string dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  const std::string input = folder.dir + "/config.xml";
  Folder::Write(input, data, size);
  {
    CConfConfig bundle;
    bundle.SetConfigPath(input.c_str(), folder.DataFolder().c_str());
    bundle.LoadConfigXml();
    uint32_t floor = bundle.AdjustByRoomConfig(RoomConfig{});
    (void)floor;
  }
  std::remove((folder.DataFolder() + "/configData.xml.bad").c_str());
  Folder::Write(folder.DataFolder() + "/configData.xml", data, size);
  CConfConfig config;
  config.SetConfigPath(folder.FixedConfig().c_str(), folder.DataFolder().c_str());
  config.LoadConfigXml();
  config.LoadUserConfig();
  config.SaveUserConfig();
  CConfConfig again;
  again.SetConfigPath(folder.FixedConfig().c_str(), folder.DataFolder().c_str());
  again.LoadUserConfig();
  return 0;
}
