#pragma once
// The spooler stand-in over CUPS: the calls that the print engine makes to
// open a printer, read its information and settings, merge a request into
// them, learn what a printer context can do, and hand a finished document to
// the printer. Where the machine offers no destination at all (no CUPS
// server, or one without queues) a built-in printer named "PDF" stands in and
// writes each document as a new PDF file (builtinPrinterFolder()).
//
// Printer names are UTF-8, as CUPS names its queues: a queue whose name
// Windows-1252 cannot hold is printed to like any other. CUPS finds a queue
// whatever the case of the name asked for (in ASCII letters); an open
// printer, and a printer context, carry the queue's own name.
//
// How each call is played by CUPS:
//
// | call                              | CUPS                                              | fails when                       |
// |-----------------------------------|---------------------------------------------------|----------------------------------|
// | defaultPrinterName                | cupsGetNamedDest(NULL) (PRINTER, LPDEST, lpoptions)| no default: ""                   |
// | OpenPrinterW                      | cupsGetNamedDest(name)                            | no destination of that name      |
// | GetPrinterW, size query           | cupsConnectDest to the destination's server       | the server does not answer       |
// | GetPrinterW, buffer               | the information record is allocated               | no memory                        |
// | GetPrinterW, read                 | cupsCopyDestInfo                                  | no information comes back        |
// | PRINTER_INFO_2.pDevMode           | the *-default attributes of the information       | absent when media-default is     |
// | DocumentPropertiesW, size         | Get-Printer-Attributes (job template) answered    | no answer                        |
// | DocumentPropertiesW, OUT          | the defaults of that answer                       | no media default in it           |
// | supported fields (dmFields)       | cupsFindDestSupported per option                  |                                  |
// | DocumentPropertiesW, IN|OUT       | cupsCheckDestSupported(option, value) per field,  | a value the destination does     |
// |                                   | cupsGetDestMediaByName/BySize for the paper       | not offer                        |
// | printerCaps (GetDeviceCaps)       | the media's size and margins, printer-resolution  |                                  |
// | submitDocument (StartDoc..EndDoc) | cupsCreateDestJob, cupsStartDestDocument,         | refused: job id 0                |
// |                                   | cupsWriteRequestData, cupsFinishDestDocument      |                                  |

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/spooler/devmode.h"

namespace platform::spooler {

inline constexpr const char* kBuiltinPrinterName = "PDF";

// The default destination's name; "PDF" when the machine offers no
// destination at all; "" when there are destinations but none is default.
std::string defaultPrinterName();

// Every printer's name, the default first; the built-in printer's alone
// when it stands in.
std::vector<std::string> printerNames();

// Whether a text can name a printer at all: UTF-8 without control
// characters, not empty.
bool isPrinterName(std::string_view utf8);

// The queue's own name for a name CUPS finds (in whatever case it is
// asked); "" when no printer has that name.
std::string queueName(const std::string& name);

// The printing system's address (cupsServer) when it cannot be reached or
// does not answer within the time limits; "" when it answers.
std::string unreachableScheduler();

// True when the built-in printer stands in (no CUPS destination at all).
bool builtinPrinterActive();

// Where the built-in printer writes its documents.
std::string builtinPrinterFolder();

class PrinterConnection;  // an open printer

struct PrinterCloser {
  void operator()(PrinterConnection* printer) const;
};
using Printer = std::unique_ptr<PrinterConnection, PrinterCloser>;

// Opens a printer by name; empty when none has that name.
Printer OpenPrinterW(const std::string& name);

struct PrinterInfo2 {
  std::string printerName;  // the queue's own name
  std::optional<DevMode> devMode;  // the printer's settings, when it reports them
};

enum class InfoResult { Ok, SizeUnknown, NoMemory, Unreadable };
InfoResult GetPrinterW(PrinterConnection& printer, PrinterInfo2& info);

// DocumentPropertiesW with mode 0: the size of the settings record, 0 or less
// when it cannot be learned.
int DocumentPropertiesSize(PrinterConnection& printer);
// DocumentPropertiesW with DM_OUT_BUFFER: the driver's defaults.
bool DocumentPropertiesDefaults(PrinterConnection& printer, DevMode& out);
// The fields the printer supports at all (the dmFields of its settings).
std::uint32_t supportedFields(PrinterConnection& printer);
// DocumentPropertiesW with DM_IN_BUFFER | DM_OUT_BUFFER: merges the fields
// named in request.dmFields into the printer's settings; false when the
// printer refuses a value. On success, settings holds the final record.
bool DocumentPropertiesMerge(PrinterConnection& printer, const DevMode& request, DevMode& settings);

// What a device context on this printer with these settings can do.
std::optional<gdi::DeviceCaps> printerCaps(PrinterConnection& printer, const DevMode& settings);

// Sends a finished PDF document to the named printer as one job titled
// title, with the settings' job options; the job id, 0 when refused.
int submitDocument(const std::string& printerName, const DevMode& settings,
                   const std::string& pdfPath, const std::string& title);

// ---- printer device contexts and spooler documents -------------------------
// A printer context reports the capabilities of its printer with the final
// settings (printerCaps). Between StartDocW and EndDoc its pages are drawn at
// the printer's resolution into one PDF document, which EndDoc hands to the
// printer as one job; drawing outside a page does nothing.

// CreateDCW: 0 when the printer cannot be opened or its capabilities learned.
gdi::Handle CreateDCW(const std::string& printerName, const DevMode& settings);
// StartDocW: starts a document named docName (the job's title) once the
// printer answers; the document's number (> 0), 0 or less when it cannot
// be reached. The job itself is created by EndDoc, with the whole document.
int StartDocW(gdi::Handle dc, const std::string& docName);
// StartDocW with an output file (DOCINFO's lpszOutput): the same document,
// printed to that file instead of the printer. EndDoc replaces the file
// with it whole; a document that fails leaves the file as it was. No job
// reaches the printer; the result is 1 when the document started.
int StartDocW(gdi::Handle dc, const std::string& docName, const std::string& outputFile);
int StartPage(gdi::Handle dc);  // > 0 on success
int EndPage(gdi::Handle dc);    // > 0 on success
// EndDoc: the document goes to the printer as a new job (or to its output
// file); > 0 on success. A document without pages makes no job.
int EndDoc(gdi::Handle dc);
// AbortDoc: the document is dropped: no job is made, an output file is
// left as it was; > 0 when one was open.
int AbortDoc(gdi::Handle dc);

// Where a printer really puts what it is sent, per axis of the sheet:
// printed = scale * sent + shift (millimetres from the sheet's left and top
// edges). A document started for the printer (StartDocW without an output
// file) is placed through the inverse, so that what is drawn lands where it
// was drawn; a document printed to a file never is.
struct PlacementCorrection {
  double scale_x = 1, shift_x = 0;
  double scale_y = 1, shift_y = 0;
  friend bool operator==(const PlacementCorrection&, const PlacementCorrection&) = default;
};
// Sets the correction of the printer context's next documents; false when
// dc is not a printer context or a document is open on it.
bool SetPlacementCorrection(gdi::Handle dc, const PlacementCorrection& correction);
// The own name of the printer of a printer context; "" when dc is not one.
std::string PrinterNameOf(gdi::Handle dc);
// The PDF file (UTF-8) the built-in printer wrote the context's last
// document into; "" when the context prints on a printer.
std::string BuiltinFileOf(gdi::Handle dc);

// Why the last StartDocW or EndDoc that failed did: the print server's own
// words where it gave any.
std::string documentError();

}  // namespace platform::spooler
