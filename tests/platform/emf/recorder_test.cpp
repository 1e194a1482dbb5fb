// The recorder: exclusive creation of page files, the header's fields, the
// bounds of what was drawn, and what an independent reader sees in a page.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <functional>

#include "emf_support.h"
#include "platform/emf/format.h"
#include "platform/gdi/painter_dc.h"
#include "support/scripted_services.h"

namespace emf = platform::emf;
namespace gdi = platform::gdi;
using namespace emf_support;

namespace {

class RecorderTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return services.temp + name; }
  testing_support::ScriptedServices services;
};

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// ---- creation ---------------------------------------------------------------

TEST_F(RecorderTest, CreatesTheFileAtOnceForItsOwnerOnly) {
  const mode_t old = ::umask(0);  // the mode must not depend on the umask
  const std::string name = path("04529678_tk_print_preview_0001.Emf");
  gdi::Handle dc = emf::CreateEnhMetaFileW(0, name, nullptr, "");
  ::umask(old);
  ASSERT_NE(dc, 0);
  struct stat st {};
  ASSERT_EQ(::lstat(name.c_str(), &st), 0) << "the file exists before anything is drawn";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  ASSERT_TRUE(closed);
  ASSERT_EQ(::lstat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_GE(st.st_size, 108 + 20) << "a header and EMR_EOF at least";
  EXPECT_EQ(gdi::deviceContext(dc), nullptr) << "closing ends the context";
}

TEST_F(RecorderTest, NeverTakesAnExistingFileOrGoesThroughALink) {
  const std::string victim = path("victim.txt");
  writeFile(victim, {'k', 'e', 'e', 'p'});
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;
  } cases[] = {
      {"an existing file", [&](const std::string& n) { writeFile(n, {'o', 'l', 'd'}); }},
      {"a link to a file", [&](const std::string& n) { ASSERT_EQ(::symlink(victim.c_str(), n.c_str()), 0); }},
      {"a dangling link", [&](const std::string& n) {
         ASSERT_EQ(::symlink(path("nowhere.Emf").c_str(), n.c_str()), 0);
       }},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = path("page" + std::to_string(++i) + ".Emf");
    c.prepare(name);
    const auto before = readFile(name);
    EXPECT_EQ(emf::CreateEnhMetaFileW(0, name, nullptr, ""), 0);
    EXPECT_EQ(readFile(name), before);
  }
  EXPECT_EQ(readFile(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_NE(::access(path("nowhere.Emf").c_str(), F_OK), 0) << "the link's target was created";
  EXPECT_EQ(emf::CreateEnhMetaFileW(0, path("no/such/folder.Emf"), nullptr, ""), 0);
  EXPECT_EQ(emf::CreateEnhMetaFileW(0, "", nullptr, ""), 0);
  EXPECT_EQ(emf::CloseEnhMetaFile(0), 0);
}

TEST_F(RecorderTest, FileNamesAreWindows1252Texts) {
  const std::string name = path("p\xE1gina.Emf");  // "página"
  gdi::Handle dc = emf::CreateEnhMetaFileW(0, name, nullptr, "");
  ASSERT_NE(dc, 0);
  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  EXPECT_EQ(::access((services.temp + "p\xC3\xA1gina.Emf").c_str(), F_OK), 0);
}

// ---- header -------------------------------------------------------------------

TEST_F(RecorderTest, HeaderCarriesFrameDeviceAndEmptyDescription) {
  Reference printer(a4Printer600());
  const gdi::Rect frame{0, 0, 197 * 100, 271 * 100};
  const std::string name = path("header.Emf");
  gdi::Handle dc = emf::CreateEnhMetaFileW(printer.dc, name, &frame, "");
  ASSERT_NE(dc, 0);
  // The recording reports the reference device to whoever draws on it.
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSX), 600);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY), 600);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETX), 150);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETY), 300);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::HORZRES), 4660);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::VERTSIZE), 271);
  drawSamplePage(dc);
  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  ASSERT_TRUE(closed);

  const auto bytes = readFile(name);
  emf::MetaFile opened(emf::GetEnhMetaFileW(name));
  ASSERT_TRUE(opened);
  emf::EnhMetaHeader h;
  ASSERT_TRUE(emf::GetEnhMetaFileHeader(opened.get(), h));
  EXPECT_EQ(h.frame.left, 0);
  EXPECT_EQ(h.frame.top, 0);
  EXPECT_EQ(h.frame.right, 19700);
  EXPECT_EQ(h.frame.bottom, 27100);
  EXPECT_EQ(h.deviceWidth, 4660);
  EXPECT_EQ(h.deviceHeight, 6416);
  EXPECT_EQ(h.millimetresWidth, 197);
  EXPECT_EQ(h.millimetresHeight, 271);
  EXPECT_TRUE(h.description.empty());
  EXPECT_EQ(h.bytes, bytes.size());

  // The raw fields: signature, version, no description, micrometres, and a
  // record count that matches the records in the file.
  ASSERT_GE(bytes.size(), 108u);
  EXPECT_EQ(u32(bytes, 0), 1u);
  EXPECT_EQ(u32(bytes, 4), 108u);
  EXPECT_EQ(u32(bytes, 40), 0x464D4520u);
  EXPECT_EQ(u32(bytes, 44), 0x10000u);
  EXPECT_EQ(u32(bytes, 60), 0u);
  EXPECT_EQ(u32(bytes, 64), 0u);
  EXPECT_EQ(u32(bytes, 100), 197000u);
  EXPECT_EQ(u32(bytes, 104), 271000u);
  emf::format::RecordReader reader(bytes);
  std::uint32_t count = 0, last = 0;
  while (auto r = reader.next()) {
    ++count;
    last = r->type;
  }
  EXPECT_FALSE(reader.malformed());
  EXPECT_EQ(count, h.records);
  EXPECT_EQ(last, 14u) << "ends with EMR_EOF";
}

TEST_F(RecorderTest, WithoutAReferenceTheScreenAt96DpiAndAnEmptyFrame) {
  services.screen.width = 1920;
  services.screen.height = 1080;
  const gdi::Rect frame{0, 0, 0, 0};
  const std::string name = path("screen.Emf");
  gdi::Handle dc = emf::CreateEnhMetaFileW(0, name, &frame, "");
  ASSERT_NE(dc, 0);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSX), 96);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::HORZRES), 1920);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::VERTRES), 1080);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::HORZSIZE), 508);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::VERTSIZE), 286);
  EXPECT_EQ(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETX), 0);
  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  emf::EnhMetaHeader h;
  ASSERT_TRUE(emf::GetEnhMetaFileHeader(closed.get(), h));
  EXPECT_EQ(h.deviceWidth, 1920);
  EXPECT_EQ(h.millimetresHeight, 286);
  EXPECT_EQ(h.frame.right, 0);
  EXPECT_EQ(h.frame.bottom, 0);
  // Nothing drawn: the empty bounds.
  EXPECT_EQ(h.bounds.left, 0);
  EXPECT_EQ(h.bounds.right, -1);
  EXPECT_EQ(h.bounds.bottom, -1);
  EXPECT_EQ(emf::CreateEnhMetaFileW(12345678, path("stale.Emf"), &frame, ""), 0)
      << "a reference that is no device context";
}

// ---- bounds -------------------------------------------------------------------

gdi::Rect boundsOf(const std::string& name, const std::function<void(gdi::Handle)>& draw) {
  Reference printer(a4Printer600());
  const gdi::Rect frame{0, 0, 19700, 27100};
  gdi::Handle dc = emf::CreateEnhMetaFileW(printer.dc, name, &frame, "");
  EXPECT_NE(dc, 0);
  draw(dc);
  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  emf::EnhMetaHeader h;
  EXPECT_TRUE(emf::GetEnhMetaFileHeader(closed.get(), h));
  return h.bounds;
}

void withPen(gdi::Handle dc, int width, const std::function<void()>& draw) {
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, width, 0);
  gdi::Handle old = gdi::SelectObject(dc, pen);
  draw();
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(pen);
}

void picture(gdi::Handle dc, int x, int y, int w, int h) {
  gdi::Handle bitmap = gdi::bitmapFromImage(samplePicture(181, 110));
  gdi::Handle memory = gdi::CreateCompatibleDC(dc);
  gdi::Handle old = gdi::SelectObject(memory, bitmap);
  gdi::StretchBlt(dc, x, y, w, h, memory, 0, 0, 181, 110, gdi::SRCCOPY);
  gdi::SelectObject(memory, old);
  gdi::DeleteDC(memory);
  gdi::DeleteObject(bitmap);
}

TEST_F(RecorderTest, BoundsOfLinesShapesAndPicturesAreInclusiveAndClipped) {
  struct Case {
    const char* what;
    std::function<void(gdi::Handle)> draw;
    gdi::Rect expected;
  } cases[] = {
      {"thin line", [](gdi::Handle dc) {
         gdi::MoveToEx(dc, 100, 200, nullptr);
         gdi::LineTo(dc, 300, 250);
       }, {100, 200, 300, 250}},
      {"line 6 pixels wide (0.3 mm at 600 dpi)", [](gdi::Handle dc) {
         withPen(dc, 6, [&] {
           gdi::MoveToEx(dc, 300, 1000, nullptr);
           gdi::LineTo(dc, 100, 1000);
         });
       }, {97, 997, 303, 1003}},
      {"rectangle leaves out its right and bottom edges", [](gdi::Handle dc) {
         gdi::Rectangle(dc, 10, 20, 110, 70);
       }, {10, 20, 109, 69}},
      {"filled box", [](gdi::Handle dc) {
         gdi::FillRect(dc, gdi::Rect{5, 6, 15, 16}, gdi::GetStockObject(gdi::BLACK_BRUSH));
       }, {5, 6, 14, 15}},
      {"picture by its destination box (80 x 20 mm at 600 dpi)", [](gdi::Handle dc) {
         picture(dc, 500, 600, 1889, 472);
       }, {500, 600, 2388, 1071}},
      {"picture clipped as the image primitive clips it", [](gdi::Handle dc) {
         gdi::Rect clip{500, 600, 500 + 1889 - 1, 600 + 472 - 1};
         gdi::SelectClipRect(dc, &clip);
         picture(dc, 500, 600, 1889, 472);
         gdi::SelectClipRect(dc, nullptr);
       }, {500, 600, 2387, 1070}},
      {"a clip that hides everything adds nothing", [](gdi::Handle dc) {
         gdi::MoveToEx(dc, 40, 40, nullptr);
         gdi::LineTo(dc, 50, 50);
         gdi::Rect clip{0, 0, 10, 10};
         gdi::SelectClipRect(dc, &clip);
         picture(dc, 500, 600, 100, 100);
       }, {40, 40, 50, 50}},
      {"union of everything drawn", [](gdi::Handle dc) {
         gdi::MoveToEx(dc, 4000, 6000, nullptr);
         gdi::LineTo(dc, 4100, 6100);
         picture(dc, 500, 600, 1889, 472);
       }, {500, 600, 4100, 6100}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const gdi::Rect b = boundsOf(path("bounds" + std::to_string(++i) + ".Emf"), c.draw);
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.right, c.expected.right);
    EXPECT_EQ(b.bottom, c.expected.bottom);
  }
}

TEST_F(RecorderTest, TextBoundsAreTheCellWhereverTheAlignmentPutsIt) {
  // Tahoma bold 8 points at 600 dpi, as the labels have it.
  gdi::LogFont lf;
  lf.height = -67;
  lf.weight = 700;
  lf.faceName = u"Tahoma";
  const QFontMetrics metrics(gdi::internal::qtFont(lf));
  const QString text = QStringLiteral("DESCRIPCION 123");
  const int width = static_cast<int>(std::lround(QFontMetricsF(gdi::internal::qtFont(lf)).horizontalAdvance(text)));
  const int height = metrics.ascent() + metrics.descent();
  ASSERT_GT(width, 300);
  ASSERT_GT(height, 50);

  struct Case {
    unsigned align;
    gdi::Rect expected;
  } cases[] = {
      {gdi::TA_LEFT, {1000, 2000, 1000 + width - 1, 2000 + height - 1}},
      {gdi::TA_CENTER, {1000 - width / 2, 2000, 1000 - width / 2 + width - 1, 2000 + height - 1}},
      {gdi::TA_RIGHT, {1000 - width, 2000, 999, 2000 + height - 1}},
      {gdi::TA_BASELINE, {1000, 2000 - metrics.ascent(), 1000 + width - 1, 2000 + metrics.descent() - 1}},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const gdi::Rect b = boundsOf(path("text" + std::to_string(++i) + ".Emf"), [&](gdi::Handle dc) {
      gdi::Handle font = gdi::CreateFontIndirectW(lf);
      gdi::Handle old = gdi::SelectObject(dc, font);
      gdi::SetTextAlign(dc, c.align);
      gdi::TextOutW(dc, 1000, 2000, u"DESCRIPCION 123");
      gdi::SelectObject(dc, old);
      gdi::DeleteObject(font);
    });
    EXPECT_EQ(b.left, c.expected.left);
    EXPECT_EQ(b.top, c.expected.top);
    EXPECT_EQ(b.right, c.expected.right);
    EXPECT_EQ(b.bottom, c.expected.bottom);
  }

  // The ink that the raster backend draws lies within the cell.
  Canvas canvas(2000, 400);
  gdi::Handle font = gdi::CreateFontIndirectW(lf);
  gdi::SelectObject(canvas.dc, font);
  gdi::TextOutW(canvas.dc, 100, 100, u"DESCRIPCION 123");
  QRect ink;
  for (int y = 0; y < canvas.image().height(); ++y)
    for (int x = 0; x < canvas.image().width(); ++x)
      if (canvas.image().pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
  EXPECT_TRUE(QRect(100, 100, width, height).contains(ink)) << ink.x() << "," << ink.y() << " "
                                                            << ink.width() << "x" << ink.height();
  gdi::SelectObject(canvas.dc, gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(font);
}

// ---- an independent reader ------------------------------------------------------

// Pictures of one to a thousand colours, each recorded once: its record
// holds its own pixels in the fewest bits of a bitmap with a colour table
// of the colours it uses (24 bits without one beyond 256 colours), and
// plays back pixel for pixel.
TEST_F(RecorderTest, PicturesAreKeptInTheFewestBitsThatHoldThem) {
  const auto coloured = [](int colours) {
    QImage image(90, 33, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int c = (x + image.width() * y) % colours;
        image.setPixel(x, y, colours == 2 ? (c ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                                          : qRgb(c % 10 * 25, c / 10 % 10 * 25, c / 100 * 25));
      }
    return image;
  };
  const QImage barcode = QImage(QStringLiteral(LABELSHEET_TEST_DATA "/print/label_barcode.png"))
                             .convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(barcode.size(), QSize(181, 110));
  struct Case {
    const char* name;
    QImage picture;
    std::uint16_t bits;
    std::uint32_t colours;
  } cases[] = {
      {"the label's barcode", barcode, 1, 2}, {"one colour", coloured(1), 1, 1},
      {"black and white", coloured(2), 1, 2}, {"sixteen colours", coloured(16), 4, 16},
      {"seventeen", coloured(17), 8, 17},     {"256", coloured(256), 8, 256},
      {"a thousand", coloured(1000), 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = path("picture.Emf");
    std::remove(name.c_str());
    const int width = c.picture.width(), height = c.picture.height();
    {
      Reference device(small96());
      const gdi::Rect frame{0, 0, 10600, 7900};
      gdi::Handle dc = emf::CreateEnhMetaFileW(device.dc, name, &frame, "");
      ASSERT_NE(dc, 0);
      gdi::Handle bitmap = gdi::bitmapFromImage(c.picture);
      gdi::Handle source = gdi::CreateCompatibleDC(dc);
      gdi::Handle previous = gdi::SelectObject(source, bitmap);
      EXPECT_TRUE(gdi::StretchBlt(dc, 10, 20, width, height, source, 0, 0, width, height, gdi::SRCCOPY));
      gdi::SelectObject(source, previous);
      gdi::DeleteDC(source);
      gdi::DeleteObject(bitmap);
      emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
      ASSERT_TRUE(closed);
    }
    // The one EMR_STRETCHDIBITS (81) record and its BITMAPINFOHEADER.
    const std::vector<std::uint8_t> file = readFile(name);
    std::size_t at = 0, found = 0, records = 0;
    while (at + 8 <= file.size() && u32(file, at + 4) >= 8) {
      if (u32(file, at) == 81) {
        found = at;
        ++records;
      }
      at += u32(file, at + 4);
    }
    ASSERT_EQ(records, 1u);
    const std::size_t info = found + u32(file, found + 48), bitsSize = u32(file, found + 60);
    std::uint16_t bits = 0;
    std::memcpy(&bits, file.data() + info + 14, 2);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(u32(file, info + 4), static_cast<std::uint32_t>(width));
    EXPECT_EQ(u32(file, info + 32), c.colours) << "the colours used";
    EXPECT_EQ(u32(file, found + 52), 40u + 4 * c.colours) << "the header and its colour table";
    EXPECT_EQ(bitsSize, (width * c.bits + 31u) / 32 * 4 * static_cast<std::uint32_t>(height));

    Canvas played(400, 300);
    emf::MetaFile metafile(emf::GetEnhMetaFileW(name));
    ASSERT_TRUE(metafile);
    EXPECT_TRUE(emf::PlayEnhMetaFile(played.dc, metafile.get(), gdi::Rect{0, 0, 400, 300}));
    EXPECT_EQ(played.image().copy(10, 20, width, height).convertToFormat(QImage::Format_RGB888), c.picture);
  }
}

TEST_F(RecorderTest, AnIndependentReaderFindsTextLinesAndPicturesInPlace) {
  const std::string name = path("label.Emf");
  {
    Reference printer(a4Printer600());
    const gdi::Rect frame{0, 0, 19700, 27100};
    gdi::Handle dc = emf::CreateEnhMetaFileW(printer.dc, name, &frame, "");
    ASSERT_NE(dc, 0);
    gdi::LogFont lf;
    lf.height = -67;
    lf.weight = 700;
    lf.faceName = u"Tahoma";
    gdi::Handle font = gdi::CreateFontIndirectW(lf);
    gdi::Handle oldFont = gdi::SelectObject(dc, font);
    gdi::SetBkMode(dc, gdi::TRANSPARENT);
    gdi::TextOutW(dc, 300, 400, u"CAJA 12");
    gdi::SelectObject(dc, oldFont);
    gdi::DeleteObject(font);
    withPen(dc, 6, [&] {
      gdi::MoveToEx(dc, 100, 150, nullptr);
      gdi::LineTo(dc, 4000, 150);
    });
    picture(dc, 500, 600, 1889, 472);
    emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
    ASSERT_TRUE(closed);
  }
  const std::string svgPath = path("label.svg");
  QProcess conv;
  conv.start(QStringLiteral("emf2svg-conv"),
             {QStringLiteral("-i"), QString::fromStdString(name), QStringLiteral("-o"),
              QString::fromStdString(svgPath)});
  ASSERT_TRUE(conv.waitForFinished(30000));
  ASSERT_EQ(conv.exitCode(), 0) << conv.readAllStandardError().toStdString();
  const auto raw = readFile(svgPath);
  const QString svg = QString::fromUtf8(reinterpret_cast<const char*>(raw.data()),
                                        static_cast<qsizetype>(raw.size()));
  ASSERT_FALSE(svg.isEmpty());

  auto number = [&](const QString& pattern) -> double {
    const auto m = QRegularExpression(pattern).match(svg);
    EXPECT_TRUE(m.hasMatch()) << pattern.toStdString() << "\n" << svg.left(3000).toStdString();
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
  };
  // The reader scales the page; find its scale from the picture's width.
  const double imageWidth = number(QStringLiteral("<image[^>]*width=\"([0-9.]+)\""));
  ASSERT_GT(imageWidth, 0);
  const double scale = imageWidth / 1889.0;
  EXPECT_NEAR(number(QStringLiteral("<image[^>]*height=\"([0-9.]+)\"")), 472 * scale, 1.0);
  EXPECT_NEAR(number(QStringLiteral("<image[^>]* x=\"([0-9.]+)\"")), 500 * scale, 1.0);
  EXPECT_NEAR(number(QStringLiteral("<image[^>]* y=\"([0-9.]+)\"")), 600 * scale, 1.0);

  // The text, its face and its size.
  EXPECT_TRUE(svg.contains(QRegularExpression(QStringLiteral("<text[^>]*>(<!\\[CDATA\\[)?CAJA 12(\\]\\]>)?</text>"))))
      << svg.left(3000).toStdString();
  EXPECT_TRUE(svg.contains(QStringLiteral("Tahoma")));
  EXPECT_NEAR(number(QStringLiteral("font-size=\"([0-9.]+)\"")), 67 * scale, 1.0);
  EXPECT_NEAR(number(QStringLiteral("<text[^>]* x=\"([0-9.]+)\"")), 300 * scale, 1.0);

  // The line: from (100, 150) to (4000, 150), 6 pixels wide.
  EXPECT_NEAR(number(QStringLiteral("stroke-width=\"([0-9.]+)\"")), 6 * scale, 0.5);
  const auto line = QRegularExpression(QStringLiteral("M\\s*([0-9.]+)[ ,]+([0-9.]+)\\s*L\\s*([0-9.]+)[ ,]+([0-9.]+)"))
                        .match(svg);
  ASSERT_TRUE(line.hasMatch()) << svg.left(3000).toStdString();
  EXPECT_NEAR(line.captured(1).toDouble(), 100 * scale, 1.0);
  EXPECT_NEAR(line.captured(2).toDouble(), 150 * scale, 1.0);
  EXPECT_NEAR(line.captured(3).toDouble(), 4000 * scale, 1.0);
  EXPECT_NEAR(line.captured(4).toDouble(), 150 * scale, 1.0);
}

}  // namespace
