#pragma once

#include "phone/phonenumbers.h"
#include "spreadsheet/table.h"

#include <QByteArray>

#include <string>

// The number tools module: libphonenumber's numbering plans and the workbook
// reader, with what they bring along (protobuf, abseil, QuaZip). The program
// loads it the first time a command judges a number or reads a workbook, so
// that the window and the other commands start without those libraries.
// The module hands out its functions as this table.
struct NumberTools {
    bool (*regionKnown)(const std::string& region);
    bool (*possible)(const std::string& region, const std::string& number);
    PhoneRegion::Reading (*readDigits)(const std::string& region, const std::string& digits);
    Table (*workbookRows)(QByteArray bytes, const std::string& name);
};

// The module's one entry point, by this name.
inline constexpr const char* NumberToolsEntry = "tarvikNumberTools";
