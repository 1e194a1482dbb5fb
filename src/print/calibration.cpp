#include "print/calibration.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <utility>

#include "platform/files/files.h"
#include "platform/text/cp1252.h"
#include "print/primitives.h"
#include "print/printer.h"

namespace print {

namespace sp = platform::spooler;

namespace {

constexpr const char* kFileHeader = "labelsheet printer corrections 1";
// Far more than any number of printers needs: anything larger is not ours.
constexpr qint64 kMostFileBytes = 256 * 1024;

CorrectionOutcome refused(CorrectionProblem problem, std::string detail = {}) {
  return {.correction = std::nullopt, .problem = problem, .detail = std::move(detail)};
}

// A number as written by a person: digits, with a decimal point or comma.
std::optional<double> measuredNumber(std::string word) {
  static const std::regex kNumber(R"([+-]?[0-9]+([.,][0-9]+)?)");
  if (!std::regex_match(word, kNumber)) return std::nullopt;
  for (char& c : word) {
    if (c == ',') c = '.';
  }
  if (word.front() == '+') word.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// A number as this program writes it in the file: C locale, point.
std::optional<double> fileNumber(const std::string& word) {
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string withComma(std::string text) {
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

// A CUPS printer name as the file keeps it: printable, without spaces.
bool keepableName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c == 0x7F || c == '#') return false;
  }
  return true;
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

CorrectionWarning& correctionWarning() {
  static CorrectionWarning warning = [](const std::string& printer, const std::string& why) {
    std::fprintf(stderr, "labelsheet: warning: the correction of the printer %s is not applied: %s\n",
                 printer.c_str(), why.c_str());
    std::fprintf(stderr, "labelsheet: warning: printing on %s uncorrected\n", printer.c_str());
  };
  return warning;
}

}  // namespace

CorrectionOutcome checkedCorrection(const PlacementCorrection& c) {
  const std::pair<const char*, std::pair<double, double>> axes[] = {{"x", {c.scale_x, c.shift_x}},
                                                                   {"y", {c.scale_y, c.shift_y}}};
  for (const auto& [axis, values] : axes) {
    const auto [scale, shift] = values;
    if (!std::isfinite(scale) || scale < kLeastScale || scale > kMostScale) {
      return refused(CorrectionProblem::ScaleOutOfRange, axis);
    }
    if (!std::isfinite(shift) || std::fabs(shift) > kMostShift) {
      return refused(CorrectionProblem::ShiftTooLarge, axis);
    }
  }
  return {.correction = c, .problem = CorrectionProblem::None, .detail = {}};
}

CorrectionOutcome correctionFromMeasurements(const Measurements& m) {
  PlacementCorrection c;
  c.scale_x = (m.x2 - m.x1) / (kCrossX2 - kCrossX1);
  c.shift_x = m.x1 - c.scale_x * kCrossX1;
  c.scale_y = (m.y2 - m.y1) / (kCrossY2 - kCrossY1);
  c.shift_y = m.y1 - c.scale_y * kCrossY1;
  return checkedCorrection(c);
}

CorrectionOutcome correctionFromText(const std::string& utf8) {
  std::vector<std::string> words;
  std::string word;
  for (char c : utf8 + " ") {
    if (c == ' ' || c == ';' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word += c;
    }
  }
  if (words.size() != 4) return refused(CorrectionProblem::NotFourNumbers, std::to_string(words.size()));
  double values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> value = measuredNumber(words[i]);
    if (!value) return refused(CorrectionProblem::NotANumber, words[i]);
    values[i] = *value;
  }
  return correctionFromMeasurements({values[0], values[1], values[2], values[3]});
}

std::string problemText(const CorrectionOutcome& o) {
  const std::string limits = "at most " + formatted("%g", kMostShift) + " mm of shift and a scale from " +
                             formatted("%g", kLeastScale * 100) + " to " + formatted("%g", kMostScale * 100) +
                             " %";
  switch (o.problem) {
    case CorrectionProblem::None: return {};
    case CorrectionProblem::NotFourNumbers:
      return "give the four measurements X1 Y1 X2 Y2 in millimetres, separated by spaces or semicolons (" +
             o.detail + " given)";
    case CorrectionProblem::NotANumber:
      return inQuotes(o.detail) + " is not a measurement in millimetres (such as 11.0 or 11,0)";
    case CorrectionProblem::ShiftTooLarge:
      return "the measurements give a shift along " + o.detail + " beyond what a printer can need (" + limits +
             "); measure again from the paper's left and top edges";
    case CorrectionProblem::ScaleOutOfRange:
      return "the measurements give a scale along " + o.detail + " beyond what a printer can need (" + limits +
             "); measure again from the paper's left and top edges";
  }
  return {};
}

std::string problemTextSpanish(const CorrectionOutcome& o) {
  const std::string limits = "como mucho " + withComma(formatted("%g", kMostShift)) +
                             " mm de desplazamiento y una escala del " + formatted("%g", kLeastScale * 100) +
                             " al " + formatted("%g", kMostScale * 100) + " %";
  const std::string axis = o.detail == "x" ? "horizontal" : "vertical";
  switch (o.problem) {
    case CorrectionProblem::None: return {};
    case CorrectionProblem::NotFourNumbers:
      return "Escriba las cuatro medidas X1 Y1 X2 Y2 en milímetros, separadas por espacios o punto y coma.";
    case CorrectionProblem::NotANumber:
      return inQuotes(o.detail) + " no es una medida en milímetros (por ejemplo 11,0 o 11.0).";
    case CorrectionProblem::ShiftTooLarge:
      return "Las medidas dan un desplazamiento " + axis + " mayor del que una impresora puede necesitar (" +
             limits + "). Mida de nuevo desde los bordes izquierdo y superior del papel.";
    case CorrectionProblem::ScaleOutOfRange:
      return "Las medidas dan una escala " + axis + " fuera de lo que una impresora puede necesitar (" +
             limits + "). Mida de nuevo desde los bordes izquierdo y superior del papel.";
  }
  return {};
}

std::string correctionText(const PlacementCorrection& c) {
  return "x: shift " + formatted("%+.2f", c.shift_x) + " mm, scale " + formatted("%.2f", c.scale_x * 100) +
         " %; y: shift " + formatted("%+.2f", c.shift_y) + " mm, scale " + formatted("%.2f", c.scale_y * 100) +
         " %";
}

std::string correctionTextSpanish(const PlacementCorrection& c) {
  return "Horizontal: desplazamiento " + withComma(formatted("%+.2f", c.shift_x)) + " mm, escala " +
         withComma(formatted("%.2f", c.scale_x * 100)) + " %\nVertical: desplazamiento " +
         withComma(formatted("%+.2f", c.shift_y)) + " mm, escala " + withComma(formatted("%.2f", c.scale_y * 100)) +
         " %";
}

// ---- the corrections kept --------------------------------------------------

std::string correctionsFile() {
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/labelsheet/printer-corrections"))
      .toStdString();
}

KeptCorrections readKeptCorrections() {
  KeptCorrections kept;
  const std::string path = correctionsFile();
  QFile file(QString::fromStdString(path));
  if (!file.exists()) return kept;
  const auto damaged = [&](const std::string& why) {
    kept.printers.clear();
    kept.problem = "the file " + path + " " + why;
    return kept;
  };
  if (!file.open(QIODevice::ReadOnly)) return damaged("cannot be read: " + file.errorString().toStdString());
  if (file.size() > kMostFileBytes) return damaged("is not a file of printer corrections (it is too large)");
  const QByteArray bytes = file.readAll();
  if (bytes.size() != file.size()) return damaged("cannot be read whole");
  std::istringstream lines(bytes.toStdString());
  std::string line;
  if (!std::getline(lines, line) || line != kFileHeader) {
    return damaged("is not a file of printer corrections (its first line is not \"" + std::string(kFileHeader) +
                   "\")");
  }
  int number = 1;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string name, words[4], extra;
    fields >> name >> words[0] >> words[1] >> words[2] >> words[3];
    const std::string at = "is damaged: line " + std::to_string(number);
    if (words[3].empty() || (fields >> extra)) return damaged(at + " is not a printer and four numbers");
    if (!keepableName(name)) return damaged(at + " does not name a printer");
    PlacementCorrection c;
    double* values[4] = {&c.scale_x, &c.shift_x, &c.scale_y, &c.shift_y};
    for (int i = 0; i < 4; ++i) {
      const std::optional<double> value = fileNumber(words[i]);
      if (!value) return damaged(at + " has " + inQuotes(words[i]) + ", which is not a number");
      *values[i] = *value;
    }
    if (const CorrectionOutcome checked = checkedCorrection(c); !checked.correction) {
      return damaged("is refused: line " + std::to_string(number) + " keeps a correction for " + name +
                     " beyond what a printer can plausibly need (at most 10 mm of shift and a scale from 95 to "
                     "105 %)");
    }
    if (!kept.printers.emplace(name, c).second) return damaged(at + " names " + name + " a second time");
  }
  return kept;
}

std::string keepCorrection(const std::string& printer, const std::optional<PlacementCorrection>& correction) {
  if (!keepableName(printer)) return inQuotes(printer) + " is not the name of a CUPS printer";
  if (correction) {
    if (const CorrectionOutcome checked = checkedCorrection(*correction); !checked.correction) {
      return problemText(checked);
    }
  }
  KeptCorrections kept = readKeptCorrections();
  if (!kept.problem.empty()) return kept.problem + "; remove it to keep corrections again";
  if (correction) {
    kept.printers[printer] = *correction;
  } else {
    kept.printers.erase(printer);
  }
  std::string text = std::string(kFileHeader) +
                     "\n# printer, then per axis the scale and the shift (mm) the printer applies: "
                     "printed = scale * laid out + shift\n";
  for (const auto& [name, c] : kept.printers) {
    text += name;
    for (double value : {c.scale_x, c.shift_x, c.scale_y, c.shift_y}) {
      char number[64];
      const auto written = std::to_chars(number, number + sizeof number, value);
      text += " " + std::string(number, written.ptr);
    }
    text += "\n";
  }
  const std::string path = correctionsFile();
  const QString folder = QString::fromStdString(path).section(QLatin1Char('/'), 0, -2);
  if (!QDir().mkpath(folder)) return "the folder " + folder.toStdString() + " cannot be made";
  if (const platform::files::Result written = platform::files::replaceFile(path, text); !written) {
    return "the file " + path + " cannot be written: " + platform::text::toQString(
                                                              platform::text::fromSystemText(written.reason()))
                                                              .toStdString();
  }
  return {};
}

// ---- applying them -----------------------------------------------------------

void setCorrectionWarning(CorrectionWarning warning) { correctionWarning() = std::move(warning); }

void applyKeptCorrection(platform::gdi::Handle dc, const std::string& printer) {
  const std::string name = platform::text::toQString(printer).toStdString();
  const KeptCorrections kept = readKeptCorrections();
  PlacementCorrection correction;
  if (!kept.problem.empty()) {
    correctionWarning()(name, kept.problem);
  } else if (const auto found = kept.printers.find(name); found != kept.printers.end()) {
    correction = found->second;
  }
  sp::SetPlacementCorrection(dc, correction);
}

}  // namespace print

namespace print {

namespace {

std::string windowsText(const char* utf8) { return platform::text::fromQString(QString::fromUtf8(utf8)); }

void thinLine(platform::gdi::Handle dc, double row, double col, double toRow, double toCol) {
  internal::TK_PRINTER_H_LINE({.dc = dc, .row = row, .col = col, .to_row = toRow, .to_col = toCol,
                               .pen_width = 0.15, .red = {}, .green = {}, .blue = {}, .use_pen_width = true,
                               .use_color = false});
}

void words(platform::gdi::Handle dc, double row, double col, const std::string& text, double size, bool bold) {
  internal::TK_PRINTER_H_PRINT({.dc = dc, .row = row, .col = col, .font_name = "Arial", .font_size = size,
                                .red = {}, .green = {}, .blue = {}, .text = text, .bold = bold, .italic = false,
                                .underline = false, .strikeout = false, .use_color = false,
                                .use_font_name = true, .use_font_size = true, .alignment = "", .angle = {}});
}

// A crosshair centred on the place, its arms a millimetre ruler (a longer
// mark every 5 mm), its number beside it.
void crosshair(platform::gdi::Handle dc, double col, double row, const std::string& number) {
  constexpr int kArm = 6;
  thinLine(dc, row, col - kArm, row, col + kArm);
  thinLine(dc, row - kArm, col, row + kArm, col);
  for (int mm = -kArm; mm <= kArm; ++mm) {
    if (mm == 0) continue;
    const double mark = mm % 5 == 0 ? 2.5 : 1.2;
    thinLine(dc, row, col + mm, row + mark, col + mm);
    thinLine(dc, row + mm, col, row + mm, col + mark);
  }
  words(dc, row - kArm, col + 2, number, 9, true);
}

}  // namespace

std::string printCalibrationSheet(const std::string& printer, const SheetFrame& frame) {
  const std::string name = platform::text::fromQString(QString::fromStdString(printer));
  const toolkit::PrinterSetup setup = internal::TK_PRINTER_SETPRINTERPROPERTIES(
      name, {.orientation = sp::DMORIENT_PORTRAIT, .paper_size = sp::DMPAPER_A4, .paper_length = kUnchanged,
             .paper_width = kUnchanged, .copies = kUnchanged, .default_source = kUnchanged, .quality = kUnchanged,
             .color = kUnchanged, .duplex = kUnchanged, .collate = kUnchanged});
  if (!setup.dc) return "the printer " + inQuotes(printer) + " cannot be used";
  const platform::gdi::Handle dc = setup.dc;
  // The sheet measures the printer as it is: no correction.
  sp::SetPlacementCorrection(dc, {});
  std::string failure;
  if (sp::StartDocW(dc, windowsText("labelsheet: calibración")) <= 0 || sp::StartPage(dc) <= 0) {
    failure = sp::documentError();
  } else {
    if (frame) frame(dc);
    crosshair(dc, kCrossX1, kCrossY1, "1");
    crosshair(dc, kCrossX2, kCrossY2, "2");
    const char* lines[] = {
        "Hoja de calibración de la impresora %1",
        "",
        "1. Mida con una regla, en milímetros, la distancia del centro de cada cruz",
        "    al borde izquierdo del papel (X) y al borde superior del papel (Y):",
        "    X1 e Y1 para la cruz 1 (arriba a la izquierda), X2 e Y2 para la cruz 2 (abajo a la derecha).",
        "2. Escriba las cuatro medidas en la ventana «Calibrar impresora», o en una terminal:",
        "    labelsheet --calibrate %1 --measured \"X1 Y1 X2 Y2\"",
        "    (por ejemplo \"11,0 19,0 201,0 264,0\").",
        "3. Desde entonces cada hoja impresa en esta impresora se corrige para que las",
        "    líneas caigan donde deben. Sin medir nada, la cruz 1 está a 10 mm y 20 mm,",
        "    y la cruz 2 a 200 mm y 265 mm de los bordes izquierdo y superior.",
    };
    double row = 62;
    for (const char* line : lines) {
      const QString text = QString::fromUtf8(line).replace(QStringLiteral("%1"), QString::fromStdString(printer));
      if (!text.isEmpty()) words(dc, row, 16, platform::text::fromQString(text), row == 62 ? 11 : 9, row == 62);
      row += 5.5;
    }
    if (sp::EndPage(dc) <= 0) failure = "the page could not be drawn";
  }
  if (sp::EndDoc(dc) <= 0 && failure.empty()) failure = sp::documentError();
  platform::gdi::DeleteDC(dc);
  if (!failure.empty()) {
    return "the calibration sheet was not printed on " + inQuotes(printer) + ": " +
           platform::text::toQString(failure).toStdString();
  }
  return {};
}

}  // namespace print
