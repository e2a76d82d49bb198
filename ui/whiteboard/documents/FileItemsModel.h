#pragma once
// One node of the room file tree: the label, the room file or folder, whether it is a
// leaf, and its children in display order. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"

class FileItemsModel final : public NSObject {
 public:
  static std::shared_ptr<FileItemsModel> make() { return std::make_shared<FileItemsModel>(); }
  // nil: no label, and so no cell (the root of a room without its documents folder).
  std::shared_ptr<std::string> fileName;
  std::shared_ptr<FileListItemObj> fileItem;
  bool leaf = false;
  std::vector<std::shared_ptr<FileItemsModel>> childNodes;

  std::string guid() const { return fileItem && fileItem->guidFile ? fileItem->guidFile->utf8() : std::string(); }
  std::string parentGuid() const {
    return fileItem && fileItem->guidParent ? fileItem->guidParent->utf8() : std::string();
  }
};
