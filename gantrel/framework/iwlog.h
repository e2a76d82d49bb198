#pragma once
// Text loggers (IWLog) and their factory (IWLogAllocator): named loggers writing dated
// text files under "<work folder>/log/<day>/".
#include <cstdarg>
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// 19B9932D-1068-4ADD-A642-0B95EBF338A9
inline constexpr IID IID_IWLogAllocator = {
    0x19B9932D, 0x1068, 0x4ADD, {0xA6, 0x42, 0x0B, 0x95, 0xEB, 0xF3, 0x38, 0xA9}};

// Output mask bits of a text logger.
enum WLogOutput : uint32_t {
  WLOG_OUTPUT_DEBUG = 1,  // accepted; has no effect here
  WLOG_OUTPUT_FILE = 2,
  WLOG_OUTPUT_STDOUT = 4,
};

// A message passes the level test when its level is at most the logger's level. Print
// operations answer E_POINTER for a null format and E_FAIL when filtered out. A message
// ending in "\n" is written ending in "\r\n"; longer than 4,093 characters it is cut.
// Wide texts and names are written in ASCII, with "?" for each character without one.
class IWLog : public IUnknown {
 public:
  virtual HRESULT SetLevel(int level) = 0;
  // Opens or closes the file, sets the standard-output flag; GetOutput keeps the mask
  // given at creation.
  virtual HRESULT SetOutput(uint32_t mask) = 0;
  virtual int GetLevel() = 0;
  virtual uint32_t GetOutput() = 0;
  virtual const wchar_t* GetName() = 0;
  virtual HRESULT LevelPrintfW(int level, const wchar_t* format, ...) = 0;
  virtual HRESULT LevelPrintf(int level, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual HRESULT LevelVPrintfW(int level, const wchar_t* format, va_list args) = 0;
  virtual HRESULT LevelVPrintf(int level, const char* format, va_list args) __attribute__((format(printf, 3, 0))) = 0;
  virtual HRESULT PrintfW(const wchar_t* format, ...) = 0;
  virtual HRESULT Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  virtual HRESULT VPrintfW(const wchar_t* format, va_list args) = 0;
  virtual HRESULT VPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0))) = 0;

 protected:
  ~IWLog() = default;
};

class IWLogAllocator : public IUnknown {
 public:
  // CreateLogEx with the flag set outside server mode.
  virtual HRESULT CreateLog(const wchar_t* name, int level, uint32_t mask, IWLog** out) = 0;
  // The logger of that name, made on first request; an existing one keeps its level and
  // outputs. Loggers live as long as the allocator.
  virtual HRESULT CreateLogEx(const wchar_t* name, int level, uint32_t mask, bool flag, IWLog** out) = 0;
  // Days a day folder is kept; values outside 1..90 are ignored. Always S_OK.
  virtual HRESULT SetLogSaveDays(int days) = 0;

 protected:
  ~IWLogAllocator() = default;
};
