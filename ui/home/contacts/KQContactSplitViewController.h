#pragma once
// The home window's contacts page: a split page, empty until its lists land. Main thread only.
#include "ui/foundation/windows/BLSplitViewController.h"

class KQContactSplitViewController : public BLSplitViewController {};
