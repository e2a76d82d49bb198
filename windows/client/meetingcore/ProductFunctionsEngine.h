#pragma once
// Which features the joined room's product plan enables (6639), how their buttons are
// rendered, and further attributes per feature. Functions are named; the 39 names of
// the process-wide table give them their numbers. A function is enabled only when it
// and every ancestor the data holds are enabled; a name the data lacks takes the
// default.
//
// Threads: no lock; the data container and the meeting room use it on the meeting
// pump's thread, where the pointers it answers are read.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

class IMeetingDataContainer;

using ProductFunctionMap = std::unordered_map<std::wstring, ProductFunctions>;
using FunctionAttributeMap = std::unordered_map<std::wstring, std::wstring>;

class IProductFunctionsEngine {
 public:
  virtual ~IProductFunctionsEngine() = default;
  virtual bool IsLoaded() = 0;
  virtual bool HasFunction(const std::wstring& name) = 0;
  // False also for a parent chain that returns to a function it passed or is deeper than
  // kMaxFunctionDepth.
  virtual bool IsFunctionEnabled(const std::wstring& name) = 0;
  // Empty when the data lacks the name.
  virtual void GetParentFunction(std::wstring* parent, const std::wstring& name) = 0;
  // For a name the data lacks: one process-wide empty map.
  virtual const FunctionAttributeMap* GetFunctionAttributes(const std::wstring& name) = 0;
  // False when unbound or past the table.
  virtual bool IsFunctionEnabledByIndex(uint32_t index) = 0;
  // From the "Renders" attribute: "set_ash" 4, "hide" 2, "highlight" 8, else the
  // default; 1 when unbound or past the table.
  virtual int GetFunctionRenderMode(uint32_t index) = 0;
};

class ProductFunctionsEngine final : public IProductFunctionsEngine {
 public:
  static constexpr uint32_t kFunctionCount = 39;
  // Deepest parent chain followed.
  static constexpr int kMaxFunctionDepth = 64;

  ProductFunctionsEngine(uint8_t defaultEnabled = 1, int defaultRenderMode = 8, int loaded = 0);
  ~ProductFunctionsEngine() override;
  ProductFunctionsEngine(const ProductFunctionsEngine&) = delete;
  ProductFunctionsEngine& operator=(const ProductFunctionsEngine&) = delete;

  // The name at a function number; empty past the table.
  static const std::wstring& FunctionName(uint32_t index);

  // False for a null container; otherwise binds it.
  bool Init(IMeetingDataContainer* container);
  // Empties the data and marks it not loaded.
  void Release();
  // Replaces loaded data, or merges with data written with value 0; a name already held
  // keeps its value. The value becomes the loaded value. Always true.
  bool WriteProductFunctionsData(const ProductFunctionMap& functions, int value);

  bool IsLoaded() override { return (m_loaded & 0xFF) != 0; }
  bool HasFunction(const std::wstring& name) override { return m_functions.count(name) != 0; }
  bool IsFunctionEnabled(const std::wstring& name) override;
  void GetParentFunction(std::wstring* parent, const std::wstring& name) override;
  const FunctionAttributeMap* GetFunctionAttributes(const std::wstring& name) override;
  bool IsFunctionEnabledByIndex(uint32_t index) override;
  int GetFunctionRenderMode(uint32_t index) override;

 private:
  void ResetMap();

  IMeetingDataContainer* m_container = nullptr;
  ProductFunctionMap m_functions;
  uint8_t m_defaultEnabled;
  int m_defaultRenderMode;
  int m_loaded;
};

}  // namespace meetingcore
