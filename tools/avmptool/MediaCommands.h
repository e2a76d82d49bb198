#pragma once
// The media commands of avmptool: a sender (publish) or a receiver (subscribe) of one
// stream over a stream server. Each runs on the calling thread until done, stop is
// set or its time is up; the result is the process's exit code.
#include <csignal>
#include <map>
#include <string>

#include "gantrel/framework/frameunknown.h"

namespace avmptool {

using Options = std::map<std::string, std::string>;

int RunPublish(IUnknown* framework, const Options& options, const volatile std::sig_atomic_t* stop);
int RunSubscribe(IUnknown* framework, const Options& options, const volatile std::sig_atomic_t* stop);

}  // namespace avmptool
