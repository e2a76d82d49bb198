/*
 * An empty variable counts as unset, so the documents folder is used then too.
 */
#include "platform/winport/DataRoot.h"

#include <cstdlib>

namespace winport {

std::string DataRoot(const std::string& documentsFolder) {
  const char* root = std::getenv(kDataRootVariable);
  if (root != nullptr && *root != 0) return root;
  return documentsFolder;
}

}  // namespace winport
