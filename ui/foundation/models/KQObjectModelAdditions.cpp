#include "ui/foundation/models/KQObjectModelAdditions.h"

#include <string>

#include "ui/foundation/support/UiLog.h"

namespace {

std::string IvarName(const ObjProperty& property) {
  const std::string name = property.name;
  return !name.empty() && name.back() == '_' ? name : "_" + name;
}

// The key a dictionary holds the field under: without a leading "_", else without a
// trailing one.
std::string DictionaryFieldKey(const std::string& ivar) {
  if (!ivar.empty() && ivar.front() == '_') return ivar.substr(1);
  if (!ivar.empty() && ivar.back() == '_') return ivar.substr(0, ivar.size() - 1);
  return ivar;
}

bool IsObjectFamily(const ObjProperty& property) {
  return property.typeName && std::string(property.typeName).find("NS") != std::string::npos;
}

bool IsDeclaredProperty(const ObjProperty& property) {
  const std::string name = property.name;
  return name.empty() || name.back() != '_';
}

Id EmptyValue(const ObjProperty& property) {
  if (!property.typeName) return nullptr;
  const std::string type = property.typeName;
  if (type == "NSString") return NSString::from("");
  if (type == "NSArray") return NSArray::with({});
  if (type == "NSMutableArray") return NSMutableArray::make();
  if (type == "NSDictionary") return std::make_shared<NSDictionary>();
  if (type == "NSMutableDictionary") return NSMutableDictionary::make();
  return nullptr;
}

bool IsNull(const Id& value) { return ns_cast<NSNull>(value) != nullptr; }

// Dictionaries come from web replies: a class that holds its own kind would otherwise
// recurse as deep as the reply nests.
constexpr int kMostModelNesting = 64;

std::string TypeEncoding(const ObjProperty& property) {
  switch (property.kind) {
    case PropertyKind::kFlag: return "c";
    case PropertyKind::kU8: return "C";
    case PropertyKind::kU16: return "S";
    case PropertyKind::kU32: return "I";
    case PropertyKind::kU64: return "Q";
    case PropertyKind::kI32: return "i";
    case PropertyKind::kI64: return "q";
    case PropertyKind::kRect: return "{CGRect={CGPoint=dd}{CGSize=dd}}";
    case PropertyKind::kBlock: return "@?";
    case PropertyKind::kView: return "@\"NSView\"";
    default: break;
  }
  return property.typeName ? std::string("@\"") + property.typeName + "\"" : "@";
}

}  // namespace

void initNilPropertyData(ValueObject& object) {
  for (const ObjProperty& property : object.propertyTable()) {
    const Id current = property.get(object);
    Id store = current;
    if (IsObjectFamily(property)) {
      if (current) continue;
      store = EmptyValue(property);
    }
    if (!store) continue;
    if (IsNull(store)) {
      if (IsObjectFamily(property)) property.set(object, nullptr);
      continue;
    }
    property.set(object, store);
  }
}

std::shared_ptr<NSMutableDictionary> modelToDictionary(const ValueObject& object) {
  auto dictionary = NSMutableDictionary::make();
  for (const ObjProperty& property : object.propertyTable()) {
    if (!IsDeclaredProperty(property)) continue;
    if (Id value = property.get(object)) dictionary->setObject(value, NSString::from(property.name));
  }
  return dictionary;
}

void printIvarList(const ValueObject& object) {
  for (const ObjProperty& property : object.propertyTable())
    UiLogLine("成员名:%s, 类型：%s ", IvarName(property).c_str(), TypeEncoding(property).c_str());
}

void propertyWithDict(const Id& dictionaryOrArray) {
  auto dictionary = ns_cast<NSDictionary>(dictionaryOrArray);
  if (auto array = ns_cast<NSArray>(dictionaryOrArray); array && array->count() > 0)
    dictionary = ns_cast<NSDictionary>(array->objectAtIndex(0));
  if (!dictionary) {
    UiLogLine("参数非字典，不能自动生成属性");
    return;
  }
  std::string buffer;
  for (const auto& [key, value] : dictionary->entries()) {
    const char* type = nullptr;
    if (ns_cast<NSString>(value) || IsNull(value)) type = "NSString";
    else if (ns_cast<NSArray>(value)) type = "NSArray";
    else if (ns_cast<NSDictionary>(value)) type = "NSDictionary";
    else if (auto number = ns_cast<NSNumber>(value))
      type = number->kind() == NSNumber::Kind::kDouble ? "double" : number->kind() == NSNumber::Kind::kInteger ? "long" : "int";
    if (!type) continue;
    const std::string name = key ? key->description() : "";
    const bool object = std::string(type).find("NS") != std::string::npos;
    buffer += "\n" + (object ? "@property (nonatomic, strong) " + std::string(type) + " *" + name + ";"
                             : "@property (nonatomic, assign) " + std::string(type) + " " + name + ";") + "\n";
  }
  UiLogLine("数据模型快速创建(复制粘贴到相应的模型中)：\n%s", buffer.c_str());
}

namespace modeladd {

std::shared_ptr<ValueObject> InitPropertyData(ModelMaker make) {
  if (!make) return nullptr;
  auto object = make();
  for (const ObjProperty& property : object->propertyTable())
    if (IsObjectFamily(property))
      if (Id empty = EmptyValue(property)) property.set(*object, empty);
  return object;
}

namespace {
std::shared_ptr<ValueObject> ModelWithDictAt(ModelMaker make, const Id& argument, int depth);
}

std::shared_ptr<ValueObject> ModelWithDict(ModelMaker make, const Id& argument) {
  return ModelWithDictAt(make, argument, 0);
}

namespace {
std::shared_ptr<ValueObject> ModelWithDictAt(ModelMaker make, const Id& argument, int depth) {
  auto dictionary = ns_cast<NSDictionary>(argument);
  if (!dictionary || !make) return nullptr;
  auto object = make();
  const auto renames = object->keyConvertMapDic();
  for (const ObjProperty& property : object->propertyTable()) {
    const std::string fieldKey = DictionaryFieldKey(IvarName(property));
    std::string key = fieldKey;
    if (renames)
      if (auto renamed = ns_cast<NSString>(renames->objectForKey(fieldKey))) key = renamed->utf8();
    Id value = dictionary->objectForKey(key);
    if (!value) continue;
    if (IsNull(value)) {
      if (IsObjectFamily(property)) property.set(*object, nullptr);
      continue;
    }
    if (ns_cast<NSDictionary>(value) && !IsObjectFamily(property) && property.makeInstance) {
      if (depth + 1 >= kMostModelNesting) {
        UiLogLine("%s: nested deeper than %d levels, %s left empty", object->className(), kMostModelNesting,
                  property.name);
        continue;
      }
      value = ModelWithDictAt(property.makeInstance, value, depth + 1);
    }
    property.set(*object, value);
  }
  return object;
}
}  // namespace

std::shared_ptr<NSMutableArray> DicArrToModelArr(ModelMaker make, const Id& argument) {
  auto array = ns_cast<NSArray>(argument);
  if (!array) return nullptr;
  auto models = NSMutableArray::make();
  for (const Id& element : array->items())
    if (auto model = ModelWithDict(make, element)) models->addObject(model);
  return models;
}

std::shared_ptr<ValueObject> InitWithObj(ModelMaker make, const Id& source) {
  if (!make) return nullptr;
  auto object = make();
  auto from = ns_cast<ValueObject>(source);
  if (!from) return object;
  const ObjPropertyTable fields = object->propertyTable();
  for (const ObjProperty& property : from->propertyTable()) {
    const ObjProperty* target = FindProperty(fields, property.name);
    if (!target) target = FindProperty(fields, IvarName(property));
    if (target) target->set(*object, property.get(*from));
  }
  return object;
}

}  // namespace modeladd
