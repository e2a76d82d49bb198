#pragma once
// Named, typed parameters of the RFB core. Each is a process-wide object that joins one
// parameter set when it is built (the global set "Global" unless another is given) and
// is read and changed through the object itself.
//
// Any thread may read while another sets: bool and int values are atomic; string and
// binary values are replaced under a lock and handed out as new copies.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rfb {

class VoidParameter;

class Config {
 public:
  explicit Config(const char* name);
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  static Config* global();
  const char* getName() const { return name; }
  // The newest parameter; the list continues through VoidParameter::getNext.
  VoidParameter* getHead() const;
  void add(VoidParameter* param);
  void remove(VoidParameter* param);

 private:
  const char* name;
  mutable std::mutex lock;
  VoidParameter* head = nullptr;
};

class VoidParameter {
 public:
  VoidParameter(const char* name, const char* desc, Config* conf = nullptr);
  // Leaves its set.
  virtual ~VoidParameter();
  VoidParameter(const VoidParameter&) = delete;
  VoidParameter& operator=(const VoidParameter&) = delete;

  virtual bool setParam(const char* value) = 0;
  virtual bool setParam() { return false; }
  // New texts the caller frees with delete[].
  virtual char* defaultText() const = 0;
  virtual char* valueText() const = 0;
  virtual bool isBoolean() const { return false; }
  // From now on setters change nothing.
  virtual void makeImmutable() { immutable.store(true); }

  const char* getName() const { return name; }
  const char* getDescription() const { return description; }
  VoidParameter* getNext() const { return next; }
  bool isImmutable() const { return immutable.load(); }

 protected:
  friend class Config;
  VoidParameter* next = nullptr;
  std::atomic<bool> immutable{false};
  const char* name;
  const char* description;
  Config* config;
};

// "1", "on", "true", "yes" and the empty text are true; "0", "off", "false", "no" are
// false, in any case. Other words are refused and logged on the "Config" channel.
class BoolParameter : public VoidParameter {
 public:
  BoolParameter(const char* name, const char* desc, bool v, Config* conf = nullptr);
  bool setParam(const char* value) override;
  bool setParam() override;
  char* defaultText() const override;
  char* valueText() const override;
  bool isBoolean() const override { return true; }
  virtual void setParam(bool b);
  // Sets b and answers the value it replaced, in one atomic step; an immutable
  // parameter keeps its value.
  bool exchange(bool b);
  operator bool() const { return value.load(); }

 protected:
  std::atomic<bool> value;
  bool def_value;
};

// Values outside [minValue, maxValue], and texts that are not a decimal number, are
// refused.
class IntParameter : public VoidParameter {
 public:
  IntParameter(const char* name, const char* desc, int v, int minValue = INT32_MIN, int maxValue = INT32_MAX,
               Config* conf = nullptr);
  bool setParam(const char* value) override;
  char* defaultText() const override;
  char* valueText() const override;
  using VoidParameter::setParam;
  virtual bool setParam(int v);
  operator int() const { return value.load(); }

 protected:
  std::atomic<int> value;
  int def_value;
  int minValue, maxValue;
};

class StringParameter : public VoidParameter {
 public:
  // A null default throws rdr::Exception "Default value <null> not allowed".
  StringParameter(const char* name, const char* desc, const char* v, Config* conf = nullptr);
  // A null text throws rdr::Exception "setParam(<null>) not allowed".
  bool setParam(const char* value) override;
  using VoidParameter::setParam;
  char* defaultText() const override;
  char* valueText() const override;
  // A new copy of the value, freed with delete[].
  char* getData() const { return valueText(); }
  std::string getValue() const;

 protected:
  mutable std::mutex lock;
  std::string value;
  const char* def_value;
};

// Bytes given as hexadecimal text ("00ff": 0, 255). A refused text leaves the value as
// it was.
class BinaryParameter : public VoidParameter {
 public:
  BinaryParameter(const char* name, const char* desc, const void* v, size_t len, Config* conf = nullptr);
  bool setParam(const char* value) override;
  using VoidParameter::setParam;
  char* defaultText() const override;
  char* valueText() const override;
  virtual void setParam(const void* v, size_t len);
  // A new copy of the value (freed with delete[]; null when empty) and its length.
  void getData(void** data, size_t* len) const;

 protected:
  mutable std::mutex lock;
  std::vector<uint8_t> value;
  const void* def_value;
  size_t def_len;
};

}  // namespace rfb
