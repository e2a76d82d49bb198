// The headless UI script as a test or a headless run may hand Corvalink: any text is read
// as the script, and every step it yields is walked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "windows/client/standins/ui/UiScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uistandins::UiScript script =
      uistandins::ParseUiScript(std::string(reinterpret_cast<const char*>(data), size));
  size_t total = script.modulesPerTrigger.size();
  for (const uistandins::UiStep& step : script.steps) total += step.verb.size() + step.args.size();
  (void)total;
  return 0;
}
