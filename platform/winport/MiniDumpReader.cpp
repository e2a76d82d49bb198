/*
 * Turns a dump file back into readable stacks. ReadMiniDump parses the records in the order
 * WriteMiniDumpFile wrote them, then has a Symbolizer resolve addresses, and FormatMiniDump prints
 * the resulting view. The Symbolizer finds the module range holding an address and asks an
 * ElfFile, opened on first use and kept until the read ends, about the code there. Function names
 * come from the files found at the recorded paths when the dump is read, not from the dump itself.
 * Stacks are not unwound: their words are tested one by one for looking like return addresses.
 */
#include "platform/winport/MiniDumpReader.h"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "platform/winport/MiniDump.h"

namespace winport {

namespace {

// Frames kept per thread, the one from rip included. A full 512 KiB crash stack holds 65536 words,
// so the scan needs a stop.
constexpr size_t kMaxFrames = 64;

// One module file, mapped read-only, with its function symbols and loaded segments.
class ElfFile {
 public:
  // Failure is not reported: a file that cannot be opened or mapped leaves m_data null and both
  // lists empty, and every lookup then answers false.
  explicit ElfFile(const std::string& path) {
    // A path a damaged dump names may be a FIFO or a device: only regular files are read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info {};
    // An empty file is left out because mmap refuses a length of zero.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* mapped = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped != MAP_FAILED) {
        m_data = static_cast<const uint8_t*>(mapped);
        m_size = size_t(info.st_size);
      }
    }
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (m_data) Load();
  }
  ~ElfFile() {
    if (m_data) munmap(const_cast<uint8_t*>(m_data), m_size);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  // The virtual address a file offset is loaded at; false outside every segment.
  bool VirtualAddress(uint64_t offset, uint64_t* address) const {
    // With p_offset 0x1000, p_vaddr 0x2000 and p_filesz 0x500, file offset 0x1234 gives 0x2234.
    // The bound is p_filesz, since memory beyond it has no bytes in the file.
    for (const Elf64_Phdr& segment : m_segments) {
      if (offset >= segment.p_offset && offset < segment.p_offset + segment.p_filesz) {
        *address = offset - segment.p_offset + segment.p_vaddr;
        return true;
      }
    }
    return false;
  }
  // Whether the bytes just before the file offset end in a call instruction.
  bool FollowsCall(uint64_t offset) const {
    // The tests below look back as far as seven bytes, so a smaller offset would read before the
    // mapping.
    if (!m_data || offset < 7 || offset > m_size) return false;
    const uint8_t* at = m_data + offset;
    if (at[-5] == 0xE8) return true;  // call rel32
    // An indirect call is FF, then a ModRM byte whose middle three bits are 2, then up to five
    // bytes of SIB and displacement, hence lengths 2 to 7. For FF D0 (call rax), 0xD0 >> 3 is 26,
    // and 26 & 7 is 2.
    for (int back = 2; back <= 7; ++back)
      if (at[-back] == 0xFF && ((at[-back + 1] >> 3) & 7) == 2) return true;  // call r/m64
    return false;
  }
  // The function covering the virtual address, and the offset into it.
  bool Function(uint64_t address, std::string* name, uint64_t* offset) const {
    // Finds the first symbol that starts above the address; the one before it is the candidate.
    // This relies on Load having sorted m_symbols by value.
    auto after = std::upper_bound(m_symbols.begin(), m_symbols.end(), address,
                                  [](uint64_t a, const Symbol& s) { return a < s.value; });
    if (after == m_symbols.begin()) return false;
    const Symbol& symbol = *(after - 1);
    // A symbol of size 0 has no known end, so it covers everything up to the next symbol.
    if (symbol.size != 0 && address >= symbol.value + symbol.size) return false;
    *name = Demangled(symbol.name);
    *offset = address - symbol.value;
    return true;
  }

 private:
  // The name points into the mapped string table, so a Symbol is valid only while its ElfFile
  // lives.
  struct Symbol {
    uint64_t value;
    uint64_t size;
    const char* name;
  };

  static std::string Demangled(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it. A name it rejects,
    // as with a plain C function, is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
  }

  template <typename T>
  const T* At(uint64_t offset, uint64_t count = 1) const {
    // Dividing the space left, rather than multiplying count, keeps a huge count from overflowing
    // past the check. With 60 bytes left and 24-byte records, 60 / 24 allows two.
    if (offset > m_size || count > (m_size - offset) / sizeof(T)) return nullptr;
    return reinterpret_cast<const T*>(m_data + offset);
  }

  void Load() {
    const Elf64_Ehdr* header = At<Elf64_Ehdr>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64)
      return;
    if (const Elf64_Phdr* phdrs = At<Elf64_Phdr>(header->e_phoff, header->e_phnum))
      for (int i = 0; i < header->e_phnum; ++i)
        if (phdrs[i].p_type == PT_LOAD) m_segments.push_back(phdrs[i]);
    const Elf64_Shdr* sections = At<Elf64_Shdr>(header->e_shoff, header->e_shnum);
    if (!sections) return;
    // The full symbol table goes first because it also names local functions; the dynamic one,
    // which stripping leaves in place, is used only when the first gave nothing.
    for (uint32_t wanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
      for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& table = sections[i];
        if (table.sh_type != wanted || table.sh_link >= header->e_shnum || table.sh_entsize != sizeof(Elf64_Sym))
          continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        const Elf64_Sym* symbols = At<Elf64_Sym>(table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
        const char* names = At<char>(strings.sh_offset, strings.sh_size);
        // With a zero as the table's last byte, a name starting anywhere inside it ends inside it
        // too.
        if (!symbols || !names || strings.sh_size == 0 || names[strings.sh_size - 1] != '\0') continue;
        for (uint64_t s = 0; s < table.sh_size / sizeof(Elf64_Sym); ++s) {
          const unsigned type = ELF64_ST_TYPE(symbols[s].st_info);
          // Imported functions usually carry value 0: they are defined in another module and have
          // no code here.
          if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbols[s].st_value == 0 ||
              symbols[s].st_name >= strings.sh_size)
            continue;
          m_symbols.push_back({symbols[s].st_value, symbols[s].st_size, names + symbols[s].st_name});
        }
      }
      if (!m_symbols.empty()) break;
    }
    std::sort(m_symbols.begin(), m_symbols.end(), [](const Symbol& a, const Symbol& b) { return a.value < b.value; });
  }

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  std::vector<Elf64_Phdr> m_segments;
  std::vector<Symbol> m_symbols;
};

struct ModuleRange {
  MiniDumpModule record;
  std::string path;
};

class Symbolizer {
 public:
  // Keeps a reference, so the vector must outlive the Symbolizer and not change meanwhile.
  explicit Symbolizer(const std::vector<ModuleRange>& modules) : m_modules(modules) {}

  const ModuleRange* ModuleOf(uint64_t address) const {
    for (const ModuleRange& module : m_modules)
      if (address >= module.record.start && address < module.record.end) return &module;
    return nullptr;
  }
  bool IsReturnAddress(uint64_t address) {
    const ModuleRange* module = ModuleOf(address);
    // Words outside all modules stop at the null test, so plain data on the stack opens no file.
    return module && File(module->path).FollowsCall(address - module->record.start + module->record.fileOffset);
  }
  // A return address is named by the call before it: a call that never returns may be
  // the last instruction of its function.
  MiniDumpFrame Frame(uint64_t address, bool returnAddress) {
    MiniDumpFrame frame;
    frame.address = address;
    const ModuleRange* module = ModuleOf(address);
    if (!module) return frame;
    frame.module = module->path;
    const uint64_t fileOffset = address - module->record.start + module->record.fileOffset;
    frame.offset = fileOffset;
    uint64_t virtualAddress = 0;
    const ElfFile& file = File(module->path);
    // Take a function at 0x1100 of size 0x20 that ends in a call. Its return address 0x1120 is
    // already outside, so 0x111f is looked up, giving offset 0x1f; adding back 1 shows 0x20. If no
    // function is found, the offset stays the file offset.
    const uint64_t back = returnAddress ? 1 : 0;
    if (file.VirtualAddress(fileOffset - back, &virtualAddress) &&
        file.Function(virtualAddress, &frame.function, &frame.offset))
      frame.offset += back;
    return frame;
  }

 private:
  const ElfFile& File(const std::string& path) {
    auto found = m_files.find(path);
    // A file that could not be read is kept as well, so it is tried only once.
    if (found == m_files.end()) found = m_files.emplace(path, std::make_unique<ElfFile>(path)).first;
    return *found->second;
  }

  const std::vector<ModuleRange>& m_modules;
  std::map<std::string, std::unique_ptr<ElfFile>> m_files;
};

struct RawThread {
  MiniDumpThread record;
  std::string stack;
};

}  // namespace

// Fills *out only after the whole file was parsed; on false it is untouched and the reason says
// what failed.
bool ReadMiniDump(const std::string& path, MiniDumpView* out, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  std::string ignored;
  std::string& reason = why ? *why : ignored;
  MiniDumpHeader header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.magic, kMiniDumpMagic, sizeof header.magic) != 0) {
    reason = "not a dump";
    return false;
  }
  // The writer lists at most kMiniDumpMaxThreads ids and always adds the calling thread, which a
  // full list may lack: 256 + 1.
  if (header.threads > kMiniDumpMaxThreads + 1) {
    reason = "too many threads";
    return false;
  }
  std::vector<RawThread> threads(header.threads);
  for (RawThread& thread : threads) {
    if (!file.read(reinterpret_cast<char*>(&thread.record), sizeof thread.record) ||
        thread.record.stackBytes > kMiniDumpMaxBytes) {
      reason = "a thread record is cut short";
      return false;
    }
    // The size was bounded above, before this allocation, so a damaged record cannot ask for an
    // enormous one.
    thread.stack.resize(size_t(thread.record.stackBytes));
    if (!file.read(thread.stack.data(), std::streamsize(thread.stack.size()))) {
      reason = "a stack is cut short";
      return false;
    }
  }
  if (header.modules > 65536) {
    reason = "too many modules";
    return false;
  }
  std::vector<ModuleRange> modules(header.modules);
  for (ModuleRange& module : modules) {
    if (!file.read(reinterpret_cast<char*>(&module.record), sizeof module.record) || module.record.pathBytes > 4096) {
      reason = "a module record is cut short";
      return false;
    }
    module.path.resize(module.record.pathBytes);
    if (!file.read(module.path.data(), std::streamsize(module.path.size()))) {
      reason = "a module path is cut short";
      return false;
    }
  }

  *out = MiniDumpView{};
  out->signal = header.signal;
  out->faultAddress = header.faultAddress;
  out->crashThread = header.crashThread;
  for (const ModuleRange& module : modules) out->modules.push_back(module.path);
  Symbolizer symbols(modules);
  for (const RawThread& raw : threads) {
    MiniDumpThreadView thread;
    thread.id = raw.record.id;
    thread.crashed = (raw.record.flags & kMiniDumpCrashed) != 0;
    thread.stackBytes = raw.record.stackBytes;
    // The writer leaves rip at 0 when it could not learn a thread's pointers; such a thread gets
    // no first frame.
    if (raw.record.registers[kMiniDumpRip] != 0) thread.frames.push_back(symbols.Frame(raw.record.registers[kMiniDumpRip], false));
    // Return addresses from the stack pointer up, as the stack holds them.
    const uint64_t sp = raw.record.registers[kMiniDumpRsp];
    for (uint64_t at = 0; at + 8 <= raw.stack.size() && thread.frames.size() < kMaxFrames; at += 8) {
      // The crashed thread's stack may start 128 bytes below its stack pointer. Those first 16
      // words are not part of the live stack and are skipped.
      if (raw.record.stackStart + at < sp) continue;
      uint64_t word = 0;
      std::memcpy(&word, raw.stack.data() + at, 8);
      if (symbols.IsReturnAddress(word)) thread.frames.push_back(symbols.Frame(word, true));
    }
    out->threads.push_back(std::move(thread));
  }
  return true;
}

std::string FormatMiniDump(const MiniDumpView& view) {
  std::string text;
  // Only numbers are formatted through this buffer; names and paths are appended to the string
  // directly, so long ones are not cut.
  char line[256];
  std::snprintf(line, sizeof line, "signal %u fault 0x%llx\n", view.signal, (unsigned long long)view.faultAddress);
  text += line;
  for (const MiniDumpThreadView& thread : view.threads) {
    text += "thread " + std::to_string(thread.id) + (thread.crashed ? " crashed" : "") + "\n";
    for (size_t i = 0; i < thread.frames.size(); ++i) {
      const MiniDumpFrame& frame = thread.frames[i];
      std::snprintf(line, sizeof line, "  #%zu 0x%llx ", i, (unsigned long long)frame.address);
      text += line;
      text += frame.function.empty() ? std::string("??") : frame.function;
      std::snprintf(line, sizeof line, "+0x%llx", (unsigned long long)frame.offset);
      text += line;
      text += " (" + (frame.module.empty() ? std::string("?") : frame.module) + ")\n";
    }
  }
  return text;
}

}  // namespace winport
