// Printer device contexts and spooler documents, against a private CUPS
// scheduler and the built-in printer: what the printer context reports, what
// reaches the queue (judged by poppler's tools), and what a failing or
// abandoned document leaves behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>

#include <QImage>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "support/failing_folders.h"
#include "support/private_cupsd.h"

using namespace platform::spooler;
namespace gdi = platform::gdi;
namespace fs = std::filesystem;
using testing_support::PrivateCupsd;

namespace {

const std::string kData = LABELSHEET_TEST_DATA;

constexpr gdi::Capability kCapabilities[] = {
    gdi::HORZSIZE,      gdi::VERTSIZE,       gdi::HORZRES,         gdi::VERTRES,
    gdi::LOGPIXELSX,    gdi::LOGPIXELSY,     gdi::PHYSICALWIDTH,   gdi::PHYSICALHEIGHT,
    gdi::PHYSICALOFFSETX, gdi::PHYSICALOFFSETY};

// A printer with portrait A4 merged into its settings, as printer selection
// leaves it, and what a context on it must report.
struct Selected {
  DevMode settings;
  gdi::DeviceCaps caps;
};

std::optional<Selected> selectA4(const std::string& name) {
  Printer printer = OpenPrinterW(name);
  if (!printer) return std::nullopt;
  PrinterInfo2 info;
  if (GetPrinterW(*printer, info) != InfoResult::Ok || !info.devMode) return std::nullopt;
  DevMode settings = *info.devMode;
  DevMode request;
  request.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  request.dmOrientation = DMORIENT_PORTRAIT;
  request.dmPaperSize = DMPAPER_A4;
  if (!DocumentPropertiesMerge(*printer, request, settings)) return std::nullopt;
  auto caps = printerCaps(*printer, settings);
  if (!caps) return std::nullopt;
  return Selected{settings, *caps};
}

std::string run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(60000);
  return p.readAllStandardOutput().toStdString();
}

std::string pdfText(const std::string& path) { return run("pdftotext", {QString::fromStdString(path), "-"}); }

int pdfPages(const std::string& path) {
  const std::string out = run("pdfinfo", {QString::fromStdString(path)});
  auto at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

// One page of a PDF rendered in grey at dpi, only the area given in pixels.
QImage render(const std::string& pdf, int page, int dpi, const QRect& area, const std::string& prefix) {
  const QString p = QString::number(page);
  run("pdftoppm", {"-gray", "-r", QString::number(dpi), "-f", p, "-l", p, "-x", QString::number(area.x()), "-y",
                   QString::number(area.y()), "-W", QString::number(area.width()), "-H",
                   QString::number(area.height()), "-singlefile", QString::fromStdString(pdf),
                   QString::fromStdString(prefix)});
  return QImage(QString::fromStdString(prefix + ".pgm"));
}

// The smallest rectangle holding every dark pixel; empty when there is none.
QRect darkArea(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

// Independent readers take a PDF as sound: its font a subset named as one
// (embedded, a subset, Unicode), and qpdf's check passes.
void expectSoundPdf(const std::string& file) {
  const std::string fonts = run("pdffonts", {QString::fromStdString(file)});
  EXPECT_THAT(fonts, testing::ContainsRegex("[A-Z]{6}\\+[^ ]+ +CID TrueType +Identity-H +yes +yes +yes")) << fonts;
  QProcess check;
  check.start("qpdf", {"--check", QString::fromStdString(file)});
  ASSERT_TRUE(check.waitForFinished(60000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

std::vector<fs::path> filesIn(const std::string& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

// What the scheduler says of a job: its id, title and state.
struct JobReport {
  int id = 0;
  std::string title;
  int state = 0;
};

// Every job the queue has had, finished, cancelled or not.
std::vector<JobReport> cupsJobs(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<JobReport> reports;
  for (int i = 0; i < count; ++i) {
    reports.push_back({jobs[i].id, jobs[i].title ? jobs[i].title : "", static_cast<int>(jobs[i].state)});
  }
  cupsFreeJobs(count, jobs);
  return reports;
}

// Text in a font of about twelve points at the context's resolution.
void writeText(gdi::Handle dc, int x, int y, std::u16string_view text) {
  gdi::LogFont font;
  font.height = -gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY) / 6;
  font.faceName = u"Arial";
  gdi::Handle handle = gdi::CreateFontIndirectW(font);
  gdi::Handle old = gdi::SelectObject(dc, handle);
  EXPECT_TRUE(gdi::TextOutW(dc, x, y, text));
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(handle);
}

// The process of the private scheduler kept in root.
pid_t schedulerPid(const std::string& root) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline");
    const std::string command((std::istreambuf_iterator<char>(in)), {});
    if (command.rfind("cupsd", 0) == 0 && command.find(root + "/cupsd.conf") != std::string::npos)
      return std::atoi(entry.path().filename().c_str());
  }
  return 0;
}

class PrinterDc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue("A4Margins600", testing_support::genericPdfPpd(),
                               {"media-default=iso_a4_210x297mm"}));
    ASSERT_TRUE(cupsd.addQueue("Borderless300", kData + "/spooler/borderless-300.ppd"));
    // Documents keep their temporary PDF in a folder of this test alone.
    std::string pattern = (fs::temp_directory_path() / "labelsheet-printdc-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    tmp = pattern;
    if (const char* old = std::getenv("TMPDIR")) savedTmp = old;
    ::setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    if (savedTmp) ::setenv("TMPDIR", savedTmp->c_str(), 1); else ::unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(tmp, ignored);
  }

  PrivateCupsd cupsd;
  std::string tmp;
  std::optional<std::string> savedTmp;
};

struct Queue {
  const char* name;
  int dpi, offsetX, offsetY;
};
// The two queues differ in resolution and in margins.
constexpr Queue kQueues[] = {{"A4Margins600", 600, 150, 300}, {"Borderless300", 300, 0, 0}};

}  // namespace

TEST_F(PrinterDc, ReportsWhatItsPrinterReallyDoes) {
  for (const Queue& q : kQueues) {
    SCOPED_TRACE(q.name);
    auto selected = selectA4(q.name);
    ASSERT_TRUE(selected);
    gdi::Handle dc = CreateDCW(q.name, selected->settings);
    ASSERT_NE(dc, 0);
    for (int index : kCapabilities) EXPECT_EQ(gdi::GetDeviceCaps(dc, index), selected->caps.get(index)) << index;
    EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSX), q.dpi);
    EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETX), q.offsetX);
    EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETY), q.offsetY);
    EXPECT_TRUE(gdi::DeleteDC(dc));
  }
}

TEST_F(PrinterDc, NoContextForAPrinterThatCannotBeOpenedOrDescribed) {
  auto selected = selectA4("Borderless300");
  ASSERT_TRUE(selected);
  EXPECT_EQ(CreateDCW("NoSuchQueue", selected->settings), 0);
  EXPECT_EQ(CreateDCW("", selected->settings), 0);
  DevMode a3 = selected->settings;
  a3.dmPaperSize = DMPAPER_A3;  // a paper this queue does not have
  EXPECT_EQ(CreateDCW("Borderless300", a3), 0);
}

TEST_F(PrinterDc, ADirectPrintReachesTheQueueAsOneJobPageByPage) {
  for (const Queue& q : kQueues) {
    SCOPED_TRACE(q.name);
    auto selected = selectA4(q.name);
    ASSERT_TRUE(selected);
    gdi::Handle dc = CreateDCW(q.name, selected->settings);
    ASSERT_NE(dc, 0);
    // Positions in device pixels, scaled with the resolution.
    const int unit = q.dpi / 300;
    const QRect mark(400 * unit, 500 * unit, 200 * unit, 60 * unit);
    const QRect stray(1000 * unit, 500 * unit, 200 * unit, 60 * unit);
    gdi::Handle black = gdi::GetStockObject(gdi::BLACK_BRUSH);
    auto fill = [&](const QRect& r) {
      return gdi::FillRect(dc, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, black);
    };

    const int job = StartDocW(dc, "Etiquetas de a\xF1o");  // Windows-1252
    ASSERT_GT(job, 0);
    ASSERT_EQ(filesIn(tmp).size(), 1u);
    struct stat st{};
    ASSERT_EQ(::stat(filesIn(tmp)[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_GT(StartPage(dc), 0);
    writeText(dc, 100, 100, u"first page");
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_FALSE(fill(stray)) << "drawn between pages";
    EXPECT_GT(StartPage(dc), 0);
    writeText(dc, 100, 100, u"second page");
    EXPECT_NE(fill(mark), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(StartPage(dc), 0);
    writeText(dc, 100, 100, u"third page");
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(filesIn(tmp).empty()) << "the temporary PDF outlived its document";
    EXPECT_TRUE(gdi::DeleteDC(dc));

    ASSERT_TRUE(cupsd.waitForJobs());
    // The document made one job on the queue, once it was whole.
    const std::vector<JobReport> jobs = cupsJobs(q.name);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(jobs[0].title, "Etiquetas de a\xC3\xB1o");
    auto files = cupsd.printedFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string printed = files[0];
    EXPECT_EQ(fs::path(printed).filename(), std::string(q.name) + "-" + std::to_string(jobs[0].id) + ".pdf");
    std::ifstream titleFile(printed.substr(0, printed.size() - 4) + ".title");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(titleFile), {}), "Etiquetas de a\xC3\xB1o");

    EXPECT_EQ(pdfPages(printed), 3);
    const std::string text = pdfText(printed);
    auto one = text.find("first page"), two = text.find("second page"), three = text.find("third page");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(three, std::string::npos);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);

    // On the sheet the mark lies at the physical offset plus its position;
    // the stray rectangle is on no page.
    const QRect area(q.offsetX + 300 * unit, q.offsetY + 400 * unit, 1000 * unit, 260 * unit);
    for (int page : {1, 2, 3}) {
      SCOPED_TRACE(page);
      QImage pixels = render(printed, page, q.dpi, area, tmp + "/page");
      ASSERT_FALSE(pixels.isNull());
      const QRect found = darkArea(pixels);
      if (page != 2) {
        EXPECT_TRUE(found.isEmpty()) << found.x() << "," << found.y();
        continue;
      }
      const QRect expected = mark.translated(q.offsetX - area.x(), q.offsetY - area.y());
      EXPECT_NEAR(found.left(), expected.left(), 2);
      EXPECT_NEAR(found.top(), expected.top(), 2);
      EXPECT_NEAR(found.right(), expected.right(), 2);
      EXPECT_NEAR(found.bottom(), expected.bottom(), 2);
    }
    fs::remove(tmp + "/page.pgm");
    fs::remove(printed);
  }
}

TEST_F(PrinterDc, APictureReachesTheQueueOnceAtItsOwnPixelsForThePrinterToEnlarge) {
  // The label's black-and-white picture stretched onto its 80 x 20 mm box
  // at 600 dpi twice, as the label sheet draws it, and a picture of more
  // colours: the document keeps each picture once, losslessly, at its own
  // pixels (one bit each when black and white), not interpolated, so that
  // a reader enlarges it into blocks of pure black or white.
  const QImage picture = QImage(QString::fromStdString(kData + "/print/label_barcode.png"))
                             .convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(picture.size(), QSize(181, 110));
  QImage coloured = picture.copy(0, 0, 60, 40);
  coloured.setPixel(0, 0, qRgb(200, 30, 30));
  auto selected = selectA4("A4Margins600");
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
  ASSERT_NE(dc, 0);
  gdi::Handle bitmap = gdi::bitmapFromImage(picture);
  gdi::Handle otherBitmap = gdi::bitmapFromImage(coloured);
  gdi::Handle source = gdi::CreateCompatibleDC(dc);
  gdi::Handle previous = gdi::SelectObject(source, bitmap);
  ASSERT_GT(StartDocW(dc, "Etiquetas"), 0);
  ASSERT_GT(StartPage(dc), 0);
  gdi::SetStretchBltMode(dc, gdi::HALFTONE);
  const QRect box(204, 408, 1889, 472), second(204, 1308, 1889, 472);
  for (const QRect& b : {box, second}) {
    EXPECT_TRUE(gdi::StretchBlt(dc, b.x(), b.y(), b.width(), b.height(), source, 0, 0, 181, 110, gdi::SRCCOPY));
  }
  gdi::SelectObject(source, otherBitmap);
  EXPECT_TRUE(gdi::StretchBlt(dc, 204, 2208, 600, 400, source, 0, 0, 60, 40, gdi::SRCCOPY));
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  gdi::SelectObject(source, previous);
  gdi::DeleteDC(source);
  gdi::DeleteObject(bitmap);
  gdi::DeleteObject(otherBitmap);
  EXPECT_TRUE(gdi::DeleteDC(dc));

  ASSERT_TRUE(cupsd.waitForJobs());
  auto files = cupsd.printedFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string pdf = files[0];
  // As the document lists its pictures: three drawings of two images.
  const std::string listing = run("pdfimages", {"-list", QString::fromStdString(pdf)});
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
    if (row.size() >= 11 && row[0] == "1") rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 3u) << listing;
  // page num type width height color comp bpc enc interp object
  for (const auto& row : rows) {
    EXPECT_EQ(row[2], "image") << listing;
    EXPECT_EQ(row[8], "image") << "no JPEG: " << listing;
    EXPECT_EQ(row[9], "no") << "not interpolated: " << listing;
  }
  EXPECT_EQ(rows[0][3] + "x" + rows[0][4] + " " + rows[0][7] + " bit", "181x110 1 bit");
  EXPECT_EQ(rows[0][10], rows[1][10]) << "the same picture is one image";
  EXPECT_EQ(rows[2][3] + "x" + rows[2][4] + " " + rows[2][7] + " bit", "60x40 8 bit");
  EXPECT_NE(rows[2][10], rows[0][10]);
  EXPECT_EQ(run("pdfimages", {"-png", "-f", "1", "-l", "1", QString::fromStdString(pdf),
                              QString::fromStdString(tmp + "/kept")}), "");
  const QImage kept = QImage(QString::fromStdString(tmp + "/kept-000.png")).convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(kept, picture) << "the picture's own pixels";

  // Rendered at the printer's resolution: each source pixel a block of pure
  // black or white, the blocks filling the box where it was drawn.
  for (const QRect& b : {box, second}) {
    const QRect onSheet = b.translated(150, 300);
    const QImage pixels = render(pdf, 1, 600, onSheet.adjusted(-8, -8, 8, 8), tmp + "/box");
    ASSERT_FALSE(pixels.isNull());
    long grey = 0;
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) grey += qGray(pixels.pixel(x, y)) % 255 != 0;
    EXPECT_EQ(grey, 0);
    const QRect found = darkArea(pixels).translated(onSheet.topLeft() - QPoint(8, 8));
    const QRect expected = darkArea(picture);  // in the picture's pixels
    EXPECT_NEAR(found.left(), onSheet.left() + expected.left() * b.width() / 181.0, 1.0);
    EXPECT_NEAR(found.right() + 1, onSheet.left() + (expected.right() + 1) * b.width() / 181.0, 1.0);
    EXPECT_NEAR(found.top(), onSheet.top() + expected.top() * b.height() / 110.0, 1.0);
    EXPECT_NEAR(found.bottom() + 1, onSheet.top() + (expected.bottom() + 1) * b.height() / 110.0, 1.0);
  }
}

TEST_F(PrinterDc, ADocumentPrintedToAFileIsTheDocumentThePrinterWouldGet) {
  auto selected = selectA4("A4Margins600");
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
  ASSERT_NE(dc, 0);
  const std::string file = tmp + "/sheet.pdf";
  std::ofstream(file) << "an earlier sheet's";
  ASSERT_EQ(StartDocW(dc, "Etiquetas", file), 1);
  EXPECT_EQ(StartDocW(dc, "another", file), 0) << "one document at a time";
  ASSERT_GT(StartPage(dc), 0);
  writeText(dc, 100, 100, u"printed to a file");
  gdi::Handle black = gdi::GetStockObject(gdi::BLACK_BRUSH);
  EXPECT_NE(gdi::FillRect(dc, {400, 500, 600, 560}, black), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_EQ(run("cat", {QString::fromStdString(file)}), "an earlier sheet's") << "replaced only when whole";
  EXPECT_GT(EndDoc(dc), 0);

  EXPECT_EQ(pdfPages(file), 1);
  EXPECT_NE(pdfText(file).find("printed to a file"), std::string::npos);
  // The whole sheet, the printable area at its place on it.
  EXPECT_THAT(run("pdfinfo", {QString::fromStdString(file)}), testing::HasSubstr("595 x 842 pts (A4)"));
  const QImage pixels = render(file, 1, 600, QRect(0, 0, 1000, 1000), tmp + "/page");
  EXPECT_EQ(darkArea(pixels.copy(500, 750, 300, 150)).translated(500, 750), QRect(550, 800, 200, 60));
  expectSoundPdf(file);

  // A file that cannot be written: EndDoc says why and leaves nothing.
  const std::string missing = tmp + "/missing/sheet.pdf";
  ASSERT_EQ(StartDocW(dc, "Etiquetas", missing), 1);
  ASSERT_GT(StartPage(dc), 0);
  writeText(dc, 100, 100, u"lost");
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_EQ(EndDoc(dc), 0);
  EXPECT_THAT(documentError(), testing::HasSubstr("could not be written"));
  EXPECT_FALSE(fs::exists(tmp + "/missing"));
  EXPECT_TRUE(gdi::DeleteDC(dc));

  ASSERT_TRUE(cupsd.waitForJobs());
  EXPECT_TRUE(cupsd.printedFiles().empty()) << "nothing reached the printer";
  std::vector<fs::path> left = filesIn(tmp);
  std::erase_if(left, [](const fs::path& p) { return p.extension() == ".pgm"; });
  EXPECT_EQ(left, std::vector<fs::path>{fs::path(file)}) << "no temporary document is left";
}

// A document of several pages goes to its file as it is drawn, beside the
// name it will have; each picture is one image for as long as the pages
// draw it, and one no page drew since the page before is embedded anew.
TEST_F(PrinterDc, ALongDocumentGoesToItsFileAsItIsDrawnAndKeepsOnlyRepeatingPictures) {
  const QImage barcode = QImage(QString::fromStdString(kData + "/print/label_barcode.png"))
                             .convertToFormat(QImage::Format_RGB888);
  const QImage other = barcode.mirrored(true, false);
  auto selected = selectA4("A4Margins600");
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
  ASSERT_NE(dc, 0);
  const std::string folder = tmp + "/out";
  fs::create_directories(folder);
  const std::string file = folder + "/list.pdf";
  std::ofstream(file) << "an earlier list's";
  gdi::Handle bitmaps[] = {gdi::bitmapFromImage(barcode), gdi::bitmapFromImage(other)};
  gdi::Handle source = gdi::CreateCompatibleDC(dc);
  gdi::Handle previous = gdi::SelectObject(source, bitmaps[0]);
  // The pictures of each page: 0 the barcode, 1 the other one.
  const std::vector<std::vector<int>> pages = {{0, 0}, {0, 1}, {1}, {0}, {1, 1}};
  ASSERT_EQ(StartDocW(dc, "Etiquetas", file), 1);
  std::uintmax_t before = 0;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    ASSERT_GT(StartPage(dc), 0);
    if (page >= 2) {
      // The pages before are on the disk already, under a hidden name.
      std::vector<fs::path> pending = filesIn(folder);
      std::erase(pending, fs::path(file));
      ASSERT_EQ(pending.size(), 1u);
      const std::uintmax_t size = fs::file_size(pending.front());
      EXPECT_GT(size, before);
      before = size;
    }
    writeText(dc, 100, 100, u"page " + std::u16string(1, static_cast<char16_t>(u'1' + page)));
    int y = 400;
    for (const int picture : pages[page]) {
      gdi::SelectObject(source, bitmaps[picture]);
      EXPECT_TRUE(gdi::StretchBlt(dc, 204, y, 1889, 472, source, 0, 0, 181, 110, gdi::SRCCOPY));
      y += 900;
    }
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_EQ(run("cat", {QString::fromStdString(file)}), "an earlier list's") << "replaced only when whole";
  EXPECT_GT(EndDoc(dc), 0);
  gdi::SelectObject(source, previous);
  gdi::DeleteDC(source);
  for (gdi::Handle bitmap : bitmaps) gdi::DeleteObject(bitmap);
  EXPECT_TRUE(gdi::DeleteDC(dc));
  EXPECT_EQ(filesIn(folder), std::vector<fs::path>{fs::path(file)}) << "nothing is left beside it";

  EXPECT_EQ(pdfPages(file), 5);
  const std::string text = pdfText(file);
  for (const char* page : {"page 1", "page 2", "page 3", "page 4", "page 5"}) {
    EXPECT_NE(text.find(page), std::string::npos) << page;
  }
  expectSoundPdf(file);

  // page num type width height color comp bpc enc interp object
  const std::string listing = run("pdfimages", {"-list", QString::fromStdString(file)});
  std::vector<std::string> objects;  // in the order drawn
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
    if (row.size() >= 11 && row[2] == "image") objects.push_back(row[10]);
  }
  ASSERT_EQ(objects.size(), 8u) << listing;
  EXPECT_EQ(objects[0], objects[1]) << "one image within a page";
  EXPECT_EQ(objects[1], objects[2]) << "and on the next page";
  EXPECT_EQ(objects[3], objects[4]) << "the other one on pages 2 and 3";
  EXPECT_NE(objects[5], objects[0]) << "page 3 did not draw the barcode: embedded anew on page 4";
  EXPECT_NE(objects[6], objects[3]) << "page 4 did not draw the other one";
  EXPECT_EQ(objects[6], objects[7]);
  for (int page = 1; page <= 5; page += 4) {
    EXPECT_EQ(run("pdfimages", {"-png", "-f", QString::number(page), "-l", QString::number(page),
                                QString::fromStdString(file), QString::fromStdString(tmp + "/kept")}),
              "");
    const QImage kept =
        QImage(QString::fromStdString(tmp + "/kept-000.png")).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(kept, page == 1 ? barcode : other) << "the picture's own pixels, page " << page;
  }
}

// A disk that fills while the pages go to it: the document ends without a
// file, the earlier one stays whole, and no part is left beside it.
TEST_F(PrinterDc, ADocumentThatFillsTheDiskLeavesTheEarlierFileAndNoPart) {
  auto selected = selectA4("A4Margins600");
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
  ASSERT_NE(dc, 0);
  // Pictures of noise, which no compression makes smaller, larger than the room.
  QImage noise(300, 300, QImage::Format_RGB888);
  std::uint32_t seed = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    uchar* line = noise.scanLine(y);
    for (int x = 0; x < 3 * noise.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      line[x] = static_cast<uchar>(seed >> 24);
    }
  }
  gdi::Handle bitmap = gdi::bitmapFromImage(noise);
  gdi::Handle source = gdi::CreateCompatibleDC(dc);
  gdi::Handle previous = gdi::SelectObject(source, bitmap);
  int ended = -1;
  std::vector<fs::path> left;
  std::string earlier;
  {
    testing_support::FullFolder full(tmp + "/", "full", 256 * 1024);
    full.record();
    const std::string file = full.path() + "list.pdf";
    std::ofstream(file) << "an earlier list's";
    ASSERT_EQ(StartDocW(dc, "Etiquetas", file), 1);
    for (int page = 0; page < 6; ++page) {
      ASSERT_GT(StartPage(dc), 0);
      // Each page its own picture: the noise turned by one more row.
      gdi::SelectObject(source, bitmap);
      EXPECT_TRUE(gdi::StretchBlt(dc, 204, 400, 1200, 1200, source, 0, page, 300, 300 - page, gdi::SRCCOPY));
      EXPECT_GT(EndPage(dc), 0);
    }
    ended = EndDoc(dc);
    left = filesIn(full.path());
    std::ifstream in(file);
    earlier.assign(std::istreambuf_iterator<char>(in), {});
  }
  gdi::SelectObject(source, previous);
  gdi::DeleteDC(source);
  gdi::DeleteObject(bitmap);
  EXPECT_TRUE(gdi::DeleteDC(dc));
  EXPECT_EQ(ended, 0);
  EXPECT_THAT(documentError(), testing::HasSubstr("could not be written"));
  EXPECT_EQ(earlier, "an earlier list's");
  ASSERT_EQ(left.size(), 1u) << "nothing beside the earlier file";
  EXPECT_EQ(left.front().filename(), "list.pdf");
}

TEST_F(PrinterDc, APlacementCorrectionPlacesDocumentsForThePrinterButNeverOneForAFile) {
  auto selected = selectA4("A4Margins600");
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
  ASSERT_NE(dc, 0);
  gdi::Handle black = gdi::GetStockObject(gdi::BLACK_BRUSH);
  // The mark lies at 550, 800 (200 x 60) on the uncorrected sheet.
  const auto drawMark = [&] {
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_NE(gdi::FillRect(dc, {400, 500, 600, 560}, black), 0);
    EXPECT_GT(EndPage(dc), 0);
  };
  struct Case {
    const char* name;
    PlacementCorrection correction;
  };
  // 2.54 mm is 60 dots at 600 dpi.
  const Case cases[] = {{"shift", {.scale_x = 1, .shift_x = 2.54, .scale_y = 1, .shift_y = -1.27}},
                        {"scale and shift", {.scale_x = 1.04, .shift_x = 0, .scale_y = 0.98, .shift_y = 1.27}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetPlacementCorrection(dc, c.correction));
    const int job = StartDocW(dc, "Etiquetas");
    ASSERT_GT(job, 0);
    EXPECT_FALSE(SetPlacementCorrection(dc, {})) << "not while a document is open";
    drawMark();
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(cupsd.waitForJobs());
    const std::string printed = cupsd.printedFiles().back();
    // Where the printer will put it: scale * x + shift, so drawn at the inverse.
    const double dots = 600 / 25.4;
    const auto placed = [&](double x, double scale, double shift) { return (x - shift * dots) / scale; };
    const QRectF expected(QPointF(placed(550, c.correction.scale_x, c.correction.shift_x),
                                  placed(800, c.correction.scale_y, c.correction.shift_y)),
                          QPointF(placed(750, c.correction.scale_x, c.correction.shift_x),
                                  placed(860, c.correction.scale_y, c.correction.shift_y)));
    const QRect found = darkArea(render(printed, 1, 600, QRect(0, 0, 1000, 1000), tmp + "/page"));
    EXPECT_NEAR(found.left(), expected.left(), 1.5);
    EXPECT_NEAR(found.top(), expected.top(), 1.5);
    EXPECT_NEAR(found.right() + 1, expected.right(), 1.5);
    EXPECT_NEAR(found.bottom() + 1, expected.bottom(), 1.5);
  }

  // The same context printing to a file keeps the page as it was drawn.
  const std::string file = tmp + "/sheet.pdf";
  ASSERT_EQ(StartDocW(dc, "Etiquetas", file), 1);
  drawMark();
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(darkArea(render(file, 1, 600, QRect(0, 0, 1000, 1000), tmp + "/page")), QRect(550, 800, 200, 60));
  // And a correction back to none prints as drawn.
  ASSERT_TRUE(SetPlacementCorrection(dc, {}));
  ASSERT_GT(StartDocW(dc, "Etiquetas"), 0);
  drawMark();
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(cupsd.waitForJobs());
  EXPECT_EQ(darkArea(render(cupsd.printedFiles().back(), 1, 600, QRect(0, 0, 1000, 1000), tmp + "/page")),
            QRect(550, 800, 200, 60));
  EXPECT_TRUE(gdi::DeleteDC(dc));
}

TEST_F(PrinterDc, ASpoolerThatGoesAwayFailsQuietlyWithoutHanging) {
  const pid_t scheduler = schedulerPid(cupsd.root());
  ASSERT_GT(scheduler, 0);
  struct Situation {
    const char* what;
    std::function<void()> goAway, comeBack;
  };
  // A frozen scheduler still takes connections and answers nothing; a
  // stopped one refuses them.
  const Situation situations[] = {
      {"frozen", [&] { ::kill(scheduler, SIGSTOP); }, [&] { ::kill(scheduler, SIGCONT); }},
      {"stopped", [&] { cupsd.stop(); }, [] {}},
  };
  for (const Situation& s : situations) {
    SCOPED_TRACE(s.what);
    auto selected = selectA4("A4Margins600");
    ASSERT_TRUE(selected);
    gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
    ASSERT_NE(dc, 0);
    const int job = StartDocW(dc, "x");
    ASSERT_GT(job, 0);
    EXPECT_GT(StartPage(dc), 0);
    writeText(dc, 100, 100, u"lost page");
    s.goAway();
    // Not speed figures: guards against waiting on a spooler that is gone.
    auto start = std::chrono::steady_clock::now();
    // The page is the program's own until the document goes; sending fails.
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndDoc(dc), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(filesIn(tmp).empty());
    start = std::chrono::steady_clock::now();
    // The next document cannot start.
    EXPECT_EQ(StartDocW(dc, "y"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(StartPage(dc), 0);
    EXPECT_EQ(EndDoc(dc), 0);
    EXPECT_TRUE(filesIn(tmp).empty());
    EXPECT_TRUE(gdi::DeleteDC(dc));
    s.comeBack();
  }
}

TEST_F(PrinterDc, AnAbandonedDocumentLeavesNoFileAndPrintsNothing) {
  struct Situation {
    const char* what;
    bool endThePage;
  };
  for (Situation s : {Situation{"inside a page", false}, Situation{"between pages", true}}) {
    SCOPED_TRACE(s.what);
    auto selected = selectA4("A4Margins600");
    ASSERT_TRUE(selected);
    gdi::Handle dc = CreateDCW("A4Margins600", selected->settings);
    ASSERT_NE(dc, 0);
    const int job = StartDocW(dc, "abandoned");
    ASSERT_GT(job, 0);
    EXPECT_GT(StartPage(dc), 0);
    writeText(dc, 100, 100, u"never printed");
    if (s.endThePage) {
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_EQ(filesIn(tmp).size(), 1u);
    EXPECT_TRUE(gdi::DeleteDC(dc));
    EXPECT_TRUE(filesIn(tmp).empty());
    // The job is made only with a finished document: the queue never saw one.
    ASSERT_TRUE(cupsd.waitForJobs());
    EXPECT_TRUE(cupsJobs("A4Margins600").empty());
  }
  EXPECT_TRUE(cupsd.printedFiles().empty());
}

TEST_F(PrinterDc, DocumentsBelongToPrinterContextsAndFollowTheirOrder) {
  // Contexts that are not a printer's: nothing starts, nothing happens.
  QImage image(50, 50, QImage::Format_RGB888);
  image.fill(Qt::white);
  gdi::Handle painted = gdi::CreatePaintDeviceDC(&image, gdi::DeviceCaps{});
  for (gdi::Handle other : {gdi::Handle{0}, gdi::Handle{987654}, gdi::CreateCompatibleDC(0), painted}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(StartDocW(other, "x"), 0);
    EXPECT_EQ(StartPage(other), 0);
    EXPECT_EQ(EndPage(other), 0);
    EXPECT_EQ(EndDoc(other), 0);
    if (other) gdi::DeleteDC(other);
  }

  // On a printer context, steps out of order are refused and change nothing.
  auto selected = selectA4("Borderless300");
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW("Borderless300", selected->settings);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), 0);
  EXPECT_EQ(EndDoc(dc), 0);
  const int job = StartDocW(dc, "in order");
  ASSERT_GT(job, 0);
  EXPECT_EQ(StartDocW(dc, "a second one"), 0);
  EXPECT_EQ(EndPage(dc), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), 0);
  writeText(dc, 100, 100, u"only page");
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(EndDoc(dc), 0);
  EXPECT_TRUE(gdi::DeleteDC(dc));
  ASSERT_TRUE(cupsd.waitForJobs());
  auto files = cupsd.printedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(pdfPages(files[0]), 1);
  EXPECT_NE(pdfText(files[0]).find("only page"), std::string::npos);
}

TEST(BuiltinPrinterDc, WritesEachDocumentAsANewFile) {
  PrivateCupsd cupsd;  // points libcups at a scheduler ...
  cupsd.stop();        // ... that is not there: the built-in printer stands in
  const std::string home = cupsd.root() + "/home";
  fs::create_directories(home);
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);

  auto selected = selectA4(kBuiltinPrinterName);
  ASSERT_TRUE(selected);
  gdi::Handle dc = CreateDCW(kBuiltinPrinterName, selected->settings);
  ASSERT_NE(dc, 0);
  for (int index : kCapabilities) EXPECT_EQ(gdi::GetDeviceCaps(dc, index), selected->caps.get(index)) << index;

  std::vector<int> jobs;
  for (std::u16string_view text : {u"document one", u"document two"}) {
    const int job = StartDocW(dc, "TK Print System");
    EXPECT_GT(job, 0);
    jobs.push_back(job);
    EXPECT_GT(StartPage(dc), 0);
    writeText(dc, 100, 100, text);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
  }
  EXPECT_NE(jobs[0], jobs[1]);
  EXPECT_TRUE(gdi::DeleteDC(dc));

  auto files = filesIn(builtinPrinterFolder());
  ASSERT_EQ(files.size(), 2u);
  std::string all;
  for (const auto& file : files) {
    EXPECT_EQ(file.extension(), ".pdf");
    EXPECT_EQ(pdfPages(file.string()), 1);
    all += pdfText(file.string());
  }
  EXPECT_NE(all.find("document one"), std::string::npos);
  EXPECT_NE(all.find("document two"), std::string::npos);
  ::setenv("HOME", savedHome.c_str(), 1);
}

