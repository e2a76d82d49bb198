#pragma once
// Localised texts used as formats with text arguments. The tables come from outside, so
// a table text is not trusted to match its arguments: "%@" takes the next argument,
// "%n$@" the n-th, "%%" is a percent sign; a placeholder with no argument left stays
// empty and any other '%' sequence is kept as it stands. Nothing is ever read past the
// arguments given.
#include <string>
#include <vector>

std::string FormatLocalizedText(const std::string& format, const std::vector<std::string>& args);
