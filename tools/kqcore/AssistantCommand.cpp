#include "tools/kqcore/AssistantCommand.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "windows/client/meetingcore/AssistantLinkRequests.h"

namespace {

bool ParseAssistantNumber(const char* text, char stop, const char** end, uint32_t* out) {
  char* after = nullptr;
  const unsigned long value = std::strtoul(text, &after, 10);
  if (after == text || *after != stop || value > 0xFFFFFFFFul) return false;
  *out = uint32_t(value);
  *end = after;
  return true;
}

// "T:M:USER,..." into inputs whose handles are 1, 2, ... in list order.
bool ParseAssistantInputs(const char* text, std::list<meetingcore::LiveVideoInput>* inputs) {
  const char* at = text;
  while (*at) {
    uint32_t type = 0, media = 0, user = 0;
    const char* end = nullptr;
    if (!ParseAssistantNumber(at, ':', &end, &type) || type > 255) return false;
    if (!ParseAssistantNumber(end + 1, ':', &end, &media) || media > 255) {
      return false;
    }
    const char* userText = end + 1;
    if (!ParseAssistantNumber(userText, *(userText + std::strcspn(userText, ",")), &end, &user)) return false;
    meetingcore::LiveVideoInput input;
    input.bMediaType = uint8_t(type);
    input.bMediaID = uint8_t(media);
    input.dwUserID = user;
    input.dwInput = uint32_t(inputs->size() + 1);
    inputs->push_back(input);
    at = *end == ',' ? end + 1 : end;
  }
  return !inputs->empty();
}

int AssistantUsage() {
  std::fprintf(stderr,
               "usage: kqcore assistant 4103 --canvas WxH --inputs T:M:USER,... [--layout N]\n"
               "       (N: the normal layout's type, 3 grid by default; a sharing input takes the overlay)\n");
  return 2;
}

}  // namespace

int RunAssistant(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[2], "4103") != 0) return AssistantUsage();
  meetingcore::LiveOutputSettings settings;
  settings.normalLayout.nType = 3;
  settings.shareLayout = {1, 2, 1};
  std::list<meetingcore::LiveVideoInput> inputs;
  bool canvas = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    const char* value = argv[i + 1];
    uint32_t first = 0, second = 0;
    const char* end = nullptr;
    if (std::strcmp(argv[i], "--canvas") == 0) {
      if (!ParseAssistantNumber(value, 'x', &end, &first) || !ParseAssistantNumber(end + 1, '\0', &end, &second) ||
          first == 0 || second == 0 || first > 16384 || second > 16384)
        return AssistantUsage();
      settings.nCanvasWidth = int32_t(first);
      settings.nCanvasHeight = int32_t(second);
      canvas = true;
    } else if (std::strcmp(argv[i], "--inputs") == 0) {
      if (!ParseAssistantInputs(value, &inputs)) return AssistantUsage();
    } else if (std::strcmp(argv[i], "--layout") == 0) {
      if (!ParseAssistantNumber(value, '\0', &end, &first)) return AssistantUsage();
      settings.normalLayout.nType = int32_t(first);
    } else {
      return AssistantUsage();
    }
  }
  if ((argc - 3) % 2 != 0 || !canvas || inputs.empty()) return AssistantUsage();
  TiXmlElement cmd("cmd");
  meetingcore::BuildOutputParamCmd(&cmd, 1, {}, inputs, 0, false, &settings);
  std::printf("%s\n", XmlMsgPacker::Print(&cmd).c_str());
  return 0;
}
