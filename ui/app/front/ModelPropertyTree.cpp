/*
 * Converts a value recursively by its kind: Tree handles a model, a list or a dictionary by
 * converting its contents one level deeper and hands any other value back unchanged.
 * ModelPropertyJson encodes the tree that ModelPropertyTree builds.
 */
#include "ui/app/front/ModelPropertyTree.h"

#include "platform/foundation/JsonValues.h"
#include "ui/foundation/models/ValueObject.h"

namespace {

// Deep enough for a department tree the reader takes in, with room to spare.
constexpr int kMaxDepth = 256;

Id Tree(const Id& value, int depth) {
  // The root is depth 0, so depth 256 is still converted and 257 yields nil. This also ends the
  // recursion when a model refers back to itself.
  if (!value || depth > kMaxDepth) return nullptr;
  if (auto model = ns_cast<ValueObject>(value)) {
    auto dictionary = NSMutableDictionary::make();
    for (const ObjProperty& property : model->propertyTable()) {
      const std::string name = property.name;
      if (name.empty() || name.back() == '_') continue;  // stored helpers, not declared properties
      // A child that converts to nil gets no key.
      if (Id child = Tree(property.get(*model), depth + 1)) dictionary->setObject(child, NSString::from(name));
    }
    return dictionary;
  }
  if (auto array = ns_cast<NSArray>(value)) {
    auto out = NSMutableArray::make();
    for (const Id& item : array->items())
      if (Id child = Tree(item, depth + 1)) out->addObject(child);
    return out;
  }
  if (auto dictionary = ns_cast<NSDictionary>(value)) {
    auto out = NSMutableDictionary::make();
    for (const auto& [key, item] : dictionary->entries())
      if (Id child = Tree(item, depth + 1)) out->setObject(child, key);
    return out;
  }
  return value;
}

}  // namespace

Id ModelPropertyTree(const Id& value) { return Tree(value, 0); }

std::string ModelPropertyJson(const Id& value) {
  Id tree = ModelPropertyTree(value);
  return tree ? jsonvalues::EncodeText(tree.get()) : std::string("null");
}
