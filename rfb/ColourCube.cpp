#include "rfb/ColourCube.h"

namespace rfb {

ColourCube::ColourCube(int nr, int ng, int nb, rdr::U32* table_)
    : nRed(nr), nGreen(ng), nBlue(nb), table(table_), deleteTable(false) {
  if (!table) {
    table = new rdr::U32[size_t(size())];
    deleteTable = true;
    for (int i = 0; i < size(); ++i) table[i] = rdr::U32(i);
  }
}

ColourCube::~ColourCube() {
  if (deleteTable) delete[] table;
}

void ColourCube::lookup(int i, int* r, int* g, int* b) {
  if (i < 0 || i >= size()) return;
  // A single level reads as 0, as a black component would.
  auto level = [](int l, int n) { return n > 1 ? (l * 65535 + (n - 1) / 2) / (n - 1) : 0; };
  *b = level(i % nBlue, nBlue);
  *g = level((i / nBlue) % nGreen, nGreen);
  *r = level(i / nBlue / nGreen, nRed);
}

}  // namespace rfb
