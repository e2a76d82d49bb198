#pragma once
// qostool fec: a file cut into FEC groups of k packets of `size` bytes, each group
// written with all n packets of the code (DIR/info, DIR/g<group>.p<index>), and a file
// rebuilt from any k packets of each group.
#include <string>

namespace qostool {

// 0 on success; otherwise prints why and returns 1.
int FecEncodeFile(int k, int n, int size, const std::string& in, const std::string& dir);
int FecDecodeFile(const std::string& dir, const std::string& out);

}  // namespace qostool
