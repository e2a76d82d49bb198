/*
 * Copies a container by recursion: each nested array or dictionary goes back through the same
 * function, and any other value ends the descent and is shared.
 */
#include "Sonvix/WVncMP/vncviewer/PlistDeepCopier.h"

namespace vncviewer {

namespace {

Id CopyElement(const Id& value) {
  if (ns_cast<NSArray>(value) || ns_cast<NSDictionary>(value)) return PlistDeepCopier::deepMutableCopy(value);
  return value;
}

}  // namespace

Id PlistDeepCopier::deepMutableCopy(const Id& container) {
  if (auto array = ns_cast<NSArray>(container)) {
    auto copy = NSMutableArray::make();
    for (const auto& item : array->items()) copy->addObject(CopyElement(item));
    return copy;
  }
  auto copy = NSMutableDictionary::make();
  // A null or non-dictionary value skips the loop and leaves the new dictionary empty, so callers
  // such as Profile's constructor get a dictionary they can write to even when nothing was stored.
  if (auto dictionary = ns_cast<NSDictionary>(container))
    for (const auto& [key, value] : dictionary->entries()) copy->setObject(CopyElement(value), key);
  return copy;
}

std::shared_ptr<NSMutableDictionary> PlistDeepCopier::deepMutableCopyOfDictionary(
    const std::shared_ptr<NSDictionary>& dictionary) {
  return ns_cast<NSMutableDictionary>(deepMutableCopy(dictionary));
}

}  // namespace vncviewer
