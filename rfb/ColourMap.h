#pragma once
// A colour map: the red, green and blue values (0..65535) of an entry.
namespace rfb {

class ColourMap {
 public:
  virtual ~ColourMap() = default;
  virtual void lookup(int index, int* r, int* g, int* b) = 0;
};

}  // namespace rfb
