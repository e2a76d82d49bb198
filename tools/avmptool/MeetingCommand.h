#pragma once
// avmptool meeting: one Multi-AV component in this process, made by class id through
// the framework over an access connection it logs in, with the fake engines as its
// audio device, render managers and sources. It publishes and subscribes what it is
// told and prints every monitor text ("monitor KEY JSON"). The camera replays an H.264
// file (--video) round and round at --fps frames a second (25 by default), as H.264 of
// the size its first SPS gives; each second it prints what its subscriptions received
// ("recv audio ...") and writes their video from the first key frame to --video-out.
#include <csignal>
#include <map>
#include <string>

#include "gantrel/framework/componentfactory.h"

namespace avmptool {

int RunMeeting(IComponentFactory* factory, const std::map<std::string, std::string>& options,
               const volatile std::sig_atomic_t* stop);

}  // namespace avmptool
