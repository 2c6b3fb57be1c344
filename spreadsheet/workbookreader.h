#pragma once

#include "table.h"

#include <QByteArray>

#include <string>

// The first sheet of the workbook `bytes`, as readWorkbook gives it; `name`
// names the file in messages. The one part of the spreadsheet reading that
// needs QuaZip: the program has it from the number tools module, which it
// loads when a command first reads a workbook.
Table workbookRows(QByteArray bytes, const std::string& name);
