#pragma once
// Stands in for MessageBoxW with the title "Error" for failures that end the process:
// the text goes to standard error and, once a sink is set, to the program's log.
// Safe from any thread; the sink is set while the process starts.
#include <functional>
#include <string>

namespace winport {

void SetFatalBoxLogSink(std::function<void(const std::string& text)> sink);
void FatalBox(const std::string& text);

}  // namespace winport
