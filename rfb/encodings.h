#pragma once
// RFB encoding numbers and their names.
namespace rfb {

const int encodingRaw = 0;
const int encodingCopyRect = 1;
const int encodingRRE = 2;
const int encodingCoRRE = 4;
const int encodingHextile = 5;
const int encodingTight = 7;
// The system's own H.264 rectangle. Other RFB peers give 8 to a different encoding, so
// a connection sends it only when it was opted in (ConnectionParams::videoOptIn).
const int encodingVideo = 8;
const int encodingZRLE = 16;
const int encodingMax = 255;

const int pseudoEncodingCursor = -239;
const int pseudoEncodingDesktopSize = -223;
const int pseudoEncodingLastRect = -224;
// The server's pointer position, in the rectangle's x and y (no body).
const int pseudoEncodingPointerPos = -232;
// The JPEG quality levels 0 to 9 of Tight clients.
const int pseudoEncodingQualityLevel0 = -32;
const int pseudoEncodingQualityLevel9 = -23;

// "[unknown encoding]" for any number without a name.
const char* encodingName(int num);

}  // namespace rfb
