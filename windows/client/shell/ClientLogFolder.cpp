#include "windows/client/shell/ClientLogFolder.h"

#include "base/charset.h"
#include "gantrel/framework/wlogallocator.h"

namespace {

std::wstring WithoutTrailingSlash(std::wstring folder) {
  while (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  return folder;
}

}  // namespace

std::string ClientLogFolder(const std::wstring& dataFolder) {
  return WLogAllocator::LogRoot(WithoutTrailingSlash(dataFolder));
}

std::string ClientDumpFolder(const std::wstring& dataFolder) {
  std::string folder = WBASELIB::WideToUtf8String(WithoutTrailingSlash(dataFolder).c_str());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "Dump/";
}
