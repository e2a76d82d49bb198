#pragma once
// The completion record of one download folder: the sub files a receiver wrote whole,
// kept in a hidden file of the folder so that an appending download of a later run
// knows which files are done and which were cut short (a stop between writing and
// expansion, a kill in the middle of a file). The file only grows: one line a change,
// "1 SIZE COMPRESSED NAME" for a sub file completed, "0 0 0 NAME" for one started
// again; the last line of a name holds.
//
// Threads: the receiver's worker thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CompletedSubFiles {
 public:
  // Reads the record at path (none yet is an empty record).
  void Open(const std::string& path);
  // True when the record names the sub file completed with this size and compression
  // and a regular file is at its path (of this size when it travelled uncompressed).
  bool IsComplete(const std::string& name, uint32_t size, uint8_t compressed, const std::string& path) const;
  void Add(const std::string& name, uint32_t size, uint8_t compressed);
  // The name is no longer known complete.
  void Forget(const std::string& name);

 private:
  void Append(char state, uint32_t size, uint8_t compressed, const std::string& name);

  std::string m_path;
  std::map<std::string, std::pair<uint32_t, uint8_t>> m_done;
};
