#include "ui/whiteboard/bridge/WBRecordClasses.h"

#include "ui/whiteboard/bridge/WBGraphicsConversion.h"

namespace {

template <class Record, class Object, class Fill>
std::unique_ptr<mwb::WBGraphicsObj> Filled(const WBGraphicsObj& object, Fill fill) {
  const auto* typed = dynamic_cast<const Object*>(&object);
  if (!typed) return nullptr;
  auto record = std::make_unique<Record>();
  fill(*typed, *record);
  return record;
}

}  // namespace

std::shared_ptr<WBGraphicsObj> WBObjectFromRecord(const mwb::WBGraphicsObj& record) {
  std::shared_ptr<WBGraphicsObj> object;
  switch (record.m_obj_type) {
    case mwb::WB_OBJ_BEELINE: object = std::make_shared<WBBeeLineGraphics>(); break;
    case mwb::WB_OBJ_ARROW: object = std::make_shared<WBArrowGraphics>(); break;
    case mwb::WB_OBJ_PENCIL: object = std::make_shared<WBPencilGraphics>(); break;
    case mwb::WB_OBJ_MASKPENCIL: object = std::make_shared<WBMaskPencilGraphics>(); break;
    case mwb::WB_OBJ_RECT: object = std::make_shared<WBRectGraphics>(); break;
    case mwb::WB_OBJ_ROUNDRECT: object = std::make_shared<WBRoundRectGraphics>(); break;
    case mwb::WB_OBJ_ELLIPSE: object = std::make_shared<WBEllipseGraphics>(); break;
    case mwb::WB_OBJ_TEXT: object = std::make_shared<WBTextGraphics>(); break;
    case mwb::WB_OBJ_HAND:
    case mwb::WB_OBJ_POINT: object = std::make_shared<WBPointGraphics>(); break;
    case mwb::WB_OBJ_PICTURE: object = std::make_shared<WBPictureGraphics>(); break;
    case mwb::WB_OBJ_LINE: object = std::make_shared<WBLineGraphics>(); break;
    case mwb::WB_OBJ_PLANE: object = std::make_shared<WBPlaneGraphics>(); break;
    default: return nullptr;
  }
  return FillGraphicsObjToUI(record, *object) ? object : nullptr;
}

std::unique_ptr<mwb::WBGraphicsObj> WBRecordFromObject(const WBGraphicsObj& object) {
  switch (object.m_obj_type) {
    case mwb::WB_OBJ_BEELINE: return Filled<mwb::WBBeeLineGraphics, WBLineGraphics>(object, LineGraphicsToCore);
    case mwb::WB_OBJ_ARROW: return Filled<mwb::WBArrowGraphics, WBLineGraphics>(object, LineGraphicsToCore);
    case mwb::WB_OBJ_PENCIL: return Filled<mwb::WBPencilGraphics, WBLineGraphics>(object, LineGraphicsToCore);
    case mwb::WB_OBJ_MASKPENCIL: return Filled<mwb::WBMaskPencilGraphics, WBLineGraphics>(object, LineGraphicsToCore);
    case mwb::WB_OBJ_RECT: return Filled<mwb::WBRectGraphics, WBPlaneGraphics>(object, PlaneGraphicsToCore);
    case mwb::WB_OBJ_ROUNDRECT: return Filled<mwb::WBRoundRectGraphics, WBPlaneGraphics>(object, PlaneGraphicsToCore);
    case mwb::WB_OBJ_ELLIPSE: return Filled<mwb::WBEllipseGraphics, WBPlaneGraphics>(object, PlaneGraphicsToCore);
    case mwb::WB_OBJ_TEXT: return Filled<mwb::WBTextGraphics, WBTextGraphics>(object, TextGraphicsToCore);
    case mwb::WB_OBJ_PICTURE: return Filled<mwb::WBPictureGraphics, WBPictureGraphics>(object, PictureGraphicsToCore);
    default: return nullptr;
  }
}
