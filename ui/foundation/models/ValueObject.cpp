/*
 * Prints value objects by walking their property tables, and answers questions about properties
 * and their kinds. Describe and DescribeObject call each other, so an object held in a property is
 * printed nested inside its owner.
 */
#include "ui/foundation/models/ValueObject.h"

namespace {

std::string DescribeObject(const ValueObject& object, const std::string& indent);

// Nested value objects go to DescribeObject rather than to their own description(), which would
// restart the indentation at zero.
std::string Describe(const Id& value, const std::string& indent) {
  if (!value) return "nil";
  if (auto text = ns_cast<NSString>(value)) return "\"" + text->utf8() + "\"";
  if (auto object = ns_cast<ValueObject>(value)) return DescribeObject(*object, indent);
  return value->description();
}

std::string DescribeObject(const ValueObject& object, const std::string& indent) {
  std::string out = std::string(object.className()) + " {\n";
  for (const ObjProperty& property : object.propertyTable()) {
    const Id value = property.get(object);
    auto text = ns_cast<NSString>(value);
    // Only non-empty text is masked, so an unset credential still shows as nil or "" and can be
    // told apart from one that is set.
    const bool hidden = property.secret && text && text->length() > 0;
    out += indent + "  " + property.name + " = " + (hidden ? "<hidden>" : Describe(value, indent + "  ")) + ";\n";
  }
  return out + indent + "}";
}

}  // namespace

std::string ValueObject::description() const { return DescribeObject(*this, ""); }

// A linear search by exact, case-sensitive name. The result points into the caller's table and is
// valid only as long as that table; an unknown name gives null.
const ObjProperty* FindProperty(ObjPropertyTable table, std::string_view name) {
  for (const ObjProperty& property : table)
    if (name == property.name) return &property;
  return nullptr;
}

bool IsIntegerPropertyKind(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::kFlag: case PropertyKind::kU8: case PropertyKind::kU16: case PropertyKind::kU32:
    case PropertyKind::kU64: case PropertyKind::kI32: case PropertyKind::kI64:
      return true;
    default:
      return false;
  }
}

// The switch has no default, which lets compilers warn when a new kind lacks a name; "?" is left
// for values outside the enumeration.
std::string PropertyKindName(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::kFlag: return "BOOL";
    case PropertyKind::kU8: return "u8";
    case PropertyKind::kU16: return "u16";
    case PropertyKind::kU32: return "u32";
    case PropertyKind::kU64: return "u64";
    case PropertyKind::kI32: return "i32";
    case PropertyKind::kI64: return "i64";
    case PropertyKind::kString: return "mutable string";
    case PropertyKind::kArray: return "mutable array";
    case PropertyKind::kDictionary: return "mutable dictionary";
    case PropertyKind::kObject: return "object";
    case PropertyKind::kBlock: return "block";
    case PropertyKind::kView: return "view (weak)";
    case PropertyKind::kRect: return "rectangle";
  }
  return "?";
}
