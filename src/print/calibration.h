#pragma once
// Printer calibration: where a printer really puts a page, learned from a
// calibration sheet measured with a ruler, kept per printer in the user's
// configuration folder, and applied to every document started for that
// printer so that what is drawn lands where the layout puts it.
//
// The calibration sheet has two crosshairs at known places near opposite
// corners. A printer that shifts and stretches the page maps a place x on
// the sheet to scale * x + shift, on each axis; the four measured distances
// give both. Each measurement must lie on the sheet within 10 mm of where
// its crosshair is printed, and corrections beyond what a printer can
// plausibly need are refused, from a measurement and from the file alike.
//
// Numbers are written the same in every locale: with a decimal point for
// the command and the file, with a decimal comma for the window.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"

namespace print {

using PlacementCorrection = platform::spooler::PlacementCorrection;

// The crosshairs' centres, millimetres from the sheet's left and top edges.
inline constexpr double kCrossX1 = 10, kCrossY1 = 20, kCrossX2 = 200, kCrossY2 = 265;
// What a printer can plausibly need.
inline constexpr double kMostShift = 10;                       // millimetres
inline constexpr double kLeastScale = 0.95, kMostScale = 1.05;
// How far a measured crosshair may lie from where it is printed, and the
// sheet it must lie on (A4, millimetres).
inline constexpr double kMostOffCrosshair = 10;
inline constexpr double kSheetWidth = 210, kSheetHeight = 297;

// The four measured distances, millimetres.
struct Measurements {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Why measurements or a correction are refused.
enum class CorrectionProblem {
  None,
  NotFourNumbers,
  NotANumber,
  Negative,          // a measurement below 0
  OffTheSheet,       // beyond the sheet's width or height
  FarFromCrosshair,  // more than kMostOffCrosshair from where it is printed
  ShiftTooLarge,
  ScaleOutOfRange,
};

struct CorrectionOutcome {
  std::optional<PlacementCorrection> correction;  // none when refused
  CorrectionProblem problem = CorrectionProblem::None;
  // The word that is not a number, the axis ("x", "y"), or the number of
  // words given.
  std::string detail;
  std::string measurement{};  // the measurement refused: "X1", "Y1", "X2" or "Y2"
  double value = 0;           // its value
};

// A measurement as a person writes it: digits, with a decimal point or a
// decimal comma, optionally signed; nothing else.
std::optional<double> measuredNumber(const std::string& word);

// Reads four numbers separated by spaces or semicolons, each with a decimal
// point or a decimal comma ("11,0 19,0 201,0 264,0"), and computes the
// printer's correction from them.
CorrectionOutcome correctionFromText(const std::string& utf8);
CorrectionOutcome correctionFromMeasurements(const Measurements& measured);
// The refusal of a correction that is out of range; None when in range.
CorrectionOutcome checkedCorrection(const PlacementCorrection& correction);

// Why the outcome was refused, in English (the command) and in Spanish (the
// window); "" when it was not.
std::string problemText(const CorrectionOutcome& outcome);
std::string problemTextSpanish(const CorrectionOutcome& outcome);
// The correction in a line: "x: shift +1.00 mm, scale 100.00 %; y: ...".
std::string correctionText(const PlacementCorrection& correction);
std::string correctionTextSpanish(const PlacementCorrection& correction);

// ---- the corrections kept --------------------------------------------------
// Corrections are kept under the queue's own name, as CUPS names it (UTF-8).
// CUPS finds a queue whatever the case of its ASCII letters, so an entry
// kept under another spelling of the name (as earlier versions did) is the
// same queue's: it is found, and replaced when the queue's correction is
// kept or forgotten.
//
// The file that keeps them: printer-corrections in labelsheet's folder of
// the user's configuration folder ($XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config, as the XDG rules say).
std::string correctionsFile();

struct KeptCorrections {
  std::map<std::string, PlacementCorrection> printers;  // by the name kept (UTF-8)
  std::string problem;  // "" when the file is sound or absent; why it is refused
  std::string problem_spanish{};  // the same for the window
};
// The corrections kept; a damaged or foreign file keeps none and says why.
// The file is replaced whole, so a reader never sees a part of it.
KeptCorrections readKeptCorrections();

// The correction kept for a queue (its own name).
struct QueueCorrection {
  std::optional<PlacementCorrection> correction;  // none when none is kept or it is refused
  bool kept = false;                              // an entry names the queue (in any spelling)
  std::string problem;                            // "" when found or not kept; why it cannot be applied
  std::string problem_spanish{};
};
QueueCorrection correctionOf(const KeptCorrections& kept, const std::string& queue);

// Keeps a queue's correction (its own name), or forgets it (nothing:
// forgets), replacing the file whole under an exclusive lock, against the
// file as it is then; every entry under another spelling of the name goes.
// "" when done, else why not (and, when spanish is given, why not in
// Spanish there). A damaged or foreign file is left as it is.
std::string keepCorrection(const std::string& queue, const std::optional<PlacementCorrection>& correction,
                           std::string* spanish = nullptr);

// ---- applying them -----------------------------------------------------------
// Sets the kept correction of the printer context's queue on it for the
// documents started on it; a damaged file or a context that does not take
// it leaves the context uncorrected, after a warning through the program's
// services (a box in Spanish on the desktop, English lines on the
// command's standard error).
void applyKeptCorrection(platform::gdi::Handle dc);

// Prints the calibration sheet on the printer (UTF-8 name) uncorrected:
// frame is drawn first (the sheet's own lines, in millimetres, on the
// context), then the crosshairs, their rulers and the instructions. ""
// when printed, else why not.
using SheetFrame = std::function<void(platform::gdi::Handle dc)>;
std::string printCalibrationSheet(const std::string& printer, const SheetFrame& frame);

}  // namespace print
