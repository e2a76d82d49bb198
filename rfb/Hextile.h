#pragma once
// The flags of a Hextile tile's type byte.
namespace rfb {

const int hextileRaw = 1;
const int hextileBgFollows = 2;
const int hextileFgFollows = 4;
const int hextileAnySubrects = 8;
const int hextileSubrectsColoured = 16;

}  // namespace rfb
