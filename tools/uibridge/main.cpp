// uibridge: the user interface's bridges to the core, from the command line.
//   uibridge objects   prints a new instance of every value-object class, property by
//                      property, as its table declares them
//   uibridge roundtrip KIND FILE
//                      a command read, its record converted to the object and back,
//                      and written again (RoundTrip.h); KIND is user, room, wndstate,
//                      chat, vote, poll, translate or remoteparam
//   uibridge config --config FILE --data DIR get GROUP | set GROUP name=value ...
//                      a group of the client configuration through its adaptor
//                      (ConfigCommand.h)
//   uibridge core --config FILE --data DIR [--record SECONDS]
//                      the container started through the data-container adaptor, the
//                      camera sets around initVideoParam, the recorder clock
//                      (CoreCommand.h)
//   uibridge meeting --link L --room R --user U
//                      a meeting through the meeting-room adaptor (MeetingCommand.h)
//   uibridge whiteboard --link L --room R --user U [--script edits.txt] [--open FILE]
//                      the room's whiteboard through the engine adaptors
//                      (WhiteboardCommand.h)
//   uibridge states entrance|front-login|startup|update --link L [...]
//                      one state, entrance or update adaptor against the given
//                      servers, every delegate call printed (StatesCommand.h)
//   uibridge media --fake SCRIPT.json
//                      the fake kit's audio devices and energies through the audio
//                      adaptor, and a render played in a window (MediaCommand.h)
//   uibridge sound get|set V|mute 0|1 [--input]
//                      the default devices' volume and mute through the sound helpers
//   uibridge devreport --url URL [--ca FILE]
//                      the device report of entering a room (ServicesCommand.h)
//   uibridge videorules rules W H FPS | rows MAXWIDTH | preset ROW MODE
//                      the settings windows' video rules: bit rate, slider value and lock,
//                      both resolution lists, a mode's preset (VideoRulesCommand.h)
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/uibridge/ConfigCommand.h"
#include "tools/uibridge/CoreCommand.h"
#include "tools/uibridge/MediaCommand.h"
#include "tools/uibridge/MeetingCommand.h"
#include "tools/uibridge/RoundTrip.h"
#include "tools/uibridge/ServicesCommand.h"
#include "tools/uibridge/StatesCommand.h"
#include "tools/uibridge/VideoRulesCommand.h"
#include "tools/uibridge/WhiteboardCommand.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"

namespace {

std::shared_ptr<ValueObject> MakeFeatureConfigCondition() { return std::make_shared<FeatureConfigCondition>(); }

int PrintObjects() {
  std::vector<ValueObjectClass> classes(ModelClasses().begin(), ModelClasses().end());
  classes.push_back({"FeatureConfigCondition", &MakeFeatureConfigCondition});
  for (const ValueObjectClass& type : classes) std::printf("%s\n", type.make()->description().c_str());
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: uibridge objects | roundtrip KIND FILE | config ... | core ... | meeting ... | whiteboard ... | states ... | media ... | sound ... | devreport ... | videorules ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "objects") == 0) return PrintObjects();
  if (argc == 4 && std::strcmp(argv[1], "roundtrip") == 0) return RoundTrip(argv[2], argv[3]);
  if (argc >= 2 && std::strcmp(argv[1], "config") == 0) return ConfigCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "core") == 0) return CoreCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "meeting") == 0) return MeetingCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "whiteboard") == 0) return WhiteboardCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "states") == 0) return StatesCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "media") == 0) return MediaCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "sound") == 0) return SoundCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "devreport") == 0) return DevReportCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "videorules") == 0) return VideoRulesCommand(argc, argv);
  return Usage();
}
