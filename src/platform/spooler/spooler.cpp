/*
 * Gives printer questions in DevMode terms an answer from CUPS and sends finished PDF documents as
 * jobs, with a built-in printer that writes files when no scheduler answers or it has no queue.
 * OpenPrinterW() only finds the destination; GetPrinterW() then opens the connection and fetches
 * the printer's information, and until it has succeeded a CUPS printer reports no fields, defaults
 * or measurements and refuses each merge. Documents take a separate path: a PrinterTarget goes to
 * SpoolJob, which opens new connections from its own copy of the destination. The process-wide
 * state kept here is the last document error and the job counter.
 */
#include "platform/spooler/spooler.h"

#include "platform/spooler/libcups.h"
#include "platform/spooler/spool_job.h"

#include <cups/cups.h>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "platform/files/files.h"
#include "platform/text/cp1252.h"

namespace platform::spooler {

namespace {

// The units differ because the calls do: connecting takes milliseconds, httpSetTimeout() takes
// seconds.
constexpr int kConnectTimeoutMs = 5000;
constexpr double kIoTimeoutSeconds = 5.0;
// Also the resolution printerCaps() falls back on for a queue that reports no default resolution.
constexpr int kBuiltinDpi = 300;

// libcups' functions. Every call below is reached only through a
// destination, a connection or an answer, which exist only once
// connectScheduler() has loaded the library.
const internal::LibCups& cups() { return *internal::libcups(); }

// The count is 1 because each pointer owns a single destination, never a list; lists from
// cupsGetDests2() are freed with their own count.
struct DestsDeleter {
  void operator()(cups_dest_t* dest) const { cups().cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestsDeleter>;

struct HttpDeleter {
  void operator()(http_t* http) const { cups().httpClose(http); }
};
using HttpPtr = std::unique_ptr<http_t, HttpDeleter>;

struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { cups().cupsFreeDestInfo(info); }
};
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// A request that outlives its time gives up instead of hanging on a
// spooler that went away.
int giveUpOnTimeout(http_t*, void*) { return 0; }

// A connection to the scheduler for looking destinations up, with the same
// time limits as every request: a scheduler that takes connections and
// answers nothing must not hold the program for minutes. Null when no
// scheduler can be reached.
HttpPtr connectScheduler() {
  // Must come before the first use of cups(), which dereferences the library pointer without a
  // check.
  if (!internal::libcups()) return {};
  // AF_UNSPEC allows IPv4 and IPv6 alike; the 1 asks for a blocking connection.
  HttpPtr http(cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                   cups().cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
  // The connect timeout covers only the connecting; without this, later reads and writes would not
  // have the five-second limit.
  if (http) cups().httpSetTimeout(http.get(), kIoTimeoutSeconds, giveUpOnTimeout, nullptr);
  return http;
}

// Whether the scheduler answers a request within the time limits. libcups'
// own look-ups fall back on a connection without any limit, so a scheduler
// that takes connections and answers nothing is found out first.
bool schedulerAnswers(http_t* http) {
  // cupsDoRequest() frees the request itself, so only the answer is deleted here. An answer with
  // an error status still counts, for instance when the server has no default printer: the
  // question is whether it replies, not what it says.
  ipp_t* answer = cups().cupsDoRequest(http, cups().ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
  if (!answer) return false;
  cups().ippDelete(answer);
  return true;
}

// The destination of that name (nullptr: the default one), looked up under
// the time limits.
DestPtr findDestination(const char* name) {
  HttpPtr http = connectScheduler();
  if (!http || !schedulerAnswers(http.get())) return {};
  // The destination does not depend on the connection, which closes when this function returns.
  return DestPtr(cups().cupsGetNamedDest(http.get(), name, nullptr));
}

// resource, when given, receives the destination's resource path on the server.
HttpPtr connect(cups_dest_t* dest, std::string* resource = nullptr) {
  // Starts empty so that resource receives a valid string even when the connection fails.
  char path[1024] = "";
  HttpPtr http(cups().cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, kConnectTimeoutMs, nullptr, path,
                                      sizeof path, nullptr, nullptr));
  if (resource) *resource = path;
  if (http) cups().httpSetTimeout(http.get(), kIoTimeoutSeconds, giveUpOnTimeout, nullptr);
  return http;
}

// The fields named in dmFields are the ones a caller may change. Quality, colour and duplex have
// values but are left out, so builtinAccepts() refuses a request that sets them. Paper width and
// length need no value here, since printerCaps() takes the size of a named paper from paperSize().
DevMode builtinDefaults() {
  DevMode mode;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmCopies = 1;
  mode.dmCollate = DMCOLLATE_TRUE;
  mode.dmPrintQuality = kBuiltinDpi;
  mode.dmColor = DMCOLOR_COLOR;
  mode.dmDuplex = DMDUP_SIMPLEX;
  mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLLATE;
  return mode;
}

}  // namespace

// An open printer, filled in stages: OpenPrinterW() sets builtin or dest, GetPrinterW() sets http
// and info. For the built-in printer the three pointers stay null, so the methods below may be
// called only for a CUPS printer whose info is present. Members are destroyed in reverse order, so
// the information goes first, then the connection, then the destination.
class PrinterConnection {
 public:
  std::string name;
  bool builtin = false;
  DestPtr dest;
  HttpPtr http;
  InfoPtr info;

  // The string belongs to the printer's information: it must not be freed, and it is gone once
  // info is reset or the printer is closed.
  const char* findDefault(const char* option) const {
    ipp_attribute_t* attr = cups().cupsFindDestDefault(http.get(), dest.get(), info.get(), option);
    return attr ? cups().ippGetString(attr, 0, nullptr) : nullptr;
  }
  // The fallback stands in only for a default the printer does not report.
  int findDefaultInteger(const char* option, int fallback) const {
    ipp_attribute_t* attr = cups().cupsFindDestDefault(http.get(), dest.get(), info.get(), option);
    return attr ? cups().ippGetInteger(attr, 0) : fallback;
  }
  // Without a value this asks whether the printer lists the option at all; with one, whether it
  // takes that very value.
  bool supports(const char* option, const char* value = nullptr) const {
    if (!value) return cups().cupsFindDestSupported(http.get(), dest.get(), info.get(), option) != nullptr;
    return cups().cupsCheckDestSupported(http.get(), dest.get(), info.get(), option, value) != 0;
  }
  // Printers that take custom sizes list the range among their media, as a pair of names beginning
  // with custom_min_ and custom_max_. Finding the lower end is enough; a missing list gives false.
  bool supportsCustomSizes() const {
    ipp_attribute_t* attr = cups().cupsFindDestSupported(http.get(), dest.get(), info.get(), "media");
    for (int i = 0; attr && i < cups().ippGetCount(attr); ++i) {
      const char* media = cups().ippGetString(attr, i, nullptr);
      if (media && std::strncmp(media, "custom_min_", 11) == 0) return true;
    }
    return false;
  }
  // The size and margins of a paper, hundredths of a millimetre.
  std::optional<cups_size_t> media(const DevMode& settings) const {
    cups_size_t size{};
    // A paper without a media name is looked up by its measurements, like a user-defined one.
    // DevMode holds tenths of a millimetre and CUPS takes hundredths: 2100 becomes 21000.
    if (settings.dmPaperSize == DMPAPER_USER || !mediaForPaper(settings.dmPaperSize)) {
      if (settings.dmPaperWidth <= 0 || settings.dmPaperLength <= 0) return std::nullopt;
      if (!cups().cupsGetDestMediaBySize(http.get(), dest.get(), info.get(), settings.dmPaperWidth * 10,
                                         settings.dmPaperLength * 10, CUPS_MEDIA_FLAGS_DEFAULT, &size))
        return std::nullopt;
      return size;
    }
    auto name = mediaForPaper(settings.dmPaperSize);
    if (!cups().cupsGetDestMediaByName(http.get(), dest.get(), info.get(), name->c_str(),
                                       CUPS_MEDIA_FLAGS_DEFAULT, &size))
      return std::nullopt;
    // The tolerance is 100 hundredths, or 1 mm. A4 described as 595 x 842 points comes back as
    // about 20990 x 29704 and passes against 21000 x 29700; Letter, 21590 wide, is refused. A
    // paper that has a media name must have an entry in paperSize() too, since the result is used
    // unchecked.
    auto expected = paperSize(settings.dmPaperSize);
    // The closest size the printer offers is not the paper asked for.
    if (std::abs(size.width - expected->first) > 100 || std::abs(size.length - expected->second) > 100)
      return std::nullopt;
    // Descriptions give sizes in points; the paper's own size is exact.
    size.width = expected->first;
    size.length = expected->second;
    // Only width and length were replaced; the margins are still those the printer reports.
    return size;
  }
};

// Defined here because PrinterConnection is complete only in this file, and deleting it must run
// the destructors of its members.
void PrinterCloser::operator()(PrinterConnection* printer) const { delete printer; }

// Returns "" when the scheduler answers, otherwise what could not be reached: the library's name,
// a socket path, or a host with its port, such as printhost:631.
std::string unreachableScheduler() {
  // Without its library the printing system is out of reach wherever it runs.
  if (!internal::libcups()) return internal::kLibCupsName;
  const HttpPtr http = connectScheduler();
  if (http && schedulerAnswers(http.get())) return {};
  const std::string server = cups().cupsServer();
  // A local socket is named by its path; a host with its port.
  return server.empty() || server.front() == '/' ? server : server + ":" + std::to_string(cups().ippPort());
}

// True both when no scheduler answers in time and when one answers but has no destinations. Each
// call asks the scheduler anew, so the result can change while the program runs.
bool builtinPrinterActive() {
  HttpPtr http = connectScheduler();
  if (!http || !schedulerAnswers(http.get())) return true;
  cups_dest_t* dests = nullptr;
  int count = cups().cupsGetDests2(http.get(), &dests);
  cups().cupsFreeDests(count, dests);
  return count == 0;
}

// Lists the default queue first and the others in CUPS' order. The list is never empty: without a
// usable queue it holds the built-in printer's name.
std::vector<std::string> printerNames() {
  std::vector<std::string> names;
  HttpPtr http = connectScheduler();
  if (!http || !schedulerAnswers(http.get())) return {kBuiltinPrinterName};
  cups_dest_t* dests = nullptr;
  const int count = cups().cupsGetDests2(http.get(), &dests);
  for (int i = 0; i < count; ++i) {
    // A queue's instances share its printer, and so its correction.
    if (dests[i].instance) continue;
    // A copy, because the list that owns the original is freed below.
    std::string name = dests[i].name;
    if (dests[i].is_default) {
      names.insert(names.begin(), std::move(name));
    } else {
      names.push_back(std::move(name));
    }
  }
  cups().cupsFreeDests(count, dests);
  if (names.empty()) names.push_back(kBuiltinPrinterName);
  return names;
}

// Gives "" when the scheduler has queues but no default one can be found; the built-in printer is
// named only while it is active.
std::string defaultPrinterName() {
  if (DestPtr dest = findDestination(nullptr)) return dest->name;
  return builtinPrinterActive() ? kBuiltinPrinterName : "";
}

bool isPrinterName(std::string_view utf8) {
  if (utf8.empty()) return false;
  // The bytes are read as unsigned: with a signed char, the bytes of any non-ASCII letter would be
  // negative and fail the test for control characters.
  for (const unsigned char c : utf8) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // Decoding replaces malformed bytes with U+FFFD, so invalid UTF-8 does not survive the round
  // trip. A lone byte E9, for example, comes back as EF BF BD.
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Opens the printer to learn the spelling its queue uses; "" when there is no such printer.
std::string queueName(const std::string& name) {
  if (const Printer printer = OpenPrinterW(name)) return printer->name;
  return {};
}

// Only works out the path, with the home directory standing in for a missing documents location;
// printToFolder() creates the folder.
std::string builtinPrinterFolder() {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  return (documents + QStringLiteral("/labelsheet")).toStdString();
}

// Null for an empty name, for a queue that is not found and when memory runs out. No connection is
// kept: GetPrinterW() must follow before the printer's settings can be read.
Printer OpenPrinterW(const std::string& name) {
  if (name.empty()) return {};
  Printer printer(new (std::nothrow) PrinterConnection);
  if (!printer) return {};
  printer->name = name;
  // The reserved name means the built-in printer only while that one is active; otherwise it is
  // looked up like any queue's name.
  if (name == kBuiltinPrinterName && builtinPrinterActive()) {
    printer->builtin = true;
    return printer;
  }
  printer->dest = findDestination(name.c_str());
  if (!printer->dest) return {};
  // CUPS finds a queue whatever the case of the name asked for; the
  // destination carries the queue's own.
  printer->name = printer->dest->name;
  return printer;
}

namespace {

// The printer's own settings as its information reports them; nothing when
// it reports no paper.
std::optional<DevMode> settingsFromInformation(const PrinterConnection& printer) {
  // Needs http and info to be set. The strings returned by findDefault() are used only within this
  // function, while info keeps them alive.
  const char* media = printer.findDefault("media");
  if (!media) return std::nullopt;
  DevMode mode;
  mode.dmPaperSize = static_cast<std::int16_t>(paperForMedia(media));
  cups_size_t size{};
  // Hundredths of a millimetre become tenths, 21000 to 2100. When the lookup fails, width and
  // length keep DevMode's initial values and the paper number alone describes the paper.
  if (cups().cupsGetDestMediaByName(printer.http.get(), printer.dest.get(), printer.info.get(), media,
                                    CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
    mode.dmPaperWidth = static_cast<std::int16_t>(size.width / 10);
    mode.dmPaperLength = static_cast<std::int16_t>(size.length / 10);
  }
  // The fallbacks here and below are IPP's own values: orientation 3 is portrait, print quality 4
  // is normal.
  mode.dmOrientation =
      static_cast<std::int16_t>(orientationFromIpp(printer.findDefaultInteger("orientation-requested", 3)));
  mode.dmCopies = static_cast<std::int16_t>(printer.findDefaultInteger("copies", 1));
  if (const char* source = printer.findDefault("media-source"))
    mode.dmDefaultSource = static_cast<std::int16_t>(binFromMediaSource(source));
  mode.dmPrintQuality =
      static_cast<std::int16_t>(resFromPrintQuality(printer.findDefaultInteger("print-quality", 4)));
  const char* color = printer.findDefault("print-color-mode");
  mode.dmColor = static_cast<std::int16_t>(colorFromMode(color ? color : "color"));
  const char* sides = printer.findDefault("sides");
  mode.dmDuplex = static_cast<std::int16_t>(duplexFromSides(sides ? sides : "one-sided"));
  const char* handling = printer.findDefault("multiple-document-handling");
  mode.dmCollate = static_cast<std::int16_t>(
      collateFromHandling(handling ? handling : "separate-documents-uncollated-copies"));
  // dmFields is not filled in here; both callers set it from supportedFields().
  return mode;
}

}  // namespace

// Builds the mask of fields that can be set, by asking the printer for each option. It is 0 for a
// CUPS printer whose information has not been fetched.
std::uint32_t supportedFields(PrinterConnection& printer) {
  if (printer.builtin) return builtinDefaults().dmFields;
  if (!printer.info) return 0;
  std::uint32_t fields = 0;
  if (printer.supports("orientation-requested")) fields |= DM_ORIENTATION;
  if (printer.supports("media")) fields |= DM_PAPERSIZE;
  if (printer.supportsCustomSizes()) fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (printer.supports("copies")) fields |= DM_COPIES;
  if (printer.supports("media-source")) fields |= DM_DEFAULTSOURCE;
  // Either option is enough, because cupsAccepts() checks a positive quality as a resolution and
  // any other as a quality level.
  if (printer.supports("print-quality") || printer.supports("printer-resolution")) fields |= DM_PRINTQUALITY;
  if (printer.supports("print-color-mode")) fields |= DM_COLOR;
  // Listing the sides option proves nothing by itself, since a printer may offer only one-sided; a
  // two-sided value has to be there.
  if (printer.supports("sides", "two-sided-long-edge") || printer.supports("sides", "two-sided-short-edge"))
    fields |= DM_DUPLEX;
  if (printer.supports("multiple-document-handling")) fields |= DM_COLLATE;
  return fields;
}

// Opens the connection and fetches the information that the functions after it work from. The
// result tells the failures apart: SizeUnknown for no connection, Unreadable for a connection
// without information. Ok can still come with an empty devMode, when the printer reports no
// default paper.
InfoResult GetPrinterW(PrinterConnection& printer, PrinterInfo2& info) {
  info.printerName = printer.name;
  if (printer.builtin) {
    info.devMode = builtinDefaults();
    return InfoResult::Ok;
  }
  printer.http = connect(printer.dest.get());
  if (!printer.http) return InfoResult::SizeUnknown;
  printer.info.reset(cups().cupsCopyDestInfo(printer.http.get(), printer.dest.get()));
  if (!printer.info) return InfoResult::Unreadable;
  info.devMode = settingsFromInformation(printer);
  if (info.devMode) info.devMode->dmFields = supportedFields(printer);
  return InfoResult::Ok;
}

// Is 0 until GetPrinterW() has fetched a CUPS printer's information; the built-in printer has a
// size at once.
int DocumentPropertiesSize(PrinterConnection& printer) {
  if (printer.builtin || printer.info) return static_cast<int>(sizeof(DevMode));
  return 0;
}

// Unlike GetPrinterW(), this still gives settings when the printer names no default paper, as long
// as it lists one. out is written only on success.
bool DocumentPropertiesDefaults(PrinterConnection& printer, DevMode& out) {
  if (printer.builtin) {
    out = builtinDefaults();
    return true;
  }
  if (!printer.info) return false;
  auto mode = settingsFromInformation(printer);
  if (!mode) {
    // No paper is marked as the default: take the printer's first one.
    ipp_attribute_t* media =
        cups().cupsFindDestSupported(printer.http.get(), printer.dest.get(), printer.info.get(), "media");
    const char* first = media ? cups().ippGetString(media, 0, nullptr) : nullptr;
    if (!first) return false;
    // Starts from a fresh DevMode, so whatever is not set below keeps its initial value.
    mode = DevMode{};
    mode->dmPaperSize = static_cast<std::int16_t>(paperForMedia(first));
    mode->dmOrientation = DMORIENT_PORTRAIT;
    mode->dmCopies = 1;
  }
  out = *mode;
  out.dmFields = supportedFields(printer);
  return true;
}

namespace {

bool builtinAccepts(const DevMode& request) {
  const std::uint32_t f = request.dmFields;
  // One field outside the built-in set, such as DM_DUPLEX, refuses the whole request rather than
  // being ignored.
  if ((f & ~builtinDefaults().dmFields) != 0) return false;
  if ((f & DM_ORIENTATION) && !orientationRequested(request.dmOrientation)) return false;
  if ((f & DM_PAPERSIZE) && request.dmPaperSize != DMPAPER_USER && !paperSize(request.dmPaperSize))
    return false;
  // The limit of 999 is the built-in printer's; for a queue, cupsAccepts() asks the printer
  // itself.
  if ((f & DM_COPIES) && (request.dmCopies < 1 || request.dmCopies > 999)) return false;
  return true;
}

// Looks only at the fields the request sets, so a setting that was already there is not what gets
// a request refused. A value with no IPP counterpart is refused without asking the printer.
bool cupsAccepts(const PrinterConnection& printer, const DevMode& request, const DevMode& merged) {
  const std::uint32_t f = request.dmFields;
  if (f & DM_ORIENTATION) {
    int value = orientationRequested(request.dmOrientation);
    if (!value || !printer.supports("orientation-requested", std::to_string(value).c_str())) return false;
  }
  // The paper is checked in its merged form because a request may hold only half of it: a new
  // width is valid or not together with the length already set.
  if ((f & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) && !printer.media(merged)) return false;
  if ((f & DM_COPIES) &&
      (request.dmCopies < 1 || !printer.supports("copies", std::to_string(request.dmCopies).c_str())))
    return false;
  if (f & DM_DEFAULTSOURCE) {
    auto source = mediaSourceFor(request.dmDefaultSource);
    if (!source || !printer.supports("media-source", source->c_str())) return false;
  }
  if (f & DM_PRINTQUALITY) {
    // A positive quality is a resolution, so 600 is checked as "600dpi"; zero and negative values
    // go through printQualityFor(), where a result of 0 means there is no such level.
    if (request.dmPrintQuality > 0) {
      std::string dpi = std::to_string(request.dmPrintQuality) + "dpi";
      if (!printer.supports("printer-resolution", dpi.c_str())) return false;
    } else {
      int quality = printQualityFor(request.dmPrintQuality);
      if (!quality || !printer.supports("print-quality", std::to_string(quality).c_str())) return false;
    }
  }
  if (f & DM_COLOR) {
    auto mode = colorModeFor(request.dmColor);
    if (!mode || !printer.supports("print-color-mode", mode->c_str())) return false;
  }
  if (f & DM_DUPLEX) {
    auto sides = sidesForDuplex(request.dmDuplex);
    if (!sides || !printer.supports("sides", sides->c_str())) return false;
  }
  if ((f & DM_COLLATE) && !printer.supports("multiple-document-handling", collateHandling(request.dmCollate)))
    return false;
  return true;
}

}  // namespace

// Takes over the requested fields all together or not at all: the work is done on a copy, and
// settings stays untouched when any field is refused.
bool DocumentPropertiesMerge(PrinterConnection& printer, const DevMode& request, DevMode& settings) {
  DevMode merged = settings;
  const std::uint32_t f = request.dmFields;
  if (f & DM_ORIENTATION) merged.dmOrientation = request.dmOrientation;
  if (f & DM_PAPERSIZE) merged.dmPaperSize = request.dmPaperSize;
  if (f & DM_PAPERLENGTH) merged.dmPaperLength = request.dmPaperLength;
  if (f & DM_PAPERWIDTH) merged.dmPaperWidth = request.dmPaperWidth;
  // A paper of known size overrides measurements in the same request, so this must follow the
  // copying above. A4 requested with a width of 1000 ends as 2100 x 2970.
  if ((f & DM_PAPERSIZE) && paperSize(merged.dmPaperSize)) {
    auto size = paperSize(merged.dmPaperSize);
    merged.dmPaperWidth = static_cast<std::int16_t>(size->first / 10);
    merged.dmPaperLength = static_cast<std::int16_t>(size->second / 10);
  }
  // Measurements without a paper make it user-defined. From A4, a request for width 1000 alone
  // gives 1000 x 2970 and DMPAPER_USER; if the number stayed at A4, media() would look up A4 and
  // ignore the new width.
  if ((f & (DM_PAPERLENGTH | DM_PAPERWIDTH)) && !(f & DM_PAPERSIZE)) merged.dmPaperSize = DMPAPER_USER;
  if (f & DM_COPIES) merged.dmCopies = request.dmCopies;
  if (f & DM_DEFAULTSOURCE) merged.dmDefaultSource = request.dmDefaultSource;
  if (f & DM_PRINTQUALITY) merged.dmPrintQuality = request.dmPrintQuality;
  if (f & DM_COLOR) merged.dmColor = request.dmColor;
  if (f & DM_DUPLEX) merged.dmDuplex = request.dmDuplex;
  if (f & DM_COLLATE) merged.dmCollate = request.dmCollate;

  // A CUPS printer without information refuses here, before cupsAccepts() would use it.
  const bool accepted =
      printer.builtin ? builtinAccepts(request) : printer.info && cupsAccepts(printer, request, merged);
  if (!accepted) return false;
  // The result names what the printer supports, not what was requested.
  merged.dmFields = supportedFields(printer);
  settings = merged;
  return true;
}

namespace {

// The nearest whole device pixel: A4 is 2480 x 3508 at 300 dpi.
int toPixels(int hundredthsOfMm, int dpi) {
  // Rounds instead of truncating: 29700 at 300 dpi is 3507.87, which must become 3508.
  return static_cast<int>(std::lround(hundredthsOfMm * static_cast<double>(dpi) / 2540.0));
}

// Sizes and margins come in hundredths of a millimetre. Each margin is rounded to pixels first and
// the printable area is what remains, so the parts add up to the sheet exactly. An A4 width at 300
// dpi with margins of 423 gives 2480 - 50 - 50 = 2380 pixels, and a horzSize of 202 mm.
gdi::DeviceCaps capsFor(int width, int length, int left, int top, int right, int bottom, int dpiX, int dpiY) {
  gdi::DeviceCaps caps;
  caps.logPixelsX = dpiX;
  caps.logPixelsY = dpiY;
  caps.physicalWidth = toPixels(width, dpiX);
  caps.physicalHeight = toPixels(length, dpiY);
  caps.physicalOffsetX = toPixels(left, dpiX);
  caps.physicalOffsetY = toPixels(top, dpiY);
  caps.horzRes = caps.physicalWidth - caps.physicalOffsetX - toPixels(right, dpiX);
  caps.vertRes = caps.physicalHeight - caps.physicalOffsetY - toPixels(bottom, dpiY);
  caps.horzSize = static_cast<int>(std::lround(caps.horzRes * 25.4 / dpiX));
  caps.vertSize = static_cast<int>(std::lround(caps.vertRes * 25.4 / dpiY));
  return caps;
}

}  // namespace

// Measures the sheet and its printable area for the given settings. Nothing is returned for a size
// the printer does not offer, or before a CUPS printer's information has been fetched.
std::optional<gdi::DeviceCaps> printerCaps(PrinterConnection& printer, const DevMode& settings) {
  // Zeroed, and the built-in branch sets only width and length, so its margins are 0 and the whole
  // sheet is printable.
  cups_size_t size{};
  int dpiX = kBuiltinDpi, dpiY = kBuiltinDpi;
  if (printer.builtin) {
    auto paper = paperSize(settings.dmPaperSize);
    size.width = paper ? paper->first : settings.dmPaperWidth * 10;
    size.length = paper ? paper->second : settings.dmPaperLength * 10;
    if (size.width <= 0 || size.length <= 0) return std::nullopt;
  } else {
    if (!printer.info) return std::nullopt;
    auto media = printer.media(settings);
    if (!media) return std::nullopt;
    size = *media;
    // A resolution chosen in the settings applies to both axes and goes before the printer's
    // default.
    if (settings.dmPrintQuality > 0) {
      dpiX = dpiY = settings.dmPrintQuality;
    } else if (ipp_attribute_t* res = cups().cupsFindDestDefault(printer.http.get(), printer.dest.get(),
                                                                 printer.info.get(), "printer-resolution")) {
      ipp_res_t units = IPP_RES_PER_INCH;
      // The call returns the horizontal value and writes the vertical one through its pointer.
      int x = cups().ippGetResolution(res, 0, &dpiY, &units);
      dpiX = x;
      // Values per centimetre are converted to dpi: 118 x 2.54 is 299.72, rounded to 300.
      if (units == IPP_RES_PER_CM) {
        dpiX = static_cast<int>(std::lround(dpiX * 2.54));
        dpiY = static_cast<int>(std::lround(dpiY * 2.54));
      }
    }
  }
  // capsFor() divides by both values.
  if (dpiX <= 0 || dpiY <= 0) return std::nullopt;
  // The sheet's length now runs across, so the resolutions trade places along with the sides and
  // margins: 600 x 1200 dpi becomes 1200 across and 600 down.
  if (settings.dmOrientation == DMORIENT_LANDSCAPE) {
    // The sheet turned a quarter counter-clockwise: the portrait bottom edge
    // becomes the left one.
    return capsFor(size.length, size.width, size.bottom, size.left, size.top, size.right, dpiY, dpiX);
  }
  return capsFor(size.width, size.length, size.left, size.top, size.right, size.bottom, dpiX, dpiY);
}

namespace {

// Keeps the latest reason given to setDocumentError(); a document that succeeds does not clear it.
std::string lastDocumentError;

// What CUPS said of its last request in this thread.
std::string cupsError() {
  // Any later CUPS call in the thread can replace this text, so it has to be fetched right after
  // the call that failed.
  const char* message = cups().cupsLastErrorString();
  return message && *message ? message : "the print server did not answer";
}

// Starts at 1, which leaves 0 to mean no job. SpoolJob::create() takes a number for every job,
// CUPS or built-in, so the built-in printer's numbers can have gaps.
int nextBuiltinJob() {
  static int job = 0;
  return ++job;
}

// Copies the document into the built-in printer's folder under a new name,
// never replacing a file that is there; the copy appears whole or not at
// all. The copy's name, or "".
std::string printToFolder(const std::string& pdfPath) {
  const QString folder = QString::fromStdString(builtinPrinterFolder());
  if (!QDir().mkpath(folder)) return {};
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // The stamp counts whole seconds, so documents written within the same second need a suffix: the
  // first has none, the second gets -2, and so on up to -999.
  for (int n = 1; n < 1000; ++n) {
    const QString name = folder + QStringLiteral("/labelsheet-") + stamp +
                         (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".pdf");
    const files::Result copied = files::copyFile(pdfPath, name.toUtf8().toStdString(), files::Existing::Keep);
    // Only a name already taken leads to another try; any other error would meet the next name as
    // well and ends the search.
    if (copied.error() != EEXIST) return copied.ok() ? name.toUtf8().toStdString() : std::string();
  }
  return {};
}

// Owns a CUPS option list for the length of a call. It must not be copied, since both copies would
// free the same list.
struct Options {
  int count = 0;
  cups_option_t* list = nullptr;
  ~Options() {
    if (list) cups().cupsFreeOptions(count, list);
  }
  void add(const char* name, const std::string& value) {
    // Adding can move the list, hence its address is passed, and the new count is returned.
    count = cups().cupsAddOption(name, value.c_str(), count, &list);
  }
};

}  // namespace

namespace internal {

void DestinationFree::operator()(cups_dest_t* dest) const { cups().cupsFreeDests(1, dest); }

// Copies the destination, so the target stays usable after the printer is closed. cupsCopyDest()
// returns the new number of destinations, 1 on success; otherwise dest stays null and
// SpoolJob::create() reports the printer as not available.
PrinterTarget targetOf(const PrinterConnection& printer) {
  PrinterTarget target;
  target.builtin = printer.builtin;
  target.name = printer.name;
  if (printer.dest) {
    cups_dest_t* copy = nullptr;
    if (cups().cupsCopyDest(printer.dest.get(), 0, &copy) == 1) target.dest.reset(copy);
  }
  return target;
}

// Proves that the printer can be reached by connecting and fetching its information, then lets
// that connection close; send() opens another. On an early return the destructor frees what the
// job already holds, and with no id yet it has nothing to cancel.
std::unique_ptr<SpoolJob> SpoolJob::create(const PrinterTarget& target, const DevMode& settings,
                                           const std::string& title) {
  std::unique_ptr<SpoolJob> job(new (std::nothrow) SpoolJob);
  if (!job) return {};
  job->title_ = text::toQString(title).toUtf8().toStdString();
  // Taken before the printer is tried, so a job that fails here uses up a number too.
  job->number_ = nextBuiltinJob();
  if (target.builtin) {
    job->builtin_ = true;
    return job;
  }
  if (!target.dest || cups().cupsCopyDest(target.dest.get(), 0, &job->dest_) != 1) {
    setDocumentError("the printer is not available");
    return {};
  }
  HttpPtr http = connect(job->dest_);
  if (!http) {
    setDocumentError(cupsError());
    return {};
  }
  job->info_ = cups().cupsCopyDestInfo(http.get(), job->dest_);
  if (!job->info_) {
    setDocumentError(cupsError());
    return {};
  }

  // A paper without a media name adds no media option to the job.
  if (auto media = mediaForPaper(settings.dmPaperSize)) job->options_.emplace_back(CUPS_MEDIA, *media);
  // The document holds every copy asked for, in its order; a queue's own
  // default copies would multiply the sheets.
  job->options_.emplace_back(CUPS_COPIES, "1");
  // Sent only when the settings mark duplex as valid; after a merge that means the printer
  // supports it.
  if (auto sides = sidesForDuplex(settings.dmDuplex); sides && (settings.dmFields & DM_DUPLEX))
    job->options_.emplace_back(CUPS_SIDES, *sides);
  return job;
}

// cancel() comes first because it may need dest_ to connect.
SpoolJob::~SpoolJob() {
  cancel();
  if (info_) cups().cupsFreeDestInfo(info_);
  if (dest_) cups().cupsFreeDests(1, dest_);
}

// Does nothing once send() has returned, since each way out of send() leaves finished_ set. A job
// without an id was never created on the server, so marking it finished is enough.
void SpoolJob::cancel() {
  if (finished_) return;
  finished_ = true;
  if (builtin_ || id_ <= 0) return;
  if (HttpPtr http = connect(dest_)) cups().cupsCancelDestJob(http.get(), dest_, id_);
}

bool SpoolJob::send(const std::string& pdfPath) {
  if (finished_) return false;
  if (builtin_) {
    finished_ = true;
    // There is no server to give an id, so the number serves as one.
    id_ = number_;
    writtenFile_ = printToFolder(pdfPath);
    if (!writtenFile_.empty()) return true;
    setDocumentError("the document could not be written into " + builtinPrinterFolder());
    return false;
  }
  // Opened before the job is created, so a document that cannot be read leaves no job in the
  // queue.
  std::ifstream in(pdfPath, std::ios::binary);
  std::string resource;
  HttpPtr http = connect(dest_, &resource);
  if (!in || !http) {
    setDocumentError(in ? cupsError() : "the document could not be read back");
    finished_ = true;
    return false;
  }
  // The job is made only now, with its whole document at hand.
  Options options;
  // options_ holds plain strings until now; the CUPS list is built for this call and freed when
  // send() returns.
  for (const auto& [name, value] : options_) options.add(name.c_str(), value);
  int id = 0;
  if (cups().cupsCreateDestJob(http.get(), dest_, info_, &id, title_.c_str(), options.count, options.list) !=
          IPP_STATUS_OK ||
      id <= 0) {
    setDocumentError(cupsError());
    finished_ = true;
    return false;
  }
  // Set only for a job that exists on the server, as cancel() takes a positive id to mean that.
  id_ = id;
  // The final 1 marks this as the job's last document. HTTP_STATUS_CONTINUE means the server is
  // ready for the data.
  if (cups().cupsStartDestDocument(http.get(), dest_, info_, id_, title_.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                                   1) != HTTP_STATUS_CONTINUE) {
    // The reason is recorded before cancelling, because the cancel request would replace CUPS'
    // last error.
    setDocumentError(cupsError());
    cups().cupsCancelDestJob(http.get(), dest_, id_);
    finished_ = true;
    return false;
  }
  std::vector<char> buffer(65536);
  bool written = true;
  while (written && in) {
    // The last read usually comes up short and ends the loop, but its bytes are still sent: 100000
    // bytes go as 65536 and 34464. A file of exactly 65536 bytes leads to a second read of 0
    // bytes, which is not sent.
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize got = in.gcount();
    if (got > 0 && cups().cupsWriteRequestData(http.get(), buffer.data(), static_cast<std::size_t>(got)) !=
                       HTTP_STATUS_CONTINUE)
      written = false;
  }
  // The scheduler's own answer decides: cupsFinishDestDocument reports the
  // last error of the thread, which stays "OK" when no answer comes at all.
  ipp_t* response = cups().cupsGetResponse(http.get(), resource.c_str());
  const bool answered = response != nullptr;
  // IPP's success codes are the lowest ones, up to this value, so a job accepted with a remark,
  // such as ignored attributes, counts as accepted.
  const bool accepted = answered && cups().ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  cups().ippDelete(response);
  if (!answered)
    setDocumentError("the print server did not answer");
  else if (!accepted || !written)
    setDocumentError(cupsError());
  finished_ = true;
  // A scheduler that gave no answer will not take a cancellation either.
  if (answered && (!accepted || !written)) cups().cupsCancelDestJob(http.get(), dest_, id_);
  // Both are needed: a server may accept a document that was cut short by a failed write, and that
  // job has just been cancelled.
  return accepted && written;
}

void setDocumentError(std::string reason) { lastDocumentError = std::move(reason); }

}  // namespace internal

std::string documentError() { return lastDocumentError; }

// Sends a finished PDF in one call, without an open Printer. Returns the job's id, or 0 when the
// printer is not found or the document could not be sent.
int submitDocument(const std::string& printerName, const DevMode& settings, const std::string& pdfPath,
                   const std::string& title) {
  internal::PrinterTarget target;
  if (printerName == kBuiltinPrinterName && builtinPrinterActive()) {
    target.builtin = true;
  } else {
    // Ownership moves between two pointer types whose deleters free the destination in the same
    // way. target.name stays empty, as SpoolJob::create() reads only builtin and dest.
    target.dest.reset(findDestination(printerName.c_str()).release());
    if (!target.dest) return 0;
  }
  auto job = internal::SpoolJob::create(target, settings, title);
  if (!job || !job->send(pdfPath)) return 0;
  return job->id();
}

}  // namespace platform::spooler
