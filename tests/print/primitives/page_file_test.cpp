// The same calls recorded into a page file measured against a printer and
// played back give the pixels of drawing them directly.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "page.h"
#include "platform/emf/emf.h"
#include "print/primitives.h"
#include "support/a4_printer.h"
#include "support/label_sheet_scene.h"
#include "toolkit/sysdata.h"

namespace {

using namespace page_test;
namespace emf = platform::emf;
using Scene = std::function<void(gdi::Handle)>;

QImage drawDirectly(const gdi::DeviceCaps& caps, const Scene& scene) {
  Page page(caps);
  scene(page.dc);
  return page.image;
}

QImage recordAndPlay(const gdi::DeviceCaps& caps, const Scene& scene, const std::string& name) {
  QImage surface(8, 8, QImage::Format_RGB888);
  const gdi::Handle reference = gdi::CreatePaintDeviceDC(&surface, caps);
  // The frame is the printable area, so the page plays back at 1:1.
  const gdi::Rect frame{0, 0, caps.horzSize * 100, caps.vertSize * 100};
  const std::string file = temporaryFile(name);
  const gdi::Handle recorder = emf::CreateEnhMetaFileW(reference, file, &frame, "");
  EXPECT_NE(recorder, 0);
  scene(recorder);
  emf::MetaFile closed(emf::CloseEnhMetaFile(recorder));
  gdi::DeleteDC(reference);
  EXPECT_TRUE(closed);
  emf::MetaFile opened(emf::GetEnhMetaFileW(file));
  EXPECT_TRUE(opened);
  // The page file reports the printer to whoever draws on it.
  Page page(caps);
  emf::PlayEnhMetaFile(page.dc, opened.get(), gdi::Rect{0, 0, caps.horzRes, caps.vertRes});
  return page.image;
}

// Every primitive once, in millimetres from the sheet's edge.
void everyPrimitive(gdi::Handle dc) {
  using namespace print::internal;
  const print::PrintValue one = std::string("1"), two = std::string("2"), three = std::string("3");
  TK_PRINTER_H_LINE({.dc = dc, .row = 12, .col = 12, .to_row = 12, .to_col = 90,
                     .pen_width = 0.3, .red = one, .green = two, .blue = three,
                     .use_pen_width = true});
  TK_PRINTER_H_LINE({.dc = dc, .row = 12, .col = 12, .to_row = 70, .to_col = 40,
                     .red = std::int64_t{200}, .green = std::int64_t{30},
                     .blue = std::int64_t{30}, .use_color = true});
  TK_PRINTER_H_PRINT({.dc = dc, .row = 15, .col = 15, .font_name = "Tahoma", .font_size = 8,
                      .red = one, .green = two, .blue = three,
                      .text = std::string("DESCRIPCI\xD3N"), .bold = true,
                      .use_font_name = true, .use_font_size = true});
  TK_PRINTER_H_PRINT({.dc = dc, .row = 15, .col = 88, .text = true, .alignment = "right"});
  TK_PRINTER_H_PRINT({.dc = dc, .row = 60, .col = 80, .font_size = 14,
                      .red = std::int64_t{0}, .green = std::int64_t{0},
                      .blue = std::int64_t{200}, .text = std::int64_t{1234},
                      .use_color = true, .use_font_size = true, .angle = 90});
  TK_PRINTER_H_IMAGE({.dc = dc, .file = fixture("label_barcode.png"), .row = 20, .col = 15,
                      .height = 20, .width = 40, .stretch = true});
  TK_PRINTER_H_IMAGE({.dc = dc, .file = fixture("keyed.png"), .row = 20, .col = 60,
                      .height = 10, .width = 10, .stretch = false, .transparent = true});
  TK_PRINTER_H_RECTANGLE({.dc = dc, .row = 45, .col = 55, .to_row = 55, .to_col = 70,
                          .pen_width = 0.5, .red = std::int64_t{0},
                          .green = std::int64_t{128}, .blue = std::int64_t{0},
                          .use_pen_width = true, .use_color = true});
  TK_PRINTER_H_ROUNDRECTANGLE({.dc = dc, .row = 58, .col = 55, .to_row = 68, .to_col = 75,
                               .red = std::int64_t{250}, .green = std::int64_t{200},
                               .blue = std::int64_t{0}, .use_color = true, .filled = true});
}

// A word-wrapped box. The recorder lays the lines out itself, one text
// record per line, and places them within a pixel of the direct drawing.
void multilineBox(gdi::Handle dc) {
  print::internal::TK_PRINTER_H_MULTILINE_PRINT(
      {.dc = dc, .row = 45, .col = 15, .to_row = 65, .to_col = 50,
       .text = std::string("several words that wrap in the box"), .alignment = "CENTER"});
}

int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

class PageFiles : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = toolkit::internal::TK_SYSDATA.print_job.print_messages;
    toolkit::internal::TK_SYSDATA.print_job.print_messages[23] = "Yes";
  }
  void TearDown() override { toolkit::internal::TK_SYSDATA.print_job.print_messages = saved_; }

 private:
  toolkit::PrintMessages saved_;
};

TEST_F(PageFiles, RecordedPrimitivesPlayBackAsDrawnDirectly) {
  struct Case { int dpi, offsetX, offsetY; };
  for (const Case& c : {Case{96, 0, 0}, Case{300, 75, 150}, Case{600, 150, 300}}) {
    SCOPED_TRACE(c.dpi);
    // About 95 x 75 mm of printable area.
    const gdi::DeviceCaps caps =
        deviceCaps(c.dpi, c.offsetX, c.offsetY, 3740 * c.dpi / 1000, 2950 * c.dpi / 1000);
    const QImage direct = drawDirectly(caps, everyPrimitive);
    const QImage played = recordAndPlay(caps, everyPrimitive, "every.emf");
    ASSERT_FALSE(inkBounds(direct).isNull());
    EXPECT_EQ(differingPixels(direct, played), 0);
    if (c.dpi == 300) played.save(QStringLiteral(LABELSHEET_BINARY_DIR "/print_primitives_sample.png"));
  }
}

TEST_F(PageFiles, AWordWrappedBoxPlaysBackWithinAPixel) {
  for (int dpi : {96, 300, 600}) {
    SCOPED_TRACE(dpi);
    const gdi::DeviceCaps caps = deviceCaps(dpi, 0, 0, 3740 * dpi / 1000, 2950 * dpi / 1000);
    const QRect direct = inkBounds(drawDirectly(caps, multilineBox));
    const QRect played = inkBounds(recordAndPlay(caps, multilineBox, "box.emf"));
    ASSERT_FALSE(direct.isNull());
    EXPECT_LE(std::abs(direct.left() - played.left()), 1);
    EXPECT_LE(std::abs(direct.top() - played.top()), 1);
    EXPECT_LE(std::abs(direct.right() - played.right()), 1);
    EXPECT_LE(std::abs(direct.bottom() - played.bottom()), 1);
  }
}

// The label sheet's page: frame, fourteen texts and pictures, row lines.
void labelSheet(gdi::Handle dc) { testing_support::drawLabelSheet(dc, fixture("label_barcode.png")); }

TEST_F(PageFiles, TheLabelSheetRecordsAtThePrintersResolutionAndPlaysBack) {
  // A4 on a 300 dpi printer with 6.35 mm and 12.70 mm margins.
  gdi::DeviceCaps caps = deviceCaps(300, 75, 150, 2480 - 150, 3508 - 300);
  const QImage direct = drawDirectly(caps, labelSheet);
  const QImage played = recordAndPlay(caps, labelSheet, "sheet.emf");
  EXPECT_EQ(differingPixels(direct, played), 0);
  // The seventh row's line closes the frame at 265 mm: 10433 thousandths,
  // 3129 pixels, 2979 in the printable area.
  const QRect frame = inkBounds(played.copy(0, 0, played.width(), 3200));
  EXPECT_EQ(frame.bottom(), 2979 + 1);  // a 3-pixel line centred on its row
  played.save(QStringLiteral(LABELSHEET_BINARY_DIR "/print_primitives_sheet.png"));
}

// Colour runs along a row, as colours in order.
std::vector<QRgb> runs(const QImage& image, int y, int left, int width) {
  std::vector<QRgb> colours;
  for (int x = left; x < left + width; ++x) {
    const QRgb c = image.pixel(x, y) & 0xFFFFFF;
    if (colours.empty() || colours.back() != c) colours.push_back(c);
  }
  return colours;
}

TEST_F(PageFiles, TheLabelSheetPlayedAt600DpiHasNoGreyInsideItsBars) {
  // Each 181 x 110 picture grows about ten times onto its 80 x 20 mm box:
  // its bars must reach the page as blocks of black and white, the same
  // bars in the same order, with no grey at their edges.
  const gdi::DeviceCaps caps = testing_support::a4Printer600();
  const QImage played = recordAndPlay(caps, labelSheet, "sheet600.emf");
  const QImage picture = QImage(QString::fromStdString(fixture("label_barcode.png"))).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(picture.size(), QSize(181, 110));
  const std::vector<QRgb> bars = runs(picture, 0, 0, picture.width());
  ASSERT_GT(bars.size(), 100u);

  auto pixels = [](double mm, int perInch, int offset) {
    return static_cast<int>(mm * 10000 / 254) * perInch / 1000 - offset;
  };
  const int width = pixels(80, 600, 0) - 1, height = pixels(20, 600, 0);  // the clip drops a column
  // Rows of the box that lie wholly over the bar rows (0 to 79) of the picture.
  const int barRows = 80 * height / 110;
  long grey = 0, inside = 0, rowsWithOtherBars = 0;
  for (int row = 30; row < 265; row += 35) {
    for (double col : {15.0, 110.0}) {
      const int left = pixels(col, 600, caps.physicalOffsetX), top = pixels(row, 600, caps.physicalOffsetY);
      for (int y = top; y < top + barRows; ++y) {
        for (int x = left; x < left + width; ++x) {
          const QRgb c = played.pixel(x, y) & 0xFFFFFF;
          grey += c != 0 && c != 0xFFFFFF;
        }
        inside += width;
        rowsWithOtherBars += runs(played, y, left, width) != bars;
      }
    }
  }
  EXPECT_EQ(grey, 0) << 100.0 * static_cast<double>(grey) / static_cast<double>(inside)
                     << " % of the pixels inside the bars are grey";
  EXPECT_EQ(rowsWithOtherBars, 0);
}

}  // namespace
