/*
 * Replays a text record into a map when opened; later changes update the map first and are then
 * appended as one line each. Queries use the map and the file on disk, not the record. Open has to
 * come first, because without a path nothing is appended.
 */
#include "filetransfer/CompletedSubFiles.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "filetransfer/FileMPLog.h"
#include "platform/private_file.h"

namespace fs = std::filesystem;

void CompletedSubFiles::Open(const std::string& path) {
  m_path = path;
  m_done.clear();
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    unsigned state = 0, size = 0, compressed = 0;
    int consumed = 0;
    // %n is not counted in the 3 and gives the start of the name: 8 for "1 500 0 a b.txt", so
    // inner spaces survive. A line without a name is skipped.
    if (std::sscanf(line.c_str(), "%u %u %u %n", &state, &size, &compressed, &consumed) != 3 || consumed <= 0 ||
        size_t(consumed) >= line.size())
      continue;
    const std::string name = line.substr(size_t(consumed));
    if (state == 1)
      m_done[name] = {uint32_t(size), uint8_t(compressed ? 1 : 0)};
    else
      m_done.erase(name);
  }
}

bool CompletedSubFiles::IsComplete(const std::string& name, uint32_t size, uint8_t compressed,
                                   const std::string& path) const {
  const auto it = m_done.find(name);
  if (it == m_done.end() || it->second.first != size || it->second.second != (compressed ? 1 : 0)) return false;
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() != fs::file_type::regular || ec) return false;
  // The size on disk is not compared for compressed items, except that size 0 falls through and
  // needs an empty file.
  if (compressed && size != 0) return true;
  return fs::file_size(path, ec) == size && !ec;
}

void CompletedSubFiles::Add(const std::string& name, uint32_t size, uint8_t compressed) {
  m_done[name] = {size, uint8_t(compressed ? 1 : 0)};
  Append('1', size, compressed ? 1 : 0, name);
}

void CompletedSubFiles::Forget(const std::string& name) {
  // A name missing from the map needs no cancelling line, so repeated calls do not grow the file.
  if (m_done.erase(name) == 0) return;
  Append('0', 0, 0, name);
}

void CompletedSubFiles::Append(char state, uint32_t size, uint8_t compressed, const std::string& name) {
  // A name that would break its line is never recorded: that file just travels again.
  if (m_path.empty() || name.find_first_of("\r\n") != std::string::npos) return;
  FILE* file = platform::OpenPrivateFile(m_path, true);
  if (!file) {
    filetransfer::FileMPLog("CompletedSubFiles: cannot write %s.\n", m_path.c_str());
    return;
  }
  std::fprintf(file, "%c %u %u %s\n", state, unsigned(size), unsigned(compressed), name.c_str());
  std::fclose(file);
}
