#pragma once
// The log centre's interface: named stream loggers whose levels LogConfig.xml may set.
#include <cstdint>

#include "base/log/LogDefine.h"
#include "gantrel/framework/frameunknown.h"

// E67F5F27-CB02-D0B6-62E2-500AB0C5B0D6
inline constexpr IID IID_ILogCenter = {0xE67F5F27, 0xCB02, 0xD0B6, {0x62, 0xE2, 0x50, 0x0A, 0xB0, 0xC5, 0xB0, 0xD6}};

// Told the new level when the configuration changes a registered logger's level.
typedef void (*LoggerLevelCallback)(uint64_t handle, int level);

class ILogCenter : public IUnknown {
 public:
  // Null before the centre starts and after it stops.
  virtual Corvalink::ILogMgr* GetLogMgr() = 0;
  // Creates (or finds) the logger of that name writing to the writers of writerMask, at
  // the configured level when LogConfig.xml names it, else at `level`. 0 on failure.
  virtual uint64_t RegisterLogger(const char* name, uint32_t writerMask, int level, LoggerLevelCallback callback) = 0;
  // Destroys the logger; always 0.
  virtual int UnregisterLogger(uint64_t handle) = 0;
  virtual HRESULT AddLogWriterByName(const char* name, Corvalink::ILogWriter* writer) = 0;
  virtual HRESULT RemoveLogWriterByName(const char* name, Corvalink::ILogWriter* writer) = 0;

 protected:
  ~ILogCenter() = default;
};

// Told when a watched file changed.
class IFileUpdateNotify {
 public:
  virtual void OnFileUpdate() = 0;

 protected:
  ~IFileUpdateNotify() = default;
};
