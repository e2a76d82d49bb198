#pragma once
// Whether the local user may close a tab: always their own, and another user's
// whiteboard, desktop share or media share only with the close-others right of that
// kind. The tab bar and the share switcher hide close buttons by it. Main thread only.
#include <cstdint>

bool closeButtonIsHiddenFor(int64_t dataType, int32_t ownerUserId);
