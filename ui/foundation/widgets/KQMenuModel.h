#pragma once
// One entry of a menu, as callers list them: a picture and a title.
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"

class KQMenuModel final : public NSObject {
 public:
  NSImageRef menuImage;
  std::string menuTitle;
};
