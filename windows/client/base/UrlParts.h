#pragma once
// Host and port of a server address such as "tcp://10.0.0.5:1089/x" or "10.0.0.5:1089",
// read as libcurl reads a URL (a user name before the host is skipped, an IPv6 literal
// keeps its brackets). Pure functions.
#include <string>

// Empty when the text is no URL.
std::string GetUrlHost(const std::string& url);
// The port the text names; 0 when it names none or is no URL.
int GetUrlPort(const std::string& url);
