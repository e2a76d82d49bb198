/*
 * Creates the one factory on first use, with its maker empty.
 */
#include "ui/bridges/adaptors/StateNotifyFactory.h"

StateNotifyFactory& StateNotifyFactory::Shared() {
  static StateNotifyFactory factory;
  return factory;
}
