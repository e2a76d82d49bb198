#include "rfb/Configuration.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rdr/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/util.h"

namespace rfb {

namespace {

LogWriter configLog("Config");

char* IntText(int v) {
  char* out = new char[16];
  std::snprintf(out, 16, "%d", v);
  return out;
}

}  // namespace

Config::Config(const char* name_) : name(name_) {}

Config* Config::global() {
  static Config globalConfig("Global");
  return &globalConfig;
}

VoidParameter* Config::getHead() const {
  std::lock_guard<std::mutex> guard(lock);
  return head;
}

void Config::add(VoidParameter* param) {
  std::lock_guard<std::mutex> guard(lock);
  param->next = head;
  head = param;
}

void Config::remove(VoidParameter* param) {
  std::lock_guard<std::mutex> guard(lock);
  for (VoidParameter** at = &head; *at; at = &(*at)->next) {
    if (*at == param) {
      *at = param->next;
      return;
    }
  }
}

VoidParameter::VoidParameter(const char* name_, const char* desc, Config* conf)
    : name(name_), description(desc), config(conf ? conf : Config::global()) {
  config->add(this);
}

VoidParameter::~VoidParameter() { config->remove(this); }

BoolParameter::BoolParameter(const char* name_, const char* desc, bool v, Config* conf)
    : VoidParameter(name_, desc, conf), value(v), def_value(v) {}

bool BoolParameter::setParam(const char* v) {
  if (isImmutable()) return true;
  if (!v) return false;
  static const char* const kTrue[] = {"1", "on", "true", "yes", ""};
  static const char* const kFalse[] = {"0", "off", "false", "no"};
  for (const char* word : kTrue) {
    if (strcasecmp(v, word) == 0) {
      setParam(true);
      return true;
    }
  }
  for (const char* word : kFalse) {
    if (strcasecmp(v, word) == 0) {
      setParam(false);
      return true;
    }
  }
  configLog.error("Bool parameter %s: invalid value '%s'", getName(), v);
  return false;
}

bool BoolParameter::setParam() {
  setParam(true);
  return true;
}

void BoolParameter::setParam(bool b) {
  if (isImmutable()) return;
  value.store(b);
}

bool BoolParameter::exchange(bool b) {
  if (isImmutable()) return value.load();
  return value.exchange(b);
}

char* BoolParameter::defaultText() const { return strDup(def_value ? "1" : "0"); }
char* BoolParameter::valueText() const { return strDup(value.load() ? "1" : "0"); }

IntParameter::IntParameter(const char* name_, const char* desc, int v, int minValue_, int maxValue_, Config* conf)
    : VoidParameter(name_, desc, conf), value(v), def_value(v), minValue(minValue_), maxValue(maxValue_) {}

bool IntParameter::setParam(const char* v) {
  if (isImmutable()) return true;
  if (!v) return false;
  // Only a whole decimal number, saturated instead of overflowing: reading "" or a
  // mistyped word as 0 would turn a time-out into none at all.
  char* rest = nullptr;
  errno = 0;
  long long n = std::strtoll(v, &rest, 10);
  if (rest == v) return false;
  while (std::isspace(static_cast<unsigned char>(*rest))) ++rest;
  if (*rest != '\0') return false;
  if (n < INT_MIN) n = INT_MIN;
  if (n > INT_MAX) n = INT_MAX;
  return setParam(int(n));
}

bool IntParameter::setParam(int v) {
  if (isImmutable()) return true;
  if (v < minValue || v > maxValue) return false;
  value.store(v);
  return true;
}

char* IntParameter::defaultText() const { return IntText(def_value); }
char* IntParameter::valueText() const { return IntText(value.load()); }

StringParameter::StringParameter(const char* name_, const char* desc, const char* v, Config* conf)
    : VoidParameter(name_, desc, conf), value(v ? v : ""), def_value(v) {
  if (!v) {
    std::fprintf(stderr, "Default value <null> for %s not allowed\n", name_);
    throw rdr::Exception("Default value <null> not allowed");
  }
}

bool StringParameter::setParam(const char* v) {
  if (isImmutable()) return true;
  if (!v) throw rdr::Exception("setParam(<null>) not allowed");
  std::lock_guard<std::mutex> guard(lock);
  value = v;
  return true;
}

char* StringParameter::defaultText() const { return strDup(def_value); }

char* StringParameter::valueText() const {
  std::lock_guard<std::mutex> guard(lock);
  return strDup(value.c_str());
}

std::string StringParameter::getValue() const {
  std::lock_guard<std::mutex> guard(lock);
  return value;
}

BinaryParameter::BinaryParameter(const char* name_, const char* desc, const void* v, size_t len, Config* conf)
    : VoidParameter(name_, desc, conf), def_value(v), def_len(v ? len : 0) {
  if (def_len) value.assign(static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + def_len);
}

bool BinaryParameter::setParam(const char* v) {
  if (isImmutable()) return true;
  uint8_t* bytes = nullptr;
  size_t len = 0;
  if (!hexToBytes(v, &bytes, &len)) return false;
  setParam(bytes, len);
  delete[] bytes;
  return true;
}

void BinaryParameter::setParam(const void* v, size_t len) {
  if (isImmutable()) return;
  std::lock_guard<std::mutex> guard(lock);
  if (!v || len == 0) {
    value.clear();
    return;
  }
  value.assign(static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + len);
}

char* BinaryParameter::defaultText() const { return bytesToHex(static_cast<const uint8_t*>(def_value), def_len); }

char* BinaryParameter::valueText() const {
  std::lock_guard<std::mutex> guard(lock);
  return bytesToHex(value.data(), value.size());
}

void BinaryParameter::getData(void** data, size_t* len) const {
  std::lock_guard<std::mutex> guard(lock);
  *len = value.size();
  *data = nullptr;
  if (value.empty()) return;
  uint8_t* copy = new uint8_t[value.size()];
  std::memcpy(copy, value.data(), value.size());
  *data = copy;
}

}  // namespace rfb
