#pragma once
// The client's data root: $CORVALINK_DATA_ROOT when set, else the documents folder it is
// given (there is no second drive to probe here). Safe from any thread while the
// environment is not changed.
#include <string>

namespace winport {

inline constexpr char kDataRootVariable[] = "CORVALINK_DATA_ROOT";

std::string DataRoot(const std::string& documentsFolder);

}  // namespace winport
