#pragma once
// filetool's commands on the room's file list, through "FileManager2".
#include <map>
#include <string>

namespace filetool {

// list --server ADDR --app A [--room NODE] [--user NAME] [--secrets-stdin]
int RunFileList(const std::map<std::string, std::string>& options);
// upload FILE --server ADDR --app A [--save] [--convert FORMAT] [--secrets-stdin]
int RunUpload(const std::map<std::string, std::string>& options, const std::string& path);

}  // namespace filetool
