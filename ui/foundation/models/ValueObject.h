#pragma once
// The base of the UI's value objects and their property tables. The stand-in has no
// reflection, so each class declares its properties once, in order, as a table of name,
// kind and accessor; equality walks, dictionary mapping and printing read the table.
// Accessors box as key-value coding does: integers as numbers, texts, lists and
// sub-objects as themselves, a rectangle as a value, a view as its live object (nil when
// gone), a block as nil. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "platform/foundation/NSValue.h"

class NSView;

enum class PropertyKind {
  kFlag, kU8, kU16, kU32, kU64, kI32, kI64, kString, kArray, kDictionary, kObject, kBlock, kView, kRect
};

class ValueObject;

struct ObjProperty {
  const char* name;
  PropertyKind kind;
  Id (*get)(const NSObject& owner);
  // A value of the wrong class leaves the property as it was; nil empties it.
  void (*set)(NSObject& owner, const Id& value);
  // A credential: descriptions show that it is set, never what it holds.
  bool secret = false;
  // The declared class of an object property ("NSString", "NSMutableArray", a model
  // class's name); null for numbers, rectangles, blocks and untyped objects.
  const char* typeName = nullptr;
  // Makes an instance of a model class property's class (with its init); null otherwise.
  std::shared_ptr<ValueObject> (*makeInstance)() = nullptr;
};
using ObjPropertyTable = std::span<const ObjProperty>;

class ValueObject : public NSObject {
 public:
  virtual const char* className() const = 0;
  // The class's own properties, without inherited ones.
  virtual ObjPropertyTable propertyTable() const = 0;
  // Field key -> dictionary key for filling from a dictionary; nil keeps the keys.
  virtual std::shared_ptr<NSDictionary> keyConvertMapDic() const { return nullptr; }
  // What init does after construction (a list model fills its empty collections).
  virtual void finishInit() {}
  // "ClassName { name = value; ... }", sub-objects nested; a credential that is set
  // reads <hidden>.
  std::string description() const override;
};

// The value-object classes of the models, each with a maker of a new instance.
struct ValueObjectClass {
  const char* name;
  std::shared_ptr<ValueObject> (*make)();
};
std::span<const ValueObjectClass> ModelClasses();

const ObjProperty* FindProperty(ObjPropertyTable table, std::string_view name);
std::string PropertyKindName(PropertyKind kind);
// A flag or an integer of any width.
bool IsIntegerPropertyKind(PropertyKind kind);

namespace valueobject {

template <class T>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
  using Class = C;
  using Type = M;
};

template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsWeak : std::false_type {};
template <class T>
struct IsWeak<std::weak_ptr<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsFunction : std::false_type {};
template <class T>
struct IsFunction<std::function<T>> : std::true_type {};

template <class M>
constexpr PropertyKind KindOf() {
  if constexpr (std::is_same_v<M, int8_t>) return PropertyKind::kFlag;
  else if constexpr (std::is_same_v<M, uint8_t>) return PropertyKind::kU8;
  else if constexpr (std::is_same_v<M, uint16_t>) return PropertyKind::kU16;
  else if constexpr (std::is_same_v<M, uint32_t>) return PropertyKind::kU32;
  else if constexpr (std::is_same_v<M, uint64_t>) return PropertyKind::kU64;
  else if constexpr (std::is_same_v<M, int32_t>) return PropertyKind::kI32;
  else if constexpr (std::is_same_v<M, int64_t>) return PropertyKind::kI64;
  else if constexpr (std::is_same_v<M, NSRect>) return PropertyKind::kRect;
  else if constexpr (IsFunction<M>::value) return PropertyKind::kBlock;
  else if constexpr (IsWeak<M>::value) return PropertyKind::kView;
  else if constexpr (std::is_same_v<M, std::shared_ptr<NSMutableString>>) return PropertyKind::kString;
  else if constexpr (std::is_same_v<M, std::shared_ptr<NSMutableArray>>) return PropertyKind::kArray;
  else if constexpr (std::is_same_v<M, std::shared_ptr<NSMutableDictionary>>) return PropertyKind::kDictionary;
  else {
    static_assert(IsShared<M>::value, "a property is a number, a rectangle, a block, a view or an object");
    return PropertyKind::kObject;
  }
}

template <class M>
constexpr const char* TypeNameOf() {
  if constexpr (!IsShared<M>::value) {
    return nullptr;
  } else {
    using E = typename IsShared<M>::Element;
    if constexpr (std::is_same_v<E, NSString>) return "NSString";
    else if constexpr (std::is_same_v<E, NSMutableString>) return "NSMutableString";
    else if constexpr (std::is_same_v<E, NSArray>) return "NSArray";
    else if constexpr (std::is_same_v<E, NSMutableArray>) return "NSMutableArray";
    else if constexpr (std::is_same_v<E, NSDictionary>) return "NSDictionary";
    else if constexpr (std::is_same_v<E, NSMutableDictionary>) return "NSMutableDictionary";
    else if constexpr (std::is_same_v<E, NSNumber>) return "NSNumber";
    else if constexpr (requires { E::kClassName; }) return E::kClassName;
    else return nullptr;
  }
}

template <class M>
constexpr auto MakerOf() -> std::shared_ptr<ValueObject> (*)() {
  if constexpr (IsShared<M>::value) {
    using E = typename IsShared<M>::Element;
    if constexpr (requires { E::kClassName; } && std::is_default_constructible_v<E>)
      return [] {
        std::shared_ptr<ValueObject> made = std::make_shared<E>();
        made->finishInit();
        return made;
      };
    else return nullptr;
  } else {
    return nullptr;
  }
}

template <auto Member>
Id Get(const NSObject& owner) {
  using Traits = MemberOf<decltype(Member)>;
  using M = typename Traits::Type;
  const M& value = static_cast<const typename Traits::Class&>(owner).*Member;
  if constexpr (std::is_integral_v<M>) return NSNumber::numberWithInteger(static_cast<long long>(value));
  else if constexpr (std::is_same_v<M, NSRect>) return NSValue::valueWithRect(value);
  else if constexpr (IsFunction<M>::value) return nullptr;
  else if constexpr (IsWeak<M>::value) return value.lock();
  else return value;
}

template <auto Member>
void Set(NSObject& owner, const Id& value) {
  using Traits = MemberOf<decltype(Member)>;
  using M = typename Traits::Type;
  M& field = static_cast<typename Traits::Class&>(owner).*Member;
  if constexpr (std::is_integral_v<M>) {
    if (auto number = ns_cast<NSNumber>(value)) field = static_cast<M>(number->integerValue());
  } else if constexpr (std::is_same_v<M, NSRect>) {
    if (auto rect = ns_cast<NSValue>(value)) field = rect->rectValue();
  } else if constexpr (IsFunction<M>::value) {
    (void)field;
  } else if constexpr (IsWeak<M>::value) {
    using E = typename IsWeak<M>::Element;
    if (!value) field.reset();
    else if (auto object = ns_cast<E>(value)) field = object;
  } else if constexpr (std::is_same_v<M, std::shared_ptr<NSMutableString>>) {
    // A text property always holds a mutable string of its own kind.
    if (!value) field = nullptr;
    else if (auto mutableText = ns_cast<NSMutableString>(value)) field = mutableText;
    else if (auto text = ns_cast<NSString>(value)) field = std::make_shared<NSMutableString>(text->utf16());
  } else {
    using E = typename IsShared<M>::Element;
    if (!value) field = nullptr;
    else if (auto object = ns_cast<E>(value)) field = object;
  }
}

}  // namespace valueobject

// One table entry: KQ_PROPERTY(Class, member).
#define KQ_PROPERTY(Class, member)                                                                  \
  ObjProperty {                                                                                     \
#member, valueobject::KindOf<decltype(Class::member)>(), &valueobject::Get<&Class::member>,     \
        &valueobject::Set<&Class::member>, false, valueobject::TypeNameOf<decltype(Class::member)>(), \
        valueobject::MakerOf<decltype(Class::member)>()                                             \
  }

// An entry whose name differs from its member's (a derived value kept in a member).
#define KQ_NAMED_PROPERTY(Class, name, member)                                                      \
  ObjProperty {                                                                                     \
    name, valueobject::KindOf<decltype(Class::member)>(), &valueobject::Get<&Class::member>,        \
        &valueobject::Set<&Class::member>, false, valueobject::TypeNameOf<decltype(Class::member)>(), \
        valueobject::MakerOf<decltype(Class::member)>()                                             \
  }

// An entry whose text is a credential (a token or password).
#define KQ_SECRET_PROPERTY(Class, member)                                                           \
  ObjProperty {                                                                                     \
#member, valueobject::KindOf<decltype(Class::member)>(), &valueobject::Get<&Class::member>,     \
        &valueobject::Set<&Class::member>, true, valueobject::TypeNameOf<decltype(Class::member)>(), \
        valueobject::MakerOf<decltype(Class::member)>()                                             \
  }

// In a class body: the class's name and table.
#define KQ_VALUE_OBJECT(Class)                                           \
  static constexpr const char* kClassName = #Class;                      \
  static ObjPropertyTable properties();                                  \
  const char* className() const override { return #Class; }              \
  ObjPropertyTable propertyTable() const override { return properties(); }

// In the source: the table, in declaration order.
#define KQ_PROPERTIES(Class, ...)                            \
  ObjPropertyTable Class::properties() {                     \
    static const ObjProperty table[] = {__VA_ARGS__};        \
    return table;                                            \
  }
