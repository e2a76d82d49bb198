#pragma once
// What of a push URL may appear in a log line (shared with the client's end of the link)
// and the CDN it points at.
#include <string>

#include "windows/common/pushurl/PushUrlText.h"

namespace streammanager {

using pushurl::MaskedRtmpUrl;
using pushurl::RtmpUrlForLog;

// The label of the CDN the URL points at, for log lines only.
const char* CdnLabelOf(const char* url);

}  // namespace streammanager
