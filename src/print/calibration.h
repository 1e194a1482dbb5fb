#pragma once
// Printer calibration: where a printer really puts a page, learned from a
// calibration sheet measured with a ruler, kept per printer in the user's
// configuration folder, and applied to every document started for that
// printer so that what is drawn lands where the layout puts it.
//
// The calibration sheet has two crosshairs at known places near opposite
// corners. A printer that shifts and stretches the page maps a place x on
// the sheet to scale * x + shift, on each axis; the four measured distances
// give both. Corrections beyond what a printer can plausibly need are
// refused, from a measurement and from the file alike.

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

// The four measured distances, millimetres.
struct Measurements {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Why measurements or a correction are refused.
enum class CorrectionProblem { None, NotFourNumbers, NotANumber, ShiftTooLarge, ScaleOutOfRange };

struct CorrectionOutcome {
  std::optional<PlacementCorrection> correction;  // none when refused
  CorrectionProblem problem = CorrectionProblem::None;
  std::string detail;  // the word that is not a number, or the axis ("x", "y")
};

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
// The file that keeps them: printer-corrections in labelsheet's folder of
// the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
std::string correctionsFile();

struct KeptCorrections {
  std::map<std::string, PlacementCorrection> printers;  // by CUPS printer name (UTF-8)
  std::string problem;  // "" when the file is sound or absent; why it is refused
};
// The corrections kept; a damaged or foreign file keeps none and says why.
KeptCorrections readKeptCorrections();

// Keeps a printer's correction, or forgets it (nothing: forgets), replacing
// the file whole; "" when done, else why not. A damaged or foreign file is
// left as it is.
std::string keepCorrection(const std::string& printer, const std::optional<PlacementCorrection>& correction);

// ---- applying them -----------------------------------------------------------
// Where the warning goes that a printer's correction cannot be applied
// (printing goes on uncorrected). By default a line on standard error.
using CorrectionWarning = std::function<void(const std::string& printer, const std::string& why)>;
void setCorrectionWarning(CorrectionWarning warning);

// Sets the kept correction of the printer (Windows-1252 name) on its device
// context for the documents started on it; a damaged file or a context that
// does not take it leaves the context uncorrected after the warning.
void applyKeptCorrection(platform::gdi::Handle dc, const std::string& printer);

// Prints the calibration sheet on the printer (UTF-8 name) uncorrected:
// frame is drawn first (the sheet's own lines, in millimetres, on the
// context), then the crosshairs, their rulers and the instructions. ""
// when printed, else why not.
using SheetFrame = std::function<void(platform::gdi::Handle dc)>;
std::string printCalibrationSheet(const std::string& printer, const SheetFrame& frame);

}  // namespace print
