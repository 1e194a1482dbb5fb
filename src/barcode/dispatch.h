#pragma once
// The barcode type names that the toolkit's pictures accept, each with the
// kit encoder behind its BK_SYMBOL_CREATE_<NAME> and the layout it imposes.

#include <span>
#include <string_view>

#include "barcode/symbol.h"

namespace barcode {

struct BarcodeType {
  const char* name;        // compared exactly, letter case included
  const char* createName;  // the callable: BK_SYMBOL_CREATE_ followed by name
  Encoder encoder;         // null while the symbology's encoder is not built in
  // Layout imposed before anything is measured: when rowHeightModules is not
  // 0 the row height becomes that many module widths and the text is off.
  int rowHeightModules;
};

// All fourteen names, in the order the toolkit lists them.
std::span<const BarcodeType> barcodeTypes();

// The entry of a type name, or nullptr for a name outside the table.
const BarcodeType* findBarcodeType(std::string_view name);

}  // namespace barcode
