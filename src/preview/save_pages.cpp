// Saving the job's pages: each page as a picture file or a copy of its page
// file, or all pages as one PDF document of the pages' pictures; the format
// is the extension of the name chosen in the save dialog.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "errors/errors.h"
#include "graphics/graphics.h"
#include "platform/emf/emf.h"
#include "platform/files/files.h"
#include "platform/gdi/gdi.h"
#include "platform/text/cp1252.h"
#include "preview/common.h"
#include "preview/page_files.h"
#include "preview/pdf_writer.h"
#include "preview/preview.h"
#include "toolkit/toolkit.h"

namespace preview::internal {

namespace {

namespace emf = platform::emf;
namespace files = platform::files;

struct Format {
  const char* extension;
  const char* type;
  const char* pattern;
  int code;  // GX_BITMAPSAVEFILE's format code; -1: not a picture
};

enum : std::size_t { kPdf = 0, kEmf = 6 };

const char* const kSavingTitle = "Guardando p\xE1ginas";

// In the dialog's order, which is also the order of the lookup.
const Format kFormats[] = {
    {".PDF", "PDF", "*.pdf", -1},
    {".BMP", "BMP", "*.bmp", graphics::FORMAT_BMP},
    {".JPG", "JPG", "*.jpg", graphics::FORMAT_JPEG},
    {".GIF", "GIF", "*.gif", graphics::FORMAT_GIF},
    {".TIF", "TIF", "*.tif", graphics::FORMAT_TIFF},
    {".PNG", "PNG", "*.png", graphics::FORMAT_PNG},
    {".EMF", "EMF", "*.emf", -1},
};

// A name split as the run-time splits it: the folder with its last
// separator, the base name, and the extension from its last dot.
struct NameParts {
  std::string folder, base, extension;
};

NameParts split(const std::string& name) {
  NameParts parts;
  const std::size_t slash = name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  parts.folder = name.substr(0, start);
  const std::string file = name.substr(start);
  const std::size_t dot = file.rfind('.');
  parts.base = dot == std::string::npos ? file : file.substr(0, dot);
  parts.extension = dot == std::string::npos ? std::string() : file.substr(dot);
  return parts;
}

// The first format whose extension begins with the upper-cased one given:
// an empty extension takes PDF.
std::optional<std::size_t> lookUp(const std::string& extension) {
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    if (std::string(kFormats[i].extension).compare(0, extension.size(), extension) == 0) return i;
  }
  return std::nullopt;
}

std::string pageNumber(std::size_t page) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04zu", page);
  return digits;
}

// A page drawn for saving: the printable area at the printer's resolution,
// as the page file's frame and reference device give it, nothing
// stretched; or why it could not be drawn.
struct PagePicture {
  graphics::Handle bitmap = 0;
  graphics::Resolution resolution;
  double width = 0, height = 0;  // millimetres: the page file's frame
  std::string problem;           // Windows-1252
  PagePicture() = default;
  PagePicture(const PagePicture&) = delete;
  PagePicture& operator=(const PagePicture&) = delete;
  ~PagePicture() {
    if (bitmap) graphics::GX_BITMAPRELEASE(bitmap);
  }
};

// The resolution of the device a page was recorded against: the job's
// printer when the page is its size, else the page file's own pixels and
// millimetres.
graphics::Resolution recordingResolution(const emf::EnhMetaHeader& header) {
  namespace gdi = platform::gdi;
  const graphics::Handle printer = job().printer_dc;
  if (printer && gdi::GetDeviceCaps(printer, gdi::HORZRES) == header.deviceWidth &&
      gdi::GetDeviceCaps(printer, gdi::VERTRES) == header.deviceHeight &&
      gdi::GetDeviceCaps(printer, gdi::LOGPIXELSX) > 0 && gdi::GetDeviceCaps(printer, gdi::LOGPIXELSY) > 0) {
    return {gdi::GetDeviceCaps(printer, gdi::LOGPIXELSX), gdi::GetDeviceCaps(printer, gdi::LOGPIXELSY)};
  }
  return {static_cast<int>(std::lround(header.deviceWidth * 25.4 / header.millimetresWidth)),
          static_cast<int>(std::lround(header.deviceHeight * 25.4 / header.millimetresHeight))};
}

// The largest side of a saved page, in pixels: A3 at 2400 dpi.
constexpr long kLargestSide = 40000;

void drawPage(const std::string& pageFile, std::size_t page, PagePicture& picture) {
  namespace gdi = platform::gdi;
  const std::string named = "page " + std::to_string(page) + " (" + pageFile + ")";
  {
    const int descriptor = ::open(platform::text::toFileName(pageFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
      picture.problem = named + " cannot be read: " + platform::text::fromSystemText(std::strerror(errno));
      return;
    }
    ::close(descriptor);
  }
  const emf::MetaFile metafile = openPageFile(pageFile);
  emf::EnhMetaHeader header;
  if (!metafile || !emf::GetEnhMetaFileHeader(metafile.get(), header)) {
    picture.problem = named + " is damaged: it is not a whole enhanced metafile";
    return;
  }
  const platform::gdi::Rect& frame = header.frame;
  if (frame.right <= frame.left || frame.bottom <= frame.top || header.deviceWidth <= 0 ||
      header.deviceHeight <= 0 || header.millimetresWidth <= 0 || header.millimetresHeight <= 0) {
    picture.problem = named + " is damaged: its header gives no page size";
    return;
  }
  // The frame (0.01 mm) in the reference device's pixels, as the player maps it.
  const double frameWidth = static_cast<double>(frame.right) - frame.left;
  const double frameHeight = static_cast<double>(frame.bottom) - frame.top;
  const long width = std::lround(frameWidth * header.deviceWidth / (header.millimetresWidth * 100.0));
  const long height = std::lround(frameHeight * header.deviceHeight / (header.millimetresHeight * 100.0));
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
    picture.problem = named + " is damaged: its page size is out of range";
    return;
  }
  const graphics::Handle bitmap =
      gdi::CreateDIBSection24(static_cast<int>(width), static_cast<int>(height), gdi::rgb(255, 255, 255));
  if (!bitmap) {
    picture.problem = named + " cannot be drawn: " + platform::text::fromSystemText(std::strerror(ENOMEM));
    return;
  }
  picture.bitmap = bitmap;
  const graphics::Handle dc = gdi::CreateCompatibleDC(0);
  bool played = false;
  if (dc) {
    const graphics::Handle previous = gdi::SelectObject(dc, bitmap);
    gdi::SetStretchBltMode(dc, gdi::HALFTONE);
    played = emf::PlayEnhMetaFile(dc, metafile.get(), gdi::Rect{0, 0, static_cast<int>(width), static_cast<int>(height)});
    gdi::SelectObject(dc, previous);
    gdi::DeleteDC(dc);
  }
  if (!played) {
    graphics::GX_BITMAPRELEASE(std::exchange(picture.bitmap, 0));
    picture.problem = dc ? named + " is damaged: a record of it is malformed"
                         : named + " cannot be drawn: " + platform::text::fromSystemText(std::strerror(ENOMEM));
    return;
  }
  picture.resolution = recordingResolution(header);
  picture.width = frameWidth / 100.0;
  picture.height = frameHeight / 100.0;
}

// What could not be saved, told to the user once at the end of a save.
class Failures {
 public:
  void note(const std::string& file, const std::string& reason) { notes_.push_back(file + " | " + reason); }
  bool any() const { return !notes_.empty(); }
  void tell() const {
    if (notes_.empty()) return;
    std::string text = "The pages could not all be saved: " + notes_.front();
    constexpr std::size_t kLines = 10;
    for (std::size_t i = 1; i < notes_.size() && i < kLines; ++i) text += "\r\n" + notes_[i];
    if (notes_.size() > kLines) text += "\r\n(" + std::to_string(notes_.size() - kLines) + " more)";
    text += "\r\nNo file was saved or replaced.";
    toolkit::MSGSTOP(text, "ERROR");
  }

 private:
  std::vector<std::string> notes_;
};

// The file of page page (1-based) saved under name with the upper-cased
// extension; for PDF the one document. Names of the file system.
std::string outputFile(const NameParts& name, const std::string& extension, std::size_t page) {
  if (lookUp(extension) == kPdf) return name.folder + name.base + ".PDF";
  return name.folder + name.base + "_" + pageNumber(page) + extension;
}

// The files a save under name writes for pages pages.
std::vector<std::string> outputFiles(const NameParts& name, const std::string& extension, std::size_t pages) {
  if (lookUp(extension) == kPdf) return {outputFile(name, extension, 1)};
  std::vector<std::string> files;
  for (std::size_t page = 1; page <= pages; ++page) files.push_back(outputFile(name, extension, page));
  return files;
}

// The extension as a Windows-1252 text, upper-cased and trimmed. Every
// extension of the table is ASCII, so one it matches is the same bytes on
// the disk.
std::string upperExtension(const NameParts& name) {
  return platform::text::toUpper(platform::text::trim(platform::text::fromFileName(name.extension)));
}

// The hidden name a file is written under until the save is whole: beside
// it, so that taking its name is a rename on the same disk.
std::string stagingName(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return file.substr(0, start) + "." + file.substr(start) + "." + std::to_string(::getpid()) + ".saving";
}

bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// Asks before any file already there is replaced, naming each one; true
// when nothing is there or the user answers Yes.
bool mayReplace(const std::vector<std::string>& files) {
  std::vector<std::string> there;
  for (const std::string& file : files) {
    if (exists(file)) there.push_back(platform::text::fromFileName(file));
  }
  if (there.empty()) return true;
  std::string text;
  if (there.size() == 1) {
    text = there.front() + " ya existe.\r\n\xBF" "Desea reemplazarlo?";
  } else {
    text = "Estos archivos ya existen:";
    for (const std::string& file : there) text += "\r\n" + file;
    text += "\r\n\xBF" "Desea reemplazarlos?";
  }
  // In the words of the save dialog before it, which speaks the program's language.
  return toolkit::MSGYESNO(text, "Guardar como");
}

}  // namespace

SaveOutcome TK_PRINTER_SAVEPAGES(std::optional<bool> silent) {
  TK_PROCEDURE("_TK_PRINTER_SAVEPAGES");
  const toolkit::PrintJobState& j = job();
  NameParts preset{"", "TK_PrintFile", ""};
  if (j.save_default_name) preset = split(*j.save_default_name);

  // The chosen file as the file system names it: a folder may be named in
  // any script, and a name only meets the program's texts when shown.
  std::string chosen;
  const bool asked = !silent.value_or(false);
  platform::SaveDialogRequest request;
  for (const Format& f : kFormats) request.types.emplace_back(f.type, f.pattern);
  request.folder = preset.folder;
  request.fileName = preset.base;
  request.typeIndex =
      static_cast<int>(lookUp(platform::text::toUpper(platform::text::trim(preset.extension))).value_or(kPdf)) + 1;
  request.defaultExtension = "";
  // The dialog can only ask about the name typed; the files written take
  // the upper-cased extension and a page number, and are asked about below.
  request.confirmOverwrite = false;

  NameParts name;
  std::optional<std::size_t> entry;
  std::string extension;
  std::vector<std::string> outputs;
  const std::vector<std::string> pages = listPageFiles();
  for (;;) {
    if (!asked) {
      if (!j.save_as_file) {
        toolkit::MSGSTOP("SaveAs: Invalid File Name", "ERROR");
        return {.result = SaveOutcome::Result::Failed};
      }
      chosen = *j.save_as_file;
    } else {
      chosen = platform::services().saveFileName(request);
      if (chosen.empty()) return {};  // cancelled
    }
    name = split(chosen);
    if (name.base.empty()) {
      toolkit::MSGSTOP("SaveAs: Invalid File Name", "ERROR");
      return {.result = SaveOutcome::Result::Failed};
    }
    extension = upperExtension(name);
    entry = lookUp(extension);
    if (!entry) {
      toolkit::MSGSTOP("Invalid File Extension: " + extension, "ERROR");
      return {.result = SaveOutcome::Result::Failed};
    }
    outputs = outputFiles(name, extension, pages.size());
    if (!asked || mayReplace(outputs)) break;
    // Not to be replaced: back to the dialog, at the name chosen, for
    // another name, as a save dialog's own question does.
    request.startAt = chosen;
    request.typeIndex = static_cast<int>(*entry) + 1;
  }
  const Format& format = kFormats[*entry];
  const auto output = [&](std::size_t page) { return outputs[*entry == kPdf ? 0 : page - 1]; };
  const auto shown = [&](std::size_t page) { return platform::text::fromFileName(output(page)); };

  Failures failures;
  bool documentStarted = false;
  PageProgress progress(kSavingTitle, static_cast<int>(pages.size()));
  // Each file is written under a hidden name beside its own and takes its
  // name when every page is written, so that a save the user stops leaves
  // the files that were there as they were.
  std::vector<std::pair<std::string, std::string>> staged;  // hidden name, file
  const auto stage = [&](std::size_t page) {
    return staged.emplace_back(stagingName(output(page)), output(page)).first;
  };
  for (std::size_t i = 1; i <= pages.size(); ++i) {
    if (!progress.next(static_cast<int>(i))) {
      for (const auto& [hidden, file] : staged) ::unlink(hidden.c_str());
      if (pdfDocumentOpen()) discardPdfDocument();
      return {};
    }
    const std::string& page = pages[i - 1];
    if (*entry == kEmf) {
      const std::string hidden = stage(i);
      const files::Result copied = files::copyFile(platform::text::toFileName(page), hidden);
      if (!copied) {
        failures.note(shown(i), platform::text::fromSystemText(copied.reason()));
        staged.pop_back();
      }
      continue;
    }
    PagePicture picture;
    drawPage(page, i, picture);
    if (!picture.bitmap) {
      // The other pages are saved; the user is told which one is missing.
      failures.note(shown(i), picture.problem);
      continue;
    }
    if (*entry != kPdf) {
      const std::string hidden = stage(i);
      const files::Result saved = graphics::savePictureFile(picture.bitmap, hidden, format.code, picture.resolution);
      if (!saved) {
        failures.note(shown(i), platform::text::fromSystemText(saved.reason()));
        staged.pop_back();
      }
      continue;
    }
    // The document starts with the first page that could be drawn, its
    // size the drawing's true millimetres.
    if (!documentStarted) {
      documentStarted = true;
      if (!TK_HPDF_INIT(output(1), 1, 256, picture.height, picture.width, false)) {
        return {.result = SaveOutcome::Result::Failed};
      }
      TK_HPDF_STARTDOC();
      TK_HPDF_SETCOMPRESSION("ALL");
    }
    TK_HPDF_STARTPAGE();
    TK_HPDF_IMAGE(*platform::gdi::bitmapImage(picture.bitmap), 0, 0, picture.height, picture.width, true);
    TK_HPDF_ENDPAGE();
  }
  // All or nothing: a save that could not write every page leaves every
  // file that was there as it was, and adds none.
  if (failures.any()) {
    for (const auto& [hidden, file] : staged) ::unlink(hidden.c_str());
    if (pdfDocumentOpen()) discardPdfDocument();
    failures.tell();
    return {.result = SaveOutcome::Result::Failed};
  }
  // The document is written whole under its name, or not at all (told).
  const bool pdf = pdfDocumentOpen();
  if (pdf && !TK_HPDF_ENDDOC()) return {.result = SaveOutcome::Result::Failed};
  std::string inTheWay;
  if (const files::Result renamed = files::renameAll(staged, &inTheWay); !renamed) {
    failures.note(platform::text::fromFileName(inTheWay), platform::text::fromSystemText(renamed.reason()));
    failures.tell();
    return {.result = SaveOutcome::Result::Failed};
  }
  SaveOutcome saved{.result = SaveOutcome::Result::Saved};
  if (pdf) saved.files.push_back(output(1));
  for (const auto& [hidden, file] : staged) saved.files.push_back(file);
  return saved;
}

}  // namespace preview::internal

namespace preview {

std::optional<std::string> saveFormat(const std::string& name) {
  const std::optional<std::size_t> entry = internal::lookUp(internal::upperExtension(internal::split(name)));
  if (!entry) return std::nullopt;
  return std::string(internal::kFormats[*entry].extension);
}

std::vector<std::string> savedFiles(const std::string& name, int pages) {
  const internal::NameParts parts = internal::split(name);
  const std::string extension = internal::upperExtension(parts);
  if (!internal::lookUp(extension) || pages < 1) return {};
  return internal::outputFiles(parts, extension, static_cast<std::size_t>(pages));
}

}  // namespace preview
