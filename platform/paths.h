#pragma once
// Where the user's files live. The home folder is $HOME, or $CORVALINK_HOME when set
// (tests point it at a temporary folder). Folders are created on demand with mode 0700.
#include <string>

namespace platform {

std::string HomeDir();
// "<home>/Documents/" with its trailing slash.
std::string DocumentsDir();
// "<home>/.local/share/Corvalink/": the program's data folder.
std::string DataDir();
// "<data>/log/": the root of the day folders of the logs.
std::string LogRoot();
// The resolver configuration: "/etc/resolv.conf", or $CORVALINK_RESOLV_CONF when set
// (tests point it at a file of their own so that no outside name server is asked).
std::string ResolverConfFile();
// Creates the folder and its parents with mode 0700; true when it exists afterwards.
bool EnsureDir(const std::string& path);

}  // namespace platform
