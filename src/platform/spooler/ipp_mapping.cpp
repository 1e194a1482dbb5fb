#include <array>
#include <cstring>

#include "platform/spooler/devmode.h"

namespace platform::spooler {
namespace {

struct PaperRow { int dmPaper; const char* media; int width; int length; };  // 0.01 mm
constexpr std::array<PaperRow, 7> kPapers{{
    {DMPAPER_LETTER, "na_letter_8.5x11in", 21590, 27940},
    {DMPAPER_LEGAL, "na_legal_8.5x14in", 21590, 35560},
    {DMPAPER_EXECUTIVE, "na_executive_7.25x10.5in", 18415, 26670},
    {DMPAPER_A3, "iso_a3_297x420mm", 29700, 42000},
    {DMPAPER_A4, "iso_a4_210x297mm", 21000, 29700},
    {DMPAPER_A5, "iso_a5_148x210mm", 14800, 21000},
    {DMPAPER_B5, "jis_b5_182x257mm", 18200, 25700},
}};

template <typename Row, std::size_t N>
const Row* findCode(const std::array<Row, N>& table, int code) {
  for (const Row& row : table)
    if (row.code == code) return &row;
  return nullptr;
}

template <typename Row, std::size_t N>
const Row* findKeyword(const std::array<Row, N>& table, const std::string& keyword) {
  for (const Row& row : table)
    if (keyword == row.keyword) return &row;
  return nullptr;
}

struct KeywordRow { int code; const char* keyword; };

constexpr std::array<KeywordRow, 3> kSides{{
    {DMDUP_SIMPLEX, "one-sided"},
    {DMDUP_VERTICAL, "two-sided-long-edge"},
    {DMDUP_HORIZONTAL, "two-sided-short-edge"},
}};

constexpr std::array<KeywordRow, 2> kColorModes{{
    {DMCOLOR_MONOCHROME, "monochrome"},
    {DMCOLOR_COLOR, "color"},
}};

constexpr std::array<KeywordRow, 7> kMediaSources{{
    {DMBIN_UPPER, "top"},
    {DMBIN_LOWER, "bottom"},
    {DMBIN_MIDDLE, "middle"},
    {DMBIN_MANUAL, "manual"},
    {DMBIN_ENVELOPE, "envelope"},
    {DMBIN_AUTO, "auto"},
    {DMBIN_LARGECAPACITY, "large-capacity"},
}};

constexpr std::array<KeywordRow, 2> kCollate{{
    {DMCOLLATE_FALSE, "separate-documents-uncollated-copies"},
    {DMCOLLATE_TRUE, "separate-documents-collated-copies"},
}};

struct QualityRow { int code; int quality; };
constexpr std::array<QualityRow, 4> kQualities{{
    {DMRES_DRAFT, 3}, {DMRES_LOW, 3}, {DMRES_MEDIUM, 4}, {DMRES_HIGH, 5}}};

}  // namespace

std::optional<std::string> mediaForPaper(int dmPaper) {
  for (const PaperRow& row : kPapers)
    if (row.dmPaper == dmPaper) return std::string(row.media);
  return std::nullopt;
}

int paperForMedia(const std::string& media) {
  for (const PaperRow& row : kPapers)
    if (media == row.media) return row.dmPaper;
  return DMPAPER_USER;
}

std::optional<std::pair<int, int>> paperSize(int dmPaper) {
  for (const PaperRow& row : kPapers)
    if (row.dmPaper == dmPaper) return std::make_pair(row.width, row.length);
  return std::nullopt;
}

int orientationRequested(int dmOrientation) {
  if (dmOrientation == DMORIENT_PORTRAIT) return 3;
  if (dmOrientation == DMORIENT_LANDSCAPE) return 4;
  return 0;
}

int orientationFromIpp(int orientationRequested) {
  return orientationRequested == 4 || orientationRequested == 5 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

std::optional<std::string> sidesForDuplex(int dmDuplex) {
  if (const auto* row = findCode(kSides, dmDuplex)) return std::string(row->keyword);
  return std::nullopt;
}
int duplexFromSides(const std::string& sides) {
  const auto* row = findKeyword(kSides, sides);
  return row ? row->code : DMDUP_SIMPLEX;
}

std::optional<std::string> colorModeFor(int dmColor) {
  if (const auto* row = findCode(kColorModes, dmColor)) return std::string(row->keyword);
  return std::nullopt;
}
int colorFromMode(const std::string& mode) {
  if (mode == "monochrome" || mode == "process-monochrome" || mode == "bi-level") return DMCOLOR_MONOCHROME;
  return DMCOLOR_COLOR;
}

std::optional<std::string> mediaSourceFor(int dmBin) {
  if (const auto* row = findCode(kMediaSources, dmBin)) return std::string(row->keyword);
  return std::nullopt;
}
int binFromMediaSource(const std::string& source) {
  const auto* row = findKeyword(kMediaSources, source);
  return row ? row->code : DMBIN_AUTO;
}

int printQualityFor(int dmRes) {
  for (const QualityRow& row : kQualities)
    if (row.code == dmRes) return row.quality;
  return 0;
}
int resFromPrintQuality(int quality) {
  if (quality == 3) return DMRES_DRAFT;
  if (quality == 5) return DMRES_HIGH;
  return DMRES_MEDIUM;
}

const char* collateHandling(int dmCollate) {
  const auto* row = findCode(kCollate, dmCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);
  return row->keyword;
}
int collateFromHandling(const std::string& handling) {
  return handling == "separate-documents-uncollated-copies" ? DMCOLLATE_FALSE : DMCOLLATE_TRUE;
}

}  // namespace platform::spooler
