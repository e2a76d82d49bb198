#pragma once
// The negotiated state of one RFB connection: version, frame-buffer size, the client's
// pixel format, the desktop name and the client's encodings. Belongs to the thread of
// its connection.
#include <string>
#include <vector>

#include "rdr/InStream.h"
#include "rdr/OutStream.h"
#include "rfb/PixelFormat.h"

namespace rfb {

class ConnectionParams {
 public:
  ConnectionParams() = default;

  // Reads the 12-byte version text as far as bytes are buffered. done tells whether it
  // is complete; false is returned when the text is not an RFB version, or when called
  // again after completion.
  bool readVersion(rdr::InStream* is, bool* done);
  void writeVersion(rdr::OutStream* os) const;
  bool isVersion(int major, int minor) const { return majorVersion == major && minorVersion == minor; }

  // Stores pf; throws "setPF: not 8, 16 or 32 bpp?" afterwards when its size is not one
  // of those.
  void setPF(const PixelFormat& pf);
  void setName(const char* newName) { name = newName ? newName : ""; }
  // The earliest encoding of the list with a registered encoder becomes preferred.
  void setEncodings(int nEncodings, const rdr::S32* encodings);

  int majorVersion = 0;
  int minorVersion = 0;
  int width = 0;
  int height = 0;
  bool acceptsCopyRect = false;
  bool acceptsCursorShape = false;
  bool acceptsDesktopSize = true;
  // The client named a JPEG quality level: only then may Tight send lossy pictures.
  bool acceptsJpeg = false;
  // Encoding 8 means Video only between the system's own host and viewer; the host's
  // connection sets this before the client's encodings arrive, the viewer before it
  // lists its own and reads rectangles.
  bool videoOptIn = false;
  PixelFormat pixelFormat;
  std::string name;
  std::vector<rdr::S32> encodingList;
  int preferredEncoding = 0;

 private:
  char verStr[13] = {};
  int verStrPos = 0;
};

}  // namespace rfb
