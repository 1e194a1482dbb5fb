#pragma once
// Printer selection: the default printer's name, and a printer opened by
// name with the settings a job asks for, ready as a device context.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/spooler/devmode.h"
#include "toolkit/sysdata.h"

namespace print {

// A setting with this value is left as the printer has it.
inline constexpr int kUnchanged = -999;

// The ten settings, in the order the printer configuration takes them. A
// setting that the caller does not give counts as 0, so a caller passes
// kUnchanged for each one it does not want changed.
struct PrinterSettings {
  int orientation = 0;     // DMORIENT_*
  int paper_size = 0;      // DMPAPER_*
  int paper_length = 0;    // millimetres
  int paper_width = 0;     // millimetres
  int copies = 0;
  int default_source = 0;  // DMBIN_*
  int quality = 0;         // DMRES_* or dots per inch
  int color = 0;           // DMCOLOR_*
  int duplex = 0;          // DMDUP_*
  int collate = 0;         // 1 = collate
};

// The default printer's name; "" when there is none.
std::string GETDEFAULTPRINTER();

namespace internal {

// Opens the printer, checks that it supports every setting asked for,
// merges them into its settings and makes a device context. The result is
// {dc, name, copies, collate} of the final settings, or {0, "", 0, 0} after
// a warning box (no box when only the device context cannot be made).
toolkit::PrinterSetup TK_PRINTER_SETPRINTERPROPERTIES(const std::string& name,
                                                      const PrinterSettings& settings);

// The name that the warning gives the first setting asked for whose field
// is not among fields; nothing when every one is.
std::optional<std::string> unsupportedSetting(std::uint32_t fields, const PrinterSettings& settings);

// The record handed to the driver: the printer's record with exactly the
// fields asked for marked, and their values written (lengths in tenths of a
// millimetre; every field keeps the low 16 bits of its value).
platform::spooler::DevMode requestRecord(platform::spooler::DevMode record,
                                         const PrinterSettings& settings);

}  // namespace internal
}  // namespace print
