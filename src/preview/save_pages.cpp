// Saving the job's pages: each page as a picture file or a copy of its page
// file, or all pages as one PDF document of JPEG pictures; the format is
// the extension of the name chosen in the save dialog.

#include <cstdio>
#include <string>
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

// The drawing's true size in millimetres: the page file's frame, the
// printable area the whole page is drawn onto the picture from. Without a
// frame, the picture read as 300 dots per inch.
std::pair<double, double> drawingSize(const std::string& pageFile, graphics::Handle picture) {
  const emf::MetaFile page(emf::GetEnhMetaFileW(pageFile));
  emf::EnhMetaHeader header;
  if (page && emf::GetEnhMetaFileHeader(page.get(), header) && header.frame.right > header.frame.left &&
      header.frame.bottom > header.frame.top) {
    return {(static_cast<double>(header.frame.right) - header.frame.left) / 100.0,
            (static_cast<double>(header.frame.bottom) - header.frame.top) / 100.0};
  }
  platform::gdi::BitmapInfo info;
  platform::gdi::GetObjectW(picture, info);
  return {info.width / 300.0 * 25.4, info.height / 300.0 * 25.4};
}

// The first failure of a save, which the user is told of at its end.
struct Failure {
  std::string file;
  std::string reason;
  void note(const std::string& f, const std::string& r) {
    if (file.empty()) {
      file = f;
      reason = r;
    }
  }
};

// The file of page page (1-based) saved under name with the upper-cased
// extension; for PDF the one document.
std::string outputFile(const NameParts& name, const std::string& extension, std::size_t page) {
  if (lookUp(extension) == kPdf) return name.folder + name.base + ".PDF";
  return name.folder + name.base + "_" + pageNumber(page) + extension;
}

std::string upperExtension(const NameParts& name) {
  return platform::text::toUpper(platform::text::trim(name.extension));
}

}  // namespace

void TK_PRINTER_SAVEPAGES(std::optional<bool> silent) {
  TK_PROCEDURE("_TK_PRINTER_SAVEPAGES");
  const toolkit::PrintJobState& j = job();
  NameParts preset{"", "TK_PrintFile", ""};
  if (j.save_default_name) preset = split(*j.save_default_name);

  std::string chosen;
  if (silent.value_or(false)) {
    if (!j.save_as_file) {
      toolkit::MSGSTOP("SaveAs: Invalid File Name", "ERROR");
      return;
    }
    chosen = *j.save_as_file;
  } else {
    platform::SaveDialogRequest request;
    for (const Format& f : kFormats) request.types.emplace_back(f.type, f.pattern);
    request.folder = preset.folder;
    request.fileName = preset.base;
    request.typeIndex =
        static_cast<int>(lookUp(platform::text::toUpper(platform::text::trim(preset.extension))).value_or(kPdf)) + 1;
    request.defaultExtension = "";
    request.confirmOverwrite = true;
    chosen = platform::services().saveFileName(request);
    if (chosen.size() > 1024) chosen.clear();  // longer than the dialog takes: nothing chosen
  }

  const NameParts name = split(chosen);
  if (name.base.empty()) return;
  const std::string extension = upperExtension(name);
  const std::optional<std::size_t> entry = lookUp(extension);
  if (!entry) {
    toolkit::MSGSTOP("Invalid File Extension: " + extension, "ERROR");
    return;
  }
  const Format& format = kFormats[*entry];
  const std::vector<std::string> pages = listPageFiles();
  const auto output = [&](std::size_t page) { return outputFile(name, extension, page); };

  Failure failure;
  double width = 0, height = 0;
  for (std::size_t i = 1; i <= pages.size(); ++i) {
    const std::string& page = pages[i - 1];
    if (*entry == kEmf) {
      const files::Result copied = files::copyFile(platform::text::toFileName(page),
                                                   platform::text::toFileName(output(i)));
      if (!copied) failure.note(output(i), platform::text::fromSystemText(copied.reason()));
      continue;
    }
    const graphics::Handle picture = graphics::GX_BITMAPLOADEMF(page, {255, 255, 255});
    if (!picture) continue;  // a page that cannot be drawn is left out
    if (*entry != kPdf) {
      if (!graphics::GX_BITMAPSAVEFILE(picture, output(i), format.code)) {
        failure.note(output(i), platform::text::fromSystemText(graphics::lastSaveResult().reason()));
      }
      graphics::GX_BITMAPRELEASE(picture);
      continue;
    }
    if (i == 1) {
      std::tie(width, height) = drawingSize(page, picture);
      TK_HPDF_INIT(output(1), 1, 256, height, width, false);
      TK_HPDF_STARTDOC();
      TK_HPDF_SETCOMPRESSION("ALL");
    }
    TK_HPDF_STARTPAGE();
    // The JPEG goes to the writer from memory: no file of the user's is
    // written over or deleted for it.
    const QByteArray jpeg = graphics::bitmapFileBytes(picture, graphics::FORMAT_JPEG);
    graphics::GX_BITMAPRELEASE(picture);
    TK_HPDF_IMAGE(jpeg, 0, 0, height, width, true, "JPG");
    TK_HPDF_ENDPAGE();
  }
  // The document is written with the pages that were made, even when the
  // last page's picture could not be.
  if (pdfDocumentOpen()) TK_HPDF_ENDDOC();
  if (!failure.file.empty()) {
    toolkit::MSGSTOP("The pages could not all be saved: " + failure.file + " | " + failure.reason, "ERROR");
  }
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
  const std::optional<std::size_t> entry = internal::lookUp(extension);
  if (!entry || pages < 1) return {};
  if (*entry == internal::kPdf) return {internal::outputFile(parts, extension, 1)};
  std::vector<std::string> files;
  for (int page = 1; page <= pages; ++page) {
    files.push_back(internal::outputFile(parts, extension, static_cast<std::size_t>(page)));
  }
  return files;
}

}  // namespace preview
