#pragma once
// Host and port of a server address such as "tcp://10.0.0.5:1089/x". Pure functions.
#include <string>

// The text after "://" (or from the start without one) up to the first ":" or "/";
// empty when nothing is left.
std::string GetUrlHost(const std::string& url);
// The decimal number between the last ":" and the next "/" (or the end); 0 when there
// is no ":", nothing between, or no number.
int GetUrlPort(const std::string& url);
