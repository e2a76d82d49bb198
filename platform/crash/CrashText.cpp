/*
 * Turns crash addresses into names and lays them out as a text log. SymboliseCrashFrames parses
 * the maps text, takes module names from its ranges, then reports the mapped files to libdwfl at
 * their load addresses and asks it for functions and source lines; what is not found stays empty.
 * RenderCrashText does no lookups: it pairs addresses with names by index.
 */
#include "platform/crash/CrashText.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

namespace platform {

namespace {

// One line of the maps text. The range excludes `end`, and `path` is empty for anonymous memory.
struct Mapping {
  uint64_t start = 0, end = 0, offset = 0;
  std::string path;
};

std::vector<Mapping> ParseMaps(const std::string& maps) {
  std::vector<Mapping> out;
  size_t at = 0;
  while (at < maps.size()) {
    size_t end = maps.find('\n', at);
    if (end == std::string::npos) end = maps.size();
    const std::string line = maps.substr(at, end - at);
    at = end + 1;
    unsigned long long start = 0, stop = 0, offset = 0;
    char perms[8] = {};
    int pathAt = 0;
    // Skipped fields and %n do not count, so 4 means range, permissions and offset were all read.
    // pathAt marks where the path begins; taking the rest of the line from there keeps paths with
    // spaces whole.
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &stop, perms, &offset, &pathAt) < 4) continue;
    Mapping mapping{start, stop, offset, pathAt > 0 ? line.substr(size_t(pathAt)) : std::string()};
    out.push_back(std::move(mapping));
  }
  return out;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Demangle(const char* name) {
  int status = 0;
  // The demangler allocates with malloc, hence free. Names it rejects, such as plain C ones, are
  // returned unchanged.
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

// At namespace scope because the Dwfl session keeps the pointer for its whole life.
const Dwfl_Callbacks kCallbacks = {
    dwfl_build_id_find_elf, dwfl_standard_find_debuginfo, dwfl_offline_section_address, nullptr};

}  // namespace

std::vector<CrashFrameName> SymboliseCrashFrames(const std::string& maps, const std::vector<uint64_t>& frames) {
  std::vector<CrashFrameName> names(frames.size());
  const std::vector<Mapping> mappings = ParseMaps(maps);
  // Module names need only the maps text, so they are filled in even if no libdwfl session can be
  // opened.
  for (size_t i = 0; i < frames.size(); ++i)
    for (const Mapping& mapping : mappings)
      if (frames[i] >= mapping.start && frames[i] < mapping.end) {
        names[i].module = mapping.path.empty() ? "???" : BaseName(mapping.path);
        break;
      }
  Dwfl* dwfl = dwfl_begin(&kCallbacks);
  if (!dwfl) return names;
  dwfl_report_begin(dwfl);
  // Each file is reported once, at the start of its mapping from offset 0: the address
  // its first loaded segment was placed at.
  std::map<std::string, uint64_t> bases;
  for (const Mapping& mapping : mappings)
    if (mapping.offset == 0 && !mapping.path.empty() && mapping.path[0] == '/' && !bases.count(mapping.path))
      bases[mapping.path] = mapping.start;
  for (const auto& [path, base] : bases) {
    // Only regular files: a FIFO or device named in a damaged report must not block.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // With -1 for the descriptor libdwfl opens the path itself. A file it cannot use is left out,
    // and its frames keep just the module name.
    dwfl_report_elf(dwfl, BaseName(path).c_str(), path.c_str(), -1, base, false);
  }
  // Ends the reporting phase; address lookups are valid only after it.
  dwfl_report_end(dwfl, nullptr, nullptr);
  for (size_t i = 0; i < frames.size(); ++i) {
    // A return address points past its call. If that call is the last instruction of a function,
    // the address itself may already belong to the next one.
    const Dwarf_Addr address = i == 0 ? frames[i] : frames[i] - 1;
    Dwfl_Module* module = dwfl_addrmodule(dwfl, address);
    if (!module) continue;
    GElf_Off offset = 0;
    GElf_Sym symbol{};
    const char* name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);
    if (name) {
      names[i].function = Demangle(name);
      // Undoes the step back. Return address 0x1050 is looked up as 0x104f; with offset 0x4f the
      // function starts at 0x1000, and 0x50 is stored.
      names[i].offset = frames[i] - (address - offset);
    }
    if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
      int lineNumber = 0;
      if (const char* file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr))
        names[i].source = BaseName(file) + ":" + std::to_string(lineNumber);
    }
  }
  dwfl_end(dwfl);
  return names;
}

std::string CrashDateText(int64_t seconds) {
  const time_t when = time_t(seconds);
  tm utc{};
  gmtime_r(&when, &utc);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0: 0 seconds gives "1970-01-01 00:00:00 +0000".
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string RenderCrashText(const PendingCrash& crash, const std::vector<CrashFrameName>& frames) {
  std::string text;
  char line[1024];
  const std::string program = crash.path.empty() ? std::string("???") : BaseName(crash.path);
  std::snprintf(line, sizeof line, "Process:         %s [%" PRId64 "]\n", program.c_str(), crash.pid);
  text += line;
  // Appended directly, since snprintf would cut a long path at the size of `line`.
  text += "Path:            " + crash.path + "\n";
  // The label and its padding must stay 17 characters long to match kCrashDateOffset.
  text += "Date/Time:       " + CrashDateText(crash.time) + "\n";
  std::snprintf(line, sizeof line, "Crashed Thread:  %" PRId64 "\n\n", crash.thread);
  text += line;
  const std::string signal = SignalName(crash.signal);
  text += "Exception Type:  " + signal + "\n";
  std::snprintf(line, sizeof line, "Exception Codes: %s at 0x%016" PRIx64 "\n\n",
                SignalCodeName(crash.signal, crash.code).c_str(), crash.address);
  text += line;
  std::snprintf(line, sizeof line, "Thread %" PRId64 " Crashed:\n", crash.thread);
  text += line;
  for (size_t i = 0; i < crash.frames.size(); ++i) {
    const CrashFrameName name = i < frames.size() ? frames[i] : CrashFrameName{};
    const std::string module = name.module.empty() ? std::string("???") : name.module;
    std::snprintf(line, sizeof line, "%-3zu %-30s 0x%016" PRIx64 " ", i, module.c_str(), crash.frames[i]);
    text += line;
    if (name.function.empty()) {
      text += "???";
    } else {
      text += name.function + " + " + std::to_string(name.offset);
      if (!name.source.empty()) text += " (" + name.source + ")";
    }
    text += "\n";
  }
  text += "\nBinary Images:\n" + crash.maps;
  // Ensures that a non-empty image list ends its last line.
  if (!crash.maps.empty() && crash.maps.back() != '\n') text += "\n";
  return text;
}

}  // namespace platform
