/*
 * Corrects where a printer puts things on the paper. A calibration sheet with two crosshairs is
 * printed uncorrected, the user measures both from the paper's left and top edges, and the four
 * numbers become a scale and a shift for each axis. These are checked against fixed limits and
 * kept per CUPS queue in a text file in the user's configuration folder. When a job gets its
 * printer context, the file is read again and the queue's correction is set on that context. A
 * damaged file or an ambiguous queue name leads to a warning and an uncorrected print, not to a
 * guess. Problems are worded in English and in Spanish side by side.
 */
#include "print/calibration.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"
#include "print/primitives.h"
#include "print/printer.h"

namespace print {

namespace sp = platform::spooler;

namespace {

// A file whose first line differs from this by even one character is refused by
// readKeptCorrections, so changing the text makes the files already kept unreadable.
constexpr const char* kFileHeader = "labelsheet printer corrections 1";
// Far more than any number of printers needs: anything larger is not ours.
constexpr qint64 kMostFileBytes = 256 * 1024;

// What detail holds depends on the problem: the axis for a range problem, the word that is no
// number, the count of words given, or the crosshair's printed place. Callers add measurement and
// value where a single reading is to blame.
CorrectionOutcome refused(CorrectionProblem problem, std::string detail = {}) {
  return {.correction = std::nullopt,
          .problem = problem,
          .detail = std::move(detail),
          .measurement = {},
          .value = 0};
}

// A number as this program writes it in the file: C locale, point.
std::optional<double> fileNumber(const std::string& word) {
  // from_chars stops at the first character it cannot use, so the end is compared to refuse
  // "1.0mm". It does accept "inf" and "nan", which the last test refuses.
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Numbers for people, the same in every locale (printf follows the
// locale's decimal separator): the shortest form that reads back, or a
// fixed number of decimals, optionally with its sign.
std::string shortest(double value) {
  // Without a precision to_chars writes only the digits needed: 11.0 becomes "11" and 0.15 stays
  // "0.15".
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string fixed(double value, bool sign) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  std::string out(text, written.ptr);
  // A small negative value such as -0.001 rounds to "-0.00". The minus is dropped before the sign
  // is added, so that it comes out as "+0.00" and not as a negative zero.
  if (out == "-0.00") out = "0.00";
  if (sign && out.front() != '-') out.insert(0, "+");
  return out;
}

// Changes every point in the text, so it is given single numbers and not whole sentences, whose
// full stops would become commas too.
std::string withComma(std::string text) {
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

// CUPS compares queue names without regard to the case of ASCII letters.
bool sameQueue(const std::string& a, const std::string& b) {
  // Bytes outside A to Z are compared as they are, whatever the locale: "Label_A4" and "label_a4"
  // are the same queue, while accented letters in different cases are not.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

// A CUPS printer name as the file keeps it: printable, without spaces.
bool keepableName(const std::string& name) {
  // The file separates its fields by white space and takes a line starting with # as a remark, so
  // a name holding either could not be read back. The bytes are taken as unsigned because UTF-8
  // bytes above 0x7F would be negative in a signed char and fail the test against the space.
  if (name.empty() || name.size() > 127) return false;
  for (unsigned char c : name) {
    if (c <= ' ' || c == 0x7F || c == '#') return false;
  }
  return true;
}

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// The system's reason for a failure, UTF-8.
std::string systemText(const platform::files::Result& result) {
  return QString::fromLocal8Bit(result.reason()).toStdString();
}

// The kept correction of printer cannot be applied: printing goes on
// uncorrected, and the user is told. In Unicode: the printer's name is
// CUPS's, in any script.
void warnUncorrected(const std::string& printer, const QueueCorrection& found) {
  // One call of arg fills both places, so a "%2" that happens to stand in the printer's name is
  // not taken for the place of the problem.
  platform::services().messageBox(
      {.text = QStringLiteral("La corrección guardada de la impresora %1 no se aplica: %2\n\n"
                              "La hoja se imprime sin corrección.")
                   .arg(QString::fromStdString(printer), QString::fromStdString(found.problem_spanish))
                   .toStdString(),
       .title = "Aviso",
       .icon = platform::BoxIcon::Information,
       .utf8 = true,
       .commandText = "warning: the correction of the printer " + printer + " is not applied: " + found.problem +
                      "\nwarning: printing on " + printer + " uncorrected"});
}

}  // namespace

// The one set of limits for corrections from measurements, from the file and on their way into it.
// The x axis is tested before y and the scale before the shift, and only the first failure is
// reported. The isfinite tests are needed because NaN compares false with both limits and would
// pass.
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
  return {.correction = c, .problem = CorrectionProblem::None, .detail = {}, .measurement = {}, .value = 0};
}

// Reads a number as a person types it: "11", "11,0", "11.0" and "+11" are taken, while ".5", "11."
// and "1e3" are not. The plus sign is removed because from_chars does not accept one. A number too
// large for a double passes the pattern but fails in from_chars, and gives none as well.
std::optional<double> measuredNumber(const std::string& text) {
  static const std::regex kNumber(R"([+-]?[0-9]+([.,][0-9]+)?)");
  if (!std::regex_match(text, kNumber)) return std::nullopt;
  std::string word = text;
  for (char& c : word) {
    if (c == ',') c = '.';
  }
  if (word.front() == '+') word.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

CorrectionOutcome correctionFromMeasurements(const Measurements& m) {
  // Each crosshair measured where it can be: a number far from its
  // crosshair is a misreading (another edge, a misplaced ruler), not a
  // printer's error, whatever correction it would give.
  struct Measured {
    const char* name;
    double value, printed, sheet;
  };
  const Measured measured[] = {{"X1", m.x1, kCrossX1, kSheetWidth},
                               {"Y1", m.y1, kCrossY1, kSheetHeight},
                               {"X2", m.x2, kCrossX2, kSheetWidth},
                               {"Y2", m.y2, kCrossY2, kSheetHeight}};
  for (const Measured& one : measured) {
    CorrectionProblem problem = CorrectionProblem::None;
    // Infinity and NaN are refused here along with negative values, so the comparisons that follow
    // see ordinary numbers only.
    if (!std::isfinite(one.value) || one.value < 0) {
      problem = CorrectionProblem::Negative;
    } else if (one.value > one.sheet) {
      problem = CorrectionProblem::OffTheSheet;
    } else if (std::fabs(one.value - one.printed) > kMostOffCrosshair) {
      problem = CorrectionProblem::FarFromCrosshair;
    }
    if (problem != CorrectionProblem::None) {
      // The detail is the place where the crosshair is printed, which the text for
      // FarFromCrosshair quotes; the other two problems do not use it.
      CorrectionOutcome outcome = refused(problem, shortest(one.printed));
      outcome.measurement = one.name;
      outcome.value = one.value;
      return outcome;
    }
  }
  // Each axis solves printed = scale * laid out + shift for its two crosshairs. They are laid out
  // at 10 and 200 mm across: measured at 11 and 201, the scale is 190 / 190 = 1 and the shift 11 -
  // 10 = +1 mm. Measured at 10 and 199, the scale is 189 / 190 = 0.9947 and the shift 10 - 9.947 =
  // 0.053 mm. The shift needs the scale, so it comes second.
  PlacementCorrection c;
  c.scale_x = (m.x2 - m.x1) / (kCrossX2 - kCrossX1);
  c.shift_x = m.x1 - c.scale_x * kCrossX1;
  c.scale_y = (m.y2 - m.y1) / (kCrossY2 - kCrossY1);
  c.shift_y = m.y1 - c.scale_y * kCrossY1;
  return checkedCorrection(c);
}

// The comma is a decimal separator here and does not part the numbers: "11,0 19,0;201,0 264,0"
// gives four words, but "11,19,201,264" gives one and is refused with the count 1. The order is X1
// Y1 X2 Y2.
CorrectionOutcome correctionFromText(const std::string& utf8) {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise not reach the list. Empty words are
  // skipped, so several separators in a row count as one.
  for (char c : utf8 + " ") {
    if (c == ' ' || c == ';' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word += c;
    }
  }
  if (words.size() != 4) return refused(CorrectionProblem::NotFourNumbers, std::to_string(words.size()));
  double values[4];
  const char* names[4] = {"X1", "Y1", "X2", "Y2"};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<double> value = measuredNumber(words[i]);
    if (!value) {
      CorrectionOutcome outcome = refused(CorrectionProblem::NotANumber, words[i]);
      outcome.measurement = names[i];
      return outcome;
    }
    values[i] = *value;
  }
  return correctionFromMeasurements({values[0], values[1], values[2], values[3]});
}

namespace {

// The measurement must not be empty, as its first letter is read. The problem texts call this only
// for problems that correctionFromMeasurements reports, and there it fills in the measurement's
// name.
const char* edgeOf(const std::string& measurement) { return measurement.front() == 'X' ? "left" : "top"; }
const char* spanishEdgeOf(const std::string& measurement) {
  return measurement.front() == 'X' ? "izquierdo" : "superior";
}

}  // namespace

// Gives an empty text for None, so a caller can take an empty string as no problem. The limits are
// computed from the same constants checkedCorrection tests, so the text follows when those change.
std::string problemText(const CorrectionOutcome& o) {
  const std::string limits = "at most " + shortest(kMostShift) + " mm of shift and a scale from " +
                             shortest(kLeastScale * 100) + " to " + shortest(kMostScale * 100) + " %";
  const std::string measured = o.measurement + " " + shortest(o.value) + " mm";
  switch (o.problem) {
    case CorrectionProblem::None: return {};
    case CorrectionProblem::NotFourNumbers:
      return "give the four measurements X1 Y1 X2 Y2 in millimetres, separated by spaces or semicolons (" +
             o.detail + " given)";
    case CorrectionProblem::NotANumber:
      return inQuotes(o.detail) + " is not a measurement in millimetres (such as 11.0 or 11,0)";
    case CorrectionProblem::Negative:
      return measured + " is negative: measure from the paper's " + edgeOf(o.measurement) + " edge";
    case CorrectionProblem::OffTheSheet:
      return measured + " lies beyond the A4 sheet (" + shortest(kSheetWidth) + " x " +
             shortest(kSheetHeight) + " mm): measure from the paper's " + edgeOf(o.measurement) + " edge";
    case CorrectionProblem::FarFromCrosshair:
      // The measurement's name without its letter is the number printed beside the crosshair: "X2"
      // speaks of crosshair 2.
      return measured + " is more than " + shortest(kMostOffCrosshair) + " mm from where crosshair " +
             o.measurement.substr(1) + " is printed (" + o.detail + " mm): measure again from the paper's " +
             edgeOf(o.measurement) + " edge";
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
  const std::string limits =
      "como mucho " + withComma(shortest(kMostShift)) + " mm de desplazamiento y una escala del " +
      withComma(shortest(kLeastScale * 100)) + " al " + withComma(shortest(kMostScale * 100)) + " %";
  // Means something only for the two range problems, whose detail is "x" or "y". For the others
  // the detail holds something else and this word is not used.
  const std::string axis = o.detail == "x" ? "horizontal" : "vertical";
  const std::string measured = o.measurement + " (" + withComma(shortest(o.value)) + " mm)";
  switch (o.problem) {
    case CorrectionProblem::None: return {};
    case CorrectionProblem::NotFourNumbers:
      return "Escriba las cuatro medidas X1, Y1, X2 e Y2 en milímetros.";
    case CorrectionProblem::NotANumber:
      return inQuotes(o.detail) + " no es una medida en milímetros (" + o.measurement +
             "): escriba solo el número, por ejemplo 11,0.";
    case CorrectionProblem::Negative:
      return measured + " es negativa. Mida desde el borde " + spanishEdgeOf(o.measurement) + " del papel.";
    case CorrectionProblem::OffTheSheet:
      return measured + " cae fuera de la hoja A4 (" + withComma(shortest(kSheetWidth)) + " × " +
             withComma(shortest(kSheetHeight)) + " mm). Mida desde el borde " + spanishEdgeOf(o.measurement) +
             " del papel.";
    case CorrectionProblem::FarFromCrosshair:
      return measured + " está a más de " + withComma(shortest(kMostOffCrosshair)) +
             " mm de donde se imprime la cruz " + o.measurement.substr(1) + " (" + withComma(o.detail) +
             " mm). Mida de nuevo desde el borde " + spanishEdgeOf(o.measurement) + " del papel.";
    case CorrectionProblem::ShiftTooLarge:
      return "Las medidas dan un desplazamiento " + axis + " mayor del que una impresora puede necesitar (" +
             limits + "). Mida de nuevo desde los bordes izquierdo y superior del papel.";
    case CorrectionProblem::ScaleOutOfRange:
      return "Las medidas dan una escala " + axis + " fuera de lo que una impresora puede necesitar (" +
             limits + "). Mida de nuevo desde los bordes izquierdo y superior del papel.";
  }
  return {};
}

// For people only: the two decimals shown are not what the file keeps. A scale of 1 with a shift
// of 1 reads "shift +1.00 mm, scale 100.00 %".
std::string correctionText(const PlacementCorrection& c) {
  return "x: shift " + fixed(c.shift_x, true) + " mm, scale " + fixed(c.scale_x * 100, false) +
         " %; y: shift " + fixed(c.shift_y, true) + " mm, scale " + fixed(c.scale_y * 100, false) + " %";
}

std::string correctionTextSpanish(const PlacementCorrection& c) {
  return "Horizontal: desplazamiento " + withComma(fixed(c.shift_x, true)) + " mm, escala " +
         withComma(fixed(c.scale_x * 100, false)) + " %\nVertical: desplazamiento " +
         withComma(fixed(c.shift_y, true)) + " mm, escala " + withComma(fixed(c.scale_y * 100, false)) + " %";
}

// ---- the corrections kept --------------------------------------------------

std::string correctionsFile() {
  // A relative XDG_CONFIG_HOME would name another folder from each working
  // folder; the XDG rules say to ignore it.
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset variable reads as an empty string, which does not start with a slash either, so it
  // leads to the same folder under the home folder.
  if (!folder.startsWith(QLatin1Char('/'))) folder = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(folder + QStringLiteral("/labelsheet/printer-corrections")).toStdString();
}

// A missing file means that nothing has been kept yet and is no problem. Anything wrong in an
// existing file voids all of it: the printers read so far are dropped and the problem is set, so
// that no caller works with half a file.
KeptCorrections readKeptCorrections() {
  KeptCorrections kept;
  const std::string path = correctionsFile();
  QFile file(QString::fromStdString(path));
  if (!file.exists()) return kept;
  const auto damaged = [&](const std::string& why, const std::string& porque) {
    kept.printers.clear();
    kept.problem = "the file " + path + " " + why;
    kept.problem_spanish = "El archivo " + path + " " + porque;
    return kept;
  };
  if (!file.open(QIODevice::ReadOnly)) {
    const std::string reason = file.errorString().toStdString();
    return damaged("cannot be read: " + reason, "no se puede leer: " + reason);
  }
  const std::string notOurs = "is not a file of printer corrections";
  const std::string noEsNuestro = "no es un archivo de correcciones de impresora";
  // The size is tested before reading, so that a huge file is not brought into memory.
  if (file.size() > kMostFileBytes)
    return damaged(notOurs + " (it is too large)", noEsNuestro + " (es demasiado grande)");
  const QByteArray bytes = file.readAll();
  // readAll returns what it got when reading fails midway. Without this comparison a file cut
  // short at a line's end would pass as one that keeps fewer printers.
  if (bytes.size() != file.size()) return damaged("cannot be read whole", "no se puede leer entero");
  std::istringstream lines(bytes.toStdString());
  std::string line;
  if (!std::getline(lines, line) || line != kFileHeader) {
    return damaged(notOurs + " (its first line is not \"" + kFileHeader + "\")",
                   noEsNuestro + " (su primera línea no es «" + kFileHeader + "»)");
  }
  int number = 1;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line.front() == '#') continue;
    std::istringstream fields(line);
    std::string name, words[4], extra;
    fields >> name >> words[0] >> words[1] >> words[2] >> words[3];
    const std::string at = "is damaged: line " + std::to_string(number);
    const std::string en = "está dañado: la línea " + std::to_string(number);
    // An empty fourth word means too few fields, and a further word that can be read means too
    // many. A line holding only spaces is not empty for the test above and is refused here.
    if (words[3].empty() || (fields >> extra)) {
      return damaged(at + " is not a printer and four numbers", en + " no es una impresora y cuatro números");
    }
    if (!keepableName(name)) return damaged(at + " does not name a printer", en + " no nombra una impresora");
    PlacementCorrection c;
    // The order of the fields on a line. keepCorrection writes them in this same order; changing
    // only one of the two would swap scales and shifts.
    double* values[4] = {&c.scale_x, &c.shift_x, &c.scale_y, &c.shift_y};
    for (int i = 0; i < 4; ++i) {
      const std::optional<double> value = fileNumber(words[i]);
      if (!value) {
        return damaged(at + " has " + inQuotes(words[i]) + ", which is not a number",
                       en + " tiene «" + words[i] + "», que no es un número");
      }
      *values[i] = *value;
    }
    // The file can be edited by hand, so its numbers must pass the same limits as measured ones.
    if (const CorrectionOutcome checked = checkedCorrection(c); !checked.correction) {
      return damaged("is refused: line " + std::to_string(number) + " keeps a correction for " + name +
                         " beyond what a printer can plausibly need (at most " + shortest(kMostShift) +
                         " mm of shift and a scale from " + shortest(kLeastScale * 100) + " to " +
                         shortest(kMostScale * 100) + " %)",
                     "no se usa: la línea " + std::to_string(number) + " guarda para " + name +
                         " una corrección mayor de la que una impresora puede necesitar (como mucho " +
                         withComma(shortest(kMostShift)) + " mm de desplazamiento y una escala del " +
                         withComma(shortest(kLeastScale * 100)) + " al " +
                         withComma(shortest(kMostScale * 100)) + " %)");
    }
    // Only the identical name counts as a repeat here. Names that differ in case both stay in the
    // map, and correctionOf deals with them when the queue is asked for.
    if (!kept.printers.emplace(name, c).second) {
      return damaged(at + " names " + name + " a second time", en + " nombra " + name + " por segunda vez");
    }
  }
  return kept;
}

// Looks for the exact name first and only then for other spellings. With "Office" and "OFFICE"
// kept, the queue "Office" gets its own correction, while "office" matches both and gets a problem
// and no correction, though kept is true. A queue without an entry has neither correction nor
// problem. A damaged file passes its problem on for any queue.
QueueCorrection correctionOf(const KeptCorrections& kept, const std::string& queue) {
  QueueCorrection found;
  if (!kept.problem.empty()) {
    found.problem = kept.problem;
    found.problem_spanish = kept.problem_spanish;
    return found;
  }
  if (const auto exact = kept.printers.find(queue); exact != kept.printers.end()) {
    found.kept = true;
    found.correction = exact->second;
    return found;
  }
  std::vector<std::string> spellings;
  for (const auto& [name, correction] : kept.printers) {
    if (!sameQueue(name, queue)) continue;
    spellings.push_back(name);
    // Overwritten by each further match, so the value stands only when there is a single one.
    found.correction = correction;
  }
  found.kept = !spellings.empty();
  if (spellings.size() > 1) {
    // Which of them the user meant last cannot be told.
    found.correction.reset();
    std::string names;
    for (const std::string& name : spellings) names += (names.empty() ? "" : ", ") + name;
    found.problem = "the file " + correctionsFile() + " keeps corrections for " + names + ", all the queue " +
                    queue + "; keep its correction again (labelsheet --calibrate " + queue +
                    " --measured ...)";
    found.problem_spanish = "El archivo " + correctionsFile() + " guarda correcciones para " + names +
                            ", que son todas la impresora " + queue + ". Guarde de nuevo su corrección.";
  }
  return found;
}

// Keeps the queue's correction or, given none, removes it. An empty return means success;
// otherwise the English reason is returned and the Spanish one is stored if the pointer is not
// null. On success the Spanish text is left untouched. The name and the correction are checked
// before anything is made on disk.
std::string keepCorrection(const std::string& queue, const std::optional<PlacementCorrection>& correction,
                           std::string* spanish) {
  const auto failed = [&](const std::string& english, const std::string& inSpanish) {
    if (spanish) *spanish = inSpanish;
    return english;
  };
  if (!keepableName(queue)) {
    return failed(inQuotes(queue) + " is not the name of a CUPS printer",
                  "«" + queue + "» no es el nombre de una impresora de CUPS.");
  }
  if (correction) {
    if (const CorrectionOutcome checked = checkedCorrection(*correction); !checked.correction) {
      return failed(problemText(checked), problemTextSpanish(checked));
    }
  }
  const std::string path = correctionsFile();
  // The path without its last part. The folder has to exist before the lock is taken, because the
  // lock file lies in it; mkpath also succeeds when the folder is already there.
  const QString folder = QString::fromStdString(path).section(QLatin1Char('/'), 0, -2);
  if (!QDir().mkpath(folder)) {
    return failed("the folder " + folder.toStdString() + " cannot be made",
                  "No se puede crear la carpeta " + folder.toStdString() + ".");
  }
  // Another process may change the file between reading and writing it:
  // the whole change is made under the lock, against the file as it is.
  platform::files::ExclusiveLock lock;
  // The lock is declared outside the condition so that it lives until the function returns, past
  // the writing at the end. applyKeptCorrection reads the file without taking it.
  if (const platform::files::Result locked = platform::files::ExclusiveLock::take(path + ".lock", lock);
      !locked) {
    return failed("the file " + path + ".lock cannot be locked: " + systemText(locked),
                  "No se puede bloquear el archivo " + path + ".lock: " + systemText(locked) + ".");
  }
  KeptCorrections kept = readKeptCorrections();
  // A damaged file is left as it is. Its printers were cleared on reading, so writing now would
  // lose the corrections of the others.
  if (!kept.problem.empty()) {
    return failed(kept.problem + "; remove it to keep corrections again",
                  kept.problem_spanish + ". Bórrelo para volver a guardar correcciones.");
  }
  // Every spelling of the queue goes before the new entry is added, which settles the ambiguity
  // correctionOf reports. When a correction is removed the file is still written, if need be with
  // only its header and remark.
  std::erase_if(kept.printers, [&](const auto& entry) { return sameQueue(entry.first, queue); });
  if (correction) kept.printers[queue] = *correction;
  std::string text = std::string(kFileHeader) +
                     "\n# printer, then per axis the scale and the shift (mm) the printer applies: "
                     "printed = scale * laid out + shift\n";
  for (const auto& [name, c] : kept.printers) {
    text += name;
    // to_chars writes the shortest digits that fileNumber reads back as the very same double, with
    // a point in any locale. A printer that only shifts by +1 mm across and -1 mm down gets the
    // line "Office 1 1 1 -1".
    for (double value : {c.scale_x, c.shift_x, c.scale_y, c.shift_y}) {
      char number[64];
      const auto written = std::to_chars(number, number + sizeof number, value);
      text += " " + std::string(number, written.ptr);
    }
    text += "\n";
  }
  if (const platform::files::Result written = platform::files::replaceFile(path, text); !written) {
    return failed("the file " + path + " cannot be written: " + systemText(written),
                  "No se puede escribir el archivo " + path + ": " + systemText(written) + ".");
  }
  return {};
}

// ---- applying them -----------------------------------------------------------

void applyKeptCorrection(platform::gdi::Handle dc) {
  // The context's own queue name: the name the job was given may be
  // spelled in another case.
  const std::string queue = sp::PrinterNameOf(dc);
  // Without a queue name there is nothing to look up, and the context is left as it is. Otherwise
  // the file is read on each call, so a correction kept while the program runs holds from the next
  // context on.
  if (queue.empty()) return;
  const QueueCorrection found = correctionOf(readKeptCorrections(), queue);
  if (!found.problem.empty()) warnUncorrected(queue, found);
  // Set even when nothing was found: the default value means no correction, and replaces whatever
  // the context had before.
  sp::SetPlacementCorrection(dc, found.correction.value_or(PlacementCorrection{}));
}

}  // namespace print

namespace print {

namespace {

std::string windowsText(const char* utf8) { return platform::text::fromQString(QString::fromUtf8(utf8)); }

namespace gdi = platform::gdi;

// Takes the row before the column, while crosshair takes the column first.
void thinLine(platform::gdi::Handle dc, double row, double col, double toRow, double toCol) {
  internal::TK_PRINTER_H_LINE({.dc = dc, .row = row, .col = col, .to_row = toRow, .to_col = toCol,
                               .pen_width = 0.15, .red = {}, .green = {}, .blue = {}, .use_pen_width = true,
                               .use_color = false});
}

// A line of the sheet's text in Arial, its top at row mm. Drawn in Unicode:
// the printer's name is CUPS's, which Windows-1252 may not hold, and the
// user types it from here.
void words(gdi::Handle dc, double row, double col, const QString& text, int points, bool bold) {
  // Turns millimetres from the paper's edge into device pixels. The device's origin is the corner
  // of the printable area, so the unprintable margin is subtracted: 16 mm at 600 dpi is 378
  // pixels, and with an offset of 100 the text starts at 278. Without this the sheet's text would
  // move with each printer's margin.
  const auto pixels = [dc](double mm, int dpiIndex, int offsetIndex) {
    return static_cast<int>(std::lround(mm * gdi::GetDeviceCaps(dc, dpiIndex) / 25.4)) -
           gdi::GetDeviceCaps(dc, offsetIndex);
  };
  gdi::LogFont font;
  // A point is 1/72 inch, so 9 points at 600 dpi are 75 pixels. The negative sign makes GDI take
  // the value as the height of the characters and not of the whole line cell.
  font.height = -static_cast<int>(std::lround(points * gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY) / 72.0));
  font.weight = bold ? 700 : 400;
  font.faceName = u"Arial";
  const gdi::Handle handle = gdi::CreateFontIndirectW(font);
  // Without a font this line of text is left out and the rest of the sheet is still drawn.
  if (!handle) return;
  const gdi::Handle previous = gdi::SelectObject(dc, handle);
  gdi::SetTextColor(dc, gdi::rgb(0, 0, 0));
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  gdi::TextOutW(dc, pixels(col, gdi::LOGPIXELSX, gdi::PHYSICALOFFSETX),
                pixels(row, gdi::LOGPIXELSY, gdi::PHYSICALOFFSETY), text.toStdU16String());
  // A font must not be deleted while it is selected in a context, so the previous one is put back
  // first.
  if (previous) gdi::SelectObject(dc, previous);
  gdi::DeleteObject(handle);
}

// A crosshair centred on the place, its arms a millimetre ruler (a longer
// mark every 5 mm), its number beside it.
void crosshair(platform::gdi::Handle dc, double col, double row, const std::string& number) {
  constexpr int kArm = 6;
  thinLine(dc, row, col - kArm, row, col + kArm);
  thinLine(dc, row - kArm, col, row + kArm, col);
  for (int mm = -kArm; mm <= kArm; ++mm) {
    if (mm == 0) continue;
    // The remainder of -5 by 5 is 0 in C++ too, so both halves of each arm get their longer mark.
    // The marks hang below the horizontal arm and stand to the right of the vertical one.
    const double mark = mm % 5 == 0 ? 2.5 : 1.2;
    thinLine(dc, row, col + mm, row + mark, col + mm);
    thinLine(dc, row + mm, col, row + mm, col + mark);
  }
  words(dc, row - kArm, col + 2, QString::fromStdString(number), 9, true);
}

}  // namespace

// Returns an empty string when the sheet was printed, otherwise the reason in English. Portrait A4
// is asked for because the crosshairs' places and the measurement limits are those of an A4 sheet;
// the other settings are passed as unchanged.
std::string printCalibrationSheet(const std::string& printer, const SheetFrame& frame) {
  const toolkit::PrinterSetup setup =
      internal::TK_PRINTER_SETPRINTERPROPERTIES(printer, {.orientation = sp::DMORIENT_PORTRAIT,
                                                          .paper_size = sp::DMPAPER_A4,
                                                          .paper_length = kUnchanged,
                                                          .paper_width = kUnchanged,
                                                          .copies = kUnchanged,
                                                          .default_source = kUnchanged,
                                                          .quality = kUnchanged,
                                                          .color = kUnchanged,
                                                          .duplex = kUnchanged,
                                                          .collate = kUnchanged});
  if (!setup.dc) return "the printer " + inQuotes(printer) + " cannot be used";
  const platform::gdi::Handle dc = setup.dc;
  // The sheet measures the printer as it is: no correction.
  sp::SetPlacementCorrection(dc, {});
  std::string failure;
  // The page is started only if the document was. The error is read at once, before the EndDoc
  // below makes another call to the spooler.
  if (sp::StartDocW(dc, windowsText("labelsheet: calibración")) <= 0 || sp::StartPage(dc) <= 0) {
    failure = sp::documentError();
  } else {
    if (frame) frame(dc);
    // The same constants from which correctionFromMeasurements computes, so the sheet and the
    // arithmetic agree. The instructions below name these places as plain numbers, 10, 20, 200 and
    // 265 mm, and have to be changed along with the constants.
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
      // replace leaves a line without "%1" as it is, so the same call serves every line.
      const QString text = QString::fromUtf8(line).replace(QStringLiteral("%1"), QString::fromUtf8(printer));
      // Only the first line is at row 62 and becomes the larger, bold title; the comparison is
      // exact because the row starts at 62 and only grows. An empty line draws nothing but still
      // moves down, so the first step starts at 73 mm and the eleventh line stands at 117 mm.
      if (!text.isEmpty()) words(dc, row, 16, text, row == 62 ? 11 : 9, row == 62);
      row += 5.5;
    }
    if (sp::EndPage(dc) <= 0) failure = "the page could not be drawn";
  }
  // Called after a failed start or page as well. Its own error counts only if there was none
  // before, so the first reason is the one reported. The context is then deleted on success and
  // failure alike.
  if (sp::EndDoc(dc) <= 0 && failure.empty()) failure = sp::documentError();
  platform::gdi::DeleteDC(dc);
  if (!failure.empty()) {
    return "the calibration sheet was not printed on " + inQuotes(printer) + ": " +
           platform::text::toQString(failure).toStdString();
  }
  return {};
}

}  // namespace print
