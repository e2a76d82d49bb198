#pragma once
// Field-by-field copies between the whiteboard core's records (namespace
// multiwhiteboard) and the interface's graphics objects, pages and conversion reports.
// Core colours are 0x00BBGGRR; core points are integers, interface points doubles
// (truncated toward zero on the way out). A point list is copied between the core's
// vector and the object's contiguous array of (x, y) doubles, no value per point.
// The functions keep no reference to their arguments and touch nothing else.
// Threads: any.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filetransfer/FileConvertInfo.h"
#include "multiwhiteboard/WBData.h"
#include "multiwhiteboard/WBGraphicsObj.h"
#include "platform/foundation/NSString.h"
#include "ui/foundation/models/FileConvertInfoObj.h"
#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/objects/WBRecords.h"

namespace mwb = multiwhiteboard;

// Values.
NSPoint PointToNSValue(const mwb::WBPoint& point);
mwb::WBPoint NSValueToPoint(const NSPoint& point);
// Empties the array, then one point per point, in order; false without an array.
bool PointListToNSArray(const std::vector<mwb::WBPoint>& points, std::vector<NSPoint>* array);
// Appends each point truncated; false without an array.
bool NSArrayToPointList(const std::vector<NSPoint>* array, std::vector<mwb::WBPoint>& points);
// "{800, 1024}".
void SizeToNSString(const mwb::WBSize& size, NSMutableString* text);
NSColorRef ColorRefToNSColor(uint32_t colour);
// An RGB colour's components clamped to 0..1; a grey is taken to RGB first; a colour
// without components (a pattern) or nil gives 0.
uint32_t NSColorToColorRef(const NSColor* colour);
int64_t ObjTypeToUI(uint32_t type);
void ObjTypeToCore(int64_t type, uint32_t& target);
int64_t FillModeToUI(uint32_t mode);
int64_t BrushStyleToUI(uint32_t style);
void BrushStyleToCore(int64_t style, int32_t& target);
int64_t LineStyleToUI(uint32_t style);

// Core record -> existing interface object; each applies its base's first.
void GraphicsObjToUI(const mwb::WBGraphicsObj& record, WBGraphicsObj& object);
void PointGraphicsToUI(const mwb::WBPointGraphics& record, WBPointGraphics& object);
void LineGraphicsToUI(const mwb::WBLineGraphics& record, WBLineGraphics& object);
void PlaneGraphicsToUI(const mwb::WBPlaneGraphics& record, WBPlaneGraphics& object);
// A face name that names no family keeps the object's font.
void TextGraphicsToUI(const mwb::WBTextGraphics& record, WBTextGraphics& object);
void PictureGraphicsToUI(const mwb::WBPictureGraphics& record, WBPictureGraphics& object);

// Interface object -> a record made by its own constructor (its fresh id is kept).
void PointGraphicsToCore(const WBPointGraphics& object, mwb::WBPointGraphics& record);
void LineGraphicsToCore(const WBLineGraphics& object, mwb::WBLineGraphics& record);
void PlaneGraphicsToCore(const WBPlaneGraphics& object, mwb::WBPlaneGraphics& record);
// Height from the font's point size (18 -> -24) or, without a font, from m_fontSize at
// 96 dots per 72 points; without a font the engine's default face stays.
void TextGraphicsToCore(const WBTextGraphics& object, mwb::WBTextGraphics& record);
void PictureGraphicsToCore(const WBPictureGraphics& object, mwb::WBPictureGraphics& record);

// By the conversion of the record's type's kind; false when the record's class or the
// object's does not carry that kind's fields.
bool FillGraphicsObjToUI(const mwb::WBGraphicsObj& record, WBGraphicsObj& object);

// Collections. A list gives a hand (9) its own class; types outside 1..13, and records
// whose class is not their type's, are left out. The array is not emptied first.
void GraphicsListToUI(const std::vector<std::unique_ptr<mwb::WBGraphicsObj>>& list,
                      std::vector<std::shared_ptr<WBGraphicsObj>>& array);
// Empties the array, then one page per record (a page the core has not made yet is a
// fresh page of its index); false without an array.
bool PageListToUI(const std::vector<std::unique_ptr<mwb::WB_PAGE>>& pages,
                  std::vector<std::shared_ptr<WBPageData>>* array);
void PageToUI(const mwb::WB_PAGE& page, WBPageData& data);
// Byte fields are read up to their NUL or the field's end; false without a target.
bool ConvertInfoToUI(const FileConvertInfo& info, FileConvertInfoObj* object);
// The board record handed to the interface when a board opens.
void BoardDataToUI(const mwb::WB_DATA& record, WBData& data);
