#pragma once
// The bundle a client configuration makes: a folder shaped as the installed bundle with a
// copy of its resources (artwork is read only from inside the bundle's folder), except the
// files the configuration rewrites —
// BuildSettings.strings and MeetingFrontURL with its values over the installed ones, and
// meetingMgrCfg.xml made from its front server when it names one. Their versions are
// the configuration's own, so the front services install them over the copies an earlier
// run left in the user's folders. The program then reads it as its main bundle.
// Threads: the main thread, before anything reads the main bundle.
#include <string>

#include "mac/CorvalinkMac/ClientConfigFile.h"

namespace corvalinkmac {

// Lays the bundle out in `folder` (emptied first) from `installed` (a bundle-shaped folder
// or a plain resource folder); false with *error when a file could not be made.
bool LayOutConfiguredBundle(const ClientConfig& config, const std::string& installed, const std::string& folder,
                            std::string* error);
// `--config FILE`: reads the file, lays its bundle out in the user's data folder and makes
// it the main bundle; false (said on standard error) when the file is bad.
bool UseClientConfig(const std::string& path);

}  // namespace corvalinkmac
