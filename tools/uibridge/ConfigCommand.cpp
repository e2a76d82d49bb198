#include "tools/uibridge/ConfigCommand.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"

namespace {

struct ConfigGroup {
  const char* name;
  std::function<std::shared_ptr<ValueObject>()> make;
  std::function<bool(ConfConfigAdaptor&, ValueObject*)> read;
  std::function<bool(ConfConfigAdaptor&, ValueObject*)> write;
};

template <class Obj>
ConfigGroup Group(const char* name, bool (ConfConfigAdaptor::*read)(Obj*),
                  bool (ConfConfigAdaptor::*write)(const Obj*)) {
  return {name, [] { return std::make_shared<Obj>(); },
          [read](ConfConfigAdaptor& a, ValueObject* o) { return (a.*read)(static_cast<Obj*>(o)); },
          [write](ConfConfigAdaptor& a, ValueObject* o) { return (a.*write)(static_cast<Obj*>(o)); }};
}

std::vector<ConfigGroup> ConfigGroups() {
  return {
      Group("client", &ConfConfigAdaptor::ReadClientConfig, &ConfConfigAdaptor::WriteClientConfig),
      Group("login", &ConfConfigAdaptor::ReadLoginParam, &ConfConfigAdaptor::WriteLoginParam),
      Group("network", &ConfConfigAdaptor::ReadNetParam, &ConfConfigAdaptor::WriteNetParam),
      Group("caption", &ConfConfigAdaptor::ReadCaptionParam, &ConfConfigAdaptor::WriteCaptionParam),
      Group("system", &ConfConfigAdaptor::ReadSysParam, &ConfConfigAdaptor::WriteSysParam),
      Group("av", &ConfConfigAdaptor::ReadAVParam, &ConfConfigAdaptor::WriteAVParam),
      Group("audio", &ConfConfigAdaptor::ReadAudioParam, &ConfConfigAdaptor::WriteAudioParam),
      Group("file", &ConfConfigAdaptor::ReadFileParam, &ConfConfigAdaptor::WriteFileParam),
      Group("record", &ConfConfigAdaptor::ReadRecordParam, &ConfConfigAdaptor::WriteRecordParam),
      Group("localrecord", &ConfConfigAdaptor::ReadLocalRecordParam, &ConfConfigAdaptor::WriteLocalRecordParam),
      Group("mediashare", &ConfConfigAdaptor::ReadMediaShareParam, &ConfConfigAdaptor::WriteMediaShareParam),
      Group("msgnotify", &ConfConfigAdaptor::ReadMsgNotifyParam, &ConfConfigAdaptor::WriteMsgNotifyParam),
      Group("osd", &ConfConfigAdaptor::ReadOSDParam, &ConfConfigAdaptor::WriteOSDParam),
      Group("docshare", &ConfConfigAdaptor::ReadDocShareParam, &ConfConfigAdaptor::WriteDocShareParam),
      Group("hotkey", &ConfConfigAdaptor::ReadHotKeyDefParam, &ConfConfigAdaptor::WriteHotKeyDefParam),
  };
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

bool FitsProperty(PropertyKind kind, long long number) {
  switch (kind) {
    case PropertyKind::kFlag: return number >= INT8_MIN && number <= INT8_MAX;
    case PropertyKind::kU8: return number >= 0 && number <= UINT8_MAX;
    case PropertyKind::kU16: return number >= 0 && number <= UINT16_MAX;
    case PropertyKind::kU32: return number >= 0 && number <= UINT32_MAX;
    case PropertyKind::kU64: return number >= 0;
    case PropertyKind::kI32: return number >= INT32_MIN && number <= INT32_MAX;
    default: return true;
  }
}

// Sets "name=value" on the object, following "a.b" into sub-objects.
bool AssignProperty(ValueObject& object, const std::string& assignment, std::string* error) {
  const size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    *error = "not name=value: " + assignment;
    return false;
  }
  const std::string name = assignment.substr(0, equals);
  const std::string value = assignment.substr(equals + 1);
  ValueObject* target = &object;
  const std::vector<std::string> path = SplitText(name, '.');
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const ObjProperty* sub = FindProperty(target->propertyTable(), path[i]);
    auto child = sub && sub->kind == PropertyKind::kObject ? ns_cast<ValueObject>(sub->get(*target)) : nullptr;
    if (!child) {
      *error = "no sub-object " + path[i];
      return false;
    }
    target = child.get();
  }
  const ObjProperty* property = FindProperty(target->propertyTable(), path.back());
  if (!property) {
    *error = "no property " + name;
    return false;
  }
  switch (property->kind) {
    case PropertyKind::kString:
      if (property->secret && value == "-") {
        // A secret comes from standard input, one line each, so that it never shows in
        // the process list or the shell history.
        std::string line;
        if (!std::getline(std::cin, line)) {
          *error = "no line on standard input for " + name;
          return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        property->set(*target, NSMutableString::make(line));
        return true;
      }
      if (property->secret && !value.empty()) {
        *error = name + " is a secret: give it as " + name + "=- and write it to standard input";
        return false;
      }
      property->set(*target, NSMutableString::make(value));
      return true;
    case PropertyKind::kArray: {
      auto list = NSMutableArray::make();
      if (!value.empty())
        for (const std::string& item : SplitText(value, ',')) list->addObject(NSMutableString::make(item));
      property->set(*target, list);
      return true;
    }
    case PropertyKind::kFlag: case PropertyKind::kU8: case PropertyKind::kU16: case PropertyKind::kU32:
    case PropertyKind::kU64: case PropertyKind::kI32: case PropertyKind::kI64: {
      char* end = nullptr;
      errno = 0;
      const long long number = std::strtoll(value.c_str(), &end, 0);
      if (value.empty() || *end != '\0' || errno == ERANGE) {
        *error = "not a number: " + assignment;
        return false;
      }
      // A number the property cannot hold is refused rather than cut to its low bits.
      if (!FitsProperty(property->kind, number)) {
        *error = "out of range: " + assignment;
        return false;
      }
      property->set(*target, NSNumber::numberWithInteger(number));
      return true;
    }
    default:
      *error = "cannot set " + name + " (" + PropertyKindName(property->kind) + ")";
      return false;
  }
}

int ConfigUsage() {
  std::fprintf(stderr,
               "usage: uibridge config --config FILE --data DIR get GROUP\n"
               "       uibridge config --config FILE --data DIR set GROUP name=value ...\n"
               "a secret (a password, the token) is given as name=- and read, one line each, from\n"
               "standard input\ngroups:");
  for (const ConfigGroup& group : ConfigGroups()) std::fprintf(stderr, " %s", group.name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int ConfigCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
      options[argv[i] + 2] = argv[i + 1];
      ++i;
    } else {
      words.push_back(argv[i]);
    }
  }
  if (options["config"].empty() || options["data"].empty() || words.size() < 2) return ConfigUsage();
  const std::string verb = words[0];
  if ((verb != "get" || words.size() != 2) && (verb != "set" || words.size() < 3)) return ConfigUsage();
  const ConfigGroup* group = nullptr;
  const std::vector<ConfigGroup> groups = ConfigGroups();
  for (const ConfigGroup& candidate : groups)
    if (words[1] == candidate.name) group = &candidate;
  if (!group) return ConfigUsage();

  CConfConfig config;
  config.SetConfigPath(options["config"].c_str(), options["data"].c_str());
  if (!config.LoadConfigXml()) {
    std::fprintf(stderr, "cannot load %s\n", options["config"].c_str());
    return 1;
  }
  config.LoadUserConfig();
  ConfConfigAdaptor adaptor(&config);
  std::shared_ptr<ValueObject> object = group->make();
  group->read(adaptor, object.get());
  if (verb == "set") {
    for (size_t i = 2; i < words.size(); ++i) {
      std::string error;
      if (!AssignProperty(*object, words[i], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
    }
    if (!group->write(adaptor, object.get()) || !adaptor.saveConfig()) {
      std::fprintf(stderr, "cannot write %s\n", group->name);
      return 1;
    }
    group->read(adaptor, object.get());
  }
  std::printf("%s\n", object->description().c_str());
  return 0;
}
