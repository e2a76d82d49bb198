#pragma once
// What a second start hands the running instance: "url\n" and the link it was given, or
// "reopen". And which arguments are launch links: those that begin with one of the
// bundle's URL schemes ("CFBundleURLSchemes" of the information dictionary, "," between
// them) followed by ":".
#include <optional>
#include <string>
#include <vector>

namespace corvalinkmac {

std::vector<std::string> LinkSchemes();
bool IsLaunchLink(const std::string& argument, const std::vector<std::string>& schemes);
std::string LinkMessage(const std::string& link);
std::string ReopenMessage();
// The name of the instance a start hands its request to: one per home folder, so a client
// started on a home of its own ($CORVALINK_HOME: the run script's, a test's) runs beside
// the user's instead of handing its join to it.
std::string InstanceName();
// The link of a link message; nothing for any other message.
std::optional<std::string> LinkOfMessage(const std::string& message);

}  // namespace corvalinkmac
