#include "rfb/encodings.h"

namespace rfb {

const char* encodingName(int num) {
  switch (num) {
    case encodingRaw: return "raw";
    case encodingCopyRect: return "copyRect";
    case encodingRRE: return "RRE";
    case encodingCoRRE: return "CoRRE";
    case encodingHextile: return "hextile";
    case encodingTight: return "Tight";
    case encodingVideo: return "Video";
    case encodingZRLE: return "ZRLE";
    default: return "[unknown encoding]";
  }
}

}  // namespace rfb
