#pragma once
// A colour map laid out as a cube of nRed x nGreen x nBlue levels, for clients with a
// colour map; entry (r, g, b) is at (r * nGreen + g) * nBlue + b.
#include <memory>

#include "rdr/types.h"
#include "rfb/ColourMap.h"

namespace rfb {

class ColourCube : public ColourMap {
 public:
  // Without a table, entry i holds pixel value i. A given table stays the caller's.
  ColourCube(int nr, int ng, int nb, rdr::U32* table = nullptr);
  ~ColourCube() override;
  ColourCube(const ColourCube&) = delete;
  ColourCube& operator=(const ColourCube&) = delete;

  // Outputs are left untouched for an index outside the cube.
  void lookup(int i, int* r, int* g, int* b) override;

  int size() const { return nRed * nGreen * nBlue; }
  rdr::U32 lookup(int r, int g, int b) const { return table[(r * nGreen + g) * nBlue + b]; }
  int redMult() const { return nGreen * nBlue; }
  int greenMult() const { return nBlue; }
  int blueMult() const { return 1; }

  int nRed, nGreen, nBlue;
  rdr::U32* table;
  bool deleteTable;
};

}  // namespace rfb
