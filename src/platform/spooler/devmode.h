#pragma once
// The printer settings record that the print engine hands to the spooler:
// the platform's codes are kept here (DMPAPER, DMORIENT, DMDUP, DMCOLOR,
// DMBIN, DMRES, collate 0/1) and mapped to IPP values in one table
// (ipp_mapping.cpp). Paper lengths and widths are tenths of a millimetre.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::spooler {

enum DevModeField : std::uint32_t {
  DM_ORIENTATION = 0x0001,
  DM_PAPERSIZE = 0x0002,
  DM_PAPERLENGTH = 0x0004,
  DM_PAPERWIDTH = 0x0008,
  DM_COPIES = 0x0100,
  DM_DEFAULTSOURCE = 0x0200,
  DM_PRINTQUALITY = 0x0400,
  DM_COLOR = 0x0800,
  DM_DUPLEX = 0x1000,
  DM_COLLATE = 0x8000,
};

enum : std::int16_t { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : std::int16_t { DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_EXECUTIVE = 7,
                      DMPAPER_A3 = 8, DMPAPER_A4 = 9, DMPAPER_A5 = 11, DMPAPER_B5 = 13,
                      DMPAPER_USER = 256 };
enum : std::int16_t { DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3 };
enum : std::int16_t { DMCOLOR_MONOCHROME = 1, DMCOLOR_COLOR = 2 };
enum : std::int16_t { DMRES_DRAFT = -1, DMRES_LOW = -2, DMRES_MEDIUM = -3, DMRES_HIGH = -4 };
enum : std::int16_t { DMBIN_UPPER = 1, DMBIN_LOWER = 2, DMBIN_MIDDLE = 3, DMBIN_MANUAL = 4,
                      DMBIN_ENVELOPE = 5, DMBIN_AUTO = 7, DMBIN_LARGECAPACITY = 11 };
enum : std::int16_t { DMCOLLATE_FALSE = 0, DMCOLLATE_TRUE = 1 };

struct DevMode {
  std::uint32_t dmFields = 0;  // the fields that hold a value
  std::int16_t dmOrientation = 0;
  std::int16_t dmPaperSize = 0;
  std::int16_t dmPaperLength = 0;  // tenths of a millimetre
  std::int16_t dmPaperWidth = 0;
  std::int16_t dmCopies = 0;
  std::int16_t dmDefaultSource = 0;
  std::int16_t dmPrintQuality = 0;  // DMRES_* or dots per inch
  std::int16_t dmColor = 0;
  std::int16_t dmDuplex = 0;
  std::int16_t dmCollate = 0;
};

// ---- the mapping between the platform's codes and IPP -----------------------

// PWG self-describing media name of a DMPAPER code ("iso_a4_210x297mm");
// nothing for a code without a standard size (DMPAPER_USER among them).
std::optional<std::string> mediaForPaper(int dmPaper);
// The DMPAPER code of a media name, DMPAPER_USER for any other size.
int paperForMedia(const std::string& media);
// Size of a DMPAPER code in hundredths of a millimetre (width, length).
std::optional<std::pair<int, int>> paperSize(int dmPaper);

int orientationRequested(int dmOrientation);  // 3 portrait, 4 landscape; 0 unknown code
int orientationFromIpp(int orientationRequested);

std::optional<std::string> sidesForDuplex(int dmDuplex);
int duplexFromSides(const std::string& sides);

std::optional<std::string> colorModeFor(int dmColor);
int colorFromMode(const std::string& mode);

std::optional<std::string> mediaSourceFor(int dmBin);
int binFromMediaSource(const std::string& source);

// print-quality (3 draft, 4 normal, 5 high) of a negative DMRES code; a
// positive value is a resolution in dots per inch instead.
int printQualityFor(int dmRes);
int resFromPrintQuality(int quality);

const char* collateHandling(int dmCollate);  // multiple-document-handling
int collateFromHandling(const std::string& handling);

}  // namespace platform::spooler
