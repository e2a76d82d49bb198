// config.xml and configData.xml as they may be found on disk: the input is written as
// both files, loaded by the client configuration, saved again and loaded once more.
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
  }
  void Write(const std::string& path, const uint8_t* data, size_t size) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  std::string dir;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Folder folder;
  const std::string configXml = folder.dir + "/config.xml";
  const std::string dataFolder = folder.dir + "/data";
  folder.Write(configXml, data, size);
  std::remove((dataFolder + "/configData.xml.bad").c_str());
  {
    CConfConfig config;
    config.SetConfigPath(configXml.c_str(), dataFolder.c_str());
    config.LoadConfigXml();
    std::string path;
    config.GetConfigDataFilePath(&path);
    platform::EnsureDir(dataFolder);
    folder.Write(path, data, size);
    config.LoadUserConfig();
    config.SaveUserConfig();
    CConfConfig again;
    again.SetConfigPath(configXml.c_str(), dataFolder.c_str());
    again.LoadUserConfig();
  }
  return 0;
}
