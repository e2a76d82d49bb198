#include "ui/whiteboard/tabs/MutiWBCtrl.h"

#include <utility>

namespace {

MutiWBCtrl::Maker& InstalledMaker() {
  static MutiWBCtrl::Maker maker;
  return maker;
}

}  // namespace

std::shared_ptr<MutiWBCtrl> MutiWBCtrl::make() {
  const Maker& maker = InstalledMaker();
  return maker ? maker() : nullptr;
}

void MutiWBCtrl::setMaker(Maker maker) { InstalledMaker() = std::move(maker); }
