#include "print/printer.h"

#include <array>
#include <memory>
#include <new>

#include "errors/errors.h"
#include "platform/spooler/spooler.h"
#include "platform/system/services.h"

namespace print {

namespace sp = platform::spooler;

namespace {

// One row per setting, in parameter order: its field bit, the name the
// warning uses, and where it lives in the settings and in the record.
struct Field {
  std::uint32_t bit;
  const char* name;
  int PrinterSettings::*setting;
  std::int16_t sp::DevMode::*record;
  int scale;  // paper lengths are given in millimetres, kept in tenths
};

constexpr std::array<Field, 10> kFields = {{
    {sp::DM_ORIENTATION, "ORIENTATION", &PrinterSettings::orientation, &sp::DevMode::dmOrientation, 1},
    {sp::DM_PAPERSIZE, "PAPERSIZE", &PrinterSettings::paper_size, &sp::DevMode::dmPaperSize, 1},
    {sp::DM_PAPERLENGTH, "PAPERLENGTH", &PrinterSettings::paper_length, &sp::DevMode::dmPaperLength, 10},
    {sp::DM_PAPERWIDTH, "PAPERWIDTH", &PrinterSettings::paper_width, &sp::DevMode::dmPaperWidth, 10},
    {sp::DM_COPIES, "COPIES", &PrinterSettings::copies, &sp::DevMode::dmCopies, 1},
    {sp::DM_DEFAULTSOURCE, "DEFAULTSOURCE", &PrinterSettings::default_source, &sp::DevMode::dmDefaultSource, 1},
    {sp::DM_PRINTQUALITY, "QUALITY", &PrinterSettings::quality, &sp::DevMode::dmPrintQuality, 1},
    {sp::DM_COLOR, "COLOR", &PrinterSettings::color, &sp::DevMode::dmColor, 1},
    {sp::DM_DUPLEX, "DUPLEX", &PrinterSettings::duplex, &sp::DevMode::dmDuplex, 1},
    {sp::DM_COLLATE, "COLLATE", &PrinterSettings::collate, &sp::DevMode::dmCollate, 1},
}};

// Low 16 bits, as the record's fields keep them; done on unsigned numbers so
// that no value overflows on the way.
std::int16_t low16(int value, int scale) {
  const auto scaled = static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(scale);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(scaled & 0xFFFFu));
}

toolkit::PrinterSetup failed(const std::string& text, const std::string& caption = "Error!") {
  platform::messageBox(text, caption, platform::BoxIcon::Warning);
  return {};
}

std::string configurationFailed(const char* code) {
  return std::string("Printer Configuration Failed! (") + code + ")";
}

}  // namespace

std::string GETDEFAULTPRINTER() {
  TK_PROCEDURE("GETDEFAULTPRINTER");
  return sp::defaultPrinterName();
}

namespace internal {

std::optional<std::string> unsupportedSetting(std::uint32_t fields, const PrinterSettings& settings) {
  for (const Field& f : kFields)
    if (settings.*f.setting != kUnchanged && !(fields & f.bit)) return std::string(f.name);
  return std::nullopt;
}

sp::DevMode requestRecord(sp::DevMode record, const PrinterSettings& settings) {
  record.dmFields = 0;
  for (const Field& f : kFields) {
    if (settings.*f.setting == kUnchanged) continue;
    record.dmFields |= f.bit;
    record.*f.record = low16(settings.*f.setting, f.scale);
  }
  return record;
}

toolkit::PrinterSetup TK_PRINTER_SETPRINTERPROPERTIES(const std::string& name,
                                                      const PrinterSettings& settings) {
  TK_PROCEDURE("_TK_PRINTER_SETPRINTERPROPERTIES");
  sp::Printer printer = sp::OpenPrinterW(name);
  if (!printer) return failed(configurationFailed("001"));

  sp::PrinterInfo2 info;
  switch (sp::GetPrinterW(*printer, info)) {
    case sp::InfoResult::SizeUnknown: return failed(configurationFailed("002"));
    case sp::InfoResult::NoMemory: return failed(configurationFailed("003"));
    case sp::InfoResult::Unreadable: return failed(configurationFailed("004"));
    case sp::InfoResult::Ok: break;
  }

  // The printer's information may come without its settings: then the
  // driver's defaults are fetched into a record of our own.
  std::unique_ptr<sp::DevMode> fetched;
  sp::DevMode* record = info.devMode ? &*info.devMode : nullptr;
  if (!record) {
    if (sp::DocumentPropertiesSize(*printer) <= 0) return failed(configurationFailed("005"));
    fetched.reset(new (std::nothrow) sp::DevMode);
    if (!fetched) return failed(configurationFailed("006"), "Error! (006)");
    if (!sp::DocumentPropertiesDefaults(*printer, *fetched)) return failed(configurationFailed("007"));
    record = fetched.get();
  }

  // Whether a field can be set at all, not whether this value is offered:
  // the driver judges the values when it merges them.
  if (auto missing = unsupportedSetting(record->dmFields, settings))
    return failed("Printer Configuration Failed: " + *missing +
                  " Property Not Supported By Selected Printer");

  *record = requestRecord(*record, settings);
  const sp::DevMode request = *record;
  if (!sp::DocumentPropertiesMerge(*printer, request, *record))
    return failed(configurationFailed("008"));

  const toolkit::DeviceHandle dc = sp::CreateDCW(name, *record);
  if (!dc) return {};
  return {dc, name, record->dmCopies, record->dmCollate};
}

}  // namespace internal
}  // namespace print
