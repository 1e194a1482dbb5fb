// The text primitives: what a value prints as, the font asked for, the
// alignment and its reset, colours, and word-wrapped boxes.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "page.h"
#include "platform/emf/emf.h"
#include "print/primitives.h"
#include "toolkit/sysdata.h"

namespace {

using namespace page_test;
using print::Date;
using print::PrintArgs;
using print::PrintValue;
using print::Unprintable;
namespace emf = platform::emf;

class TextTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = toolkit::internal::TK_SYSDATA.print_job.print_messages;
    saved_run_time_ = toolkit::internal::TK_SYSDATA.run_time;
    auto& messages = toolkit::internal::TK_SYSDATA.print_job.print_messages;
    messages[23] = "Yes";
    messages[24] = "No";
  }
  void TearDown() override {
    toolkit::internal::TK_SYSDATA.print_job.print_messages = saved_;
    toolkit::internal::TK_SYSDATA.run_time = saved_run_time_;
  }

  // The label text as the label sheet job passes it.
  static PrintArgs label(gdi::Handle dc, PrintValue text) {
    return PrintArgs{.dc = dc, .row = 5, .col = 5, .font_name = "Tahoma", .font_size = 8,
                     .red = std::string("1"), .green = std::string("2"),
                     .blue = std::string("3"), .text = std::move(text), .bold = true,
                     .use_font_name = true, .use_font_size = true};
  }

 private:
  toolkit::PrintMessages saved_;
  toolkit::RunTimeSettings saved_run_time_;
};

TEST_F(TextTest, ValuesPrintAsText) {
  toolkit::internal::TK_SYSDATA.run_time.date_format = "dd/mm/yyyy";
  toolkit::internal::TK_SYSDATA.run_time.decimals = 2;
  struct Case { PrintValue value; std::string text; };
  const Case cases[] = {
      {std::string("  keep blanks "), "  keep blanks "},
      {std::string(""), ""},
      {std::int64_t{42}, "42"},
      {std::int64_t{-7}, "-7"},
      {2.5, "2.50"},
      {-0.126, "-0.13"},
      {true, "Yes"},
      {false, "No"},
      {Date{2024, 3, 9}, "09/03/2024"},
      {Date{}, "  /  /    "},
  };
  for (const Case& c : cases) {
    const auto text = print::prepareText(c.value);
    ASSERT_TRUE(text.has_value()) << c.text;
    EXPECT_EQ(*text, c.text);
  }
  for (const PrintValue& nothing :
       {PrintValue{}, PrintValue{Unprintable{Unprintable::Kind::List}},
        PrintValue{Unprintable{Unprintable::Kind::CodeBlock}},
        PrintValue{Unprintable{Unprintable::Kind::Object}}})
    EXPECT_FALSE(print::prepareText(nothing).has_value());
}

TEST_F(TextTest, LiteralsChooseTheirAlternative) {
  // A string literal must stay text, not turn into a logical.
  EXPECT_TRUE(std::holds_alternative<std::string>(PrintValue("abc")));
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(PrintValue(std::int64_t{3})));
  EXPECT_TRUE(std::holds_alternative<double>(PrintValue(3.0)));
  EXPECT_TRUE(std::holds_alternative<bool>(PrintValue(true)));
}

TEST_F(TextTest, DatesFollowTheRunTimeFormat) {
  struct Case { const char* format; std::string text; };
  const Date date{1999, 12, 31};
  for (const Case& c : {Case{"mm/dd/yy", "12/31/99"}, Case{"dd/mm/yyyy", "31/12/1999"},
                        Case{"yyyy.mm.dd", "1999.12.31"}, Case{"DD-MM-YY", "31-12-99"}})
    EXPECT_EQ(print::formatDate(date, c.format), c.text) << c.format;
  toolkit::internal::TK_SYSDATA.run_time.date_format = "yyyy-mm-dd";
  EXPECT_EQ(print::prepareText(Date{2005, 1, 2}), "2005-01-02");
}

TEST_F(TextTest, ALogicalPrintsTheWordsOfThePrintTexts) {
  // The page with "Yes" drawn through a logical equals the page with the
  // word itself; another word set for true follows.
  auto draw = [](PrintValue value) {
    Page page(deviceCaps(300, 0, 0, 300, 120));
    print::internal::TK_PRINTER_H_PRINT(label(page.dc, std::move(value)));
    return page.image;
  };
  EXPECT_EQ(draw(true), draw(std::string("Yes")));
  EXPECT_EQ(draw(false), draw(std::string("No")));
  EXPECT_NE(draw(true), draw(false));
  toolkit::internal::TK_SYSDATA.print_job.print_messages[23] = "Si";
  EXPECT_EQ(draw(true), draw(std::string("Si")));
  EXPECT_NE(inkBounds(draw(true)), QRect());
}

TEST_F(TextTest, NilAndUnprintableValuesDrawNothingAndLeaveTheAlignment) {
  for (const PrintValue& nothing :
       {PrintValue{}, PrintValue{Unprintable{Unprintable::Kind::List}},
        PrintValue{Unprintable{Unprintable::Kind::Object}}}) {
    Page page(deviceCaps(300, 0, 0, 300, 120));
    gdi::SetTextAlign(page.dc, gdi::TA_BASELINE);
    PrintArgs args = label(page.dc, nothing);
    args.alignment = "CENTER";
    print::internal::TK_PRINTER_H_PRINT(args);
    EXPECT_EQ(inkBounds(page.image), QRect());
    EXPECT_EQ(gdi::GetTextAlign(page.dc), gdi::TA_BASELINE);
  }
  // The empty text draws nothing visible.
  Page page(deviceCaps(300, 0, 0, 300, 120));
  print::internal::TK_PRINTER_H_PRINT(label(page.dc, std::string()));
  EXPECT_EQ(inkBounds(page.image), QRect());
}

TEST_F(TextTest, AlignmentIsSetForTheCallAndResetAfter) {
  // The reference point is at 25 mm: 295 pixels at 300 dpi.
  const int point = 295;
  struct Case { const char* alignment; enum { Left, Center, Right } expect; };
  const Case cases[] = {{"CENTER", Case::Center}, {" center ", Case::Center},
                        {"Right", Case::Right},   {"RIGHT  ", Case::Right},
                        {"centre", Case::Left},   {"", Case::Left},
                        {"LEFT", Case::Left}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    Page page(deviceCaps(300, 0, 0, 600, 150));
    PrintArgs args = label(page.dc, std::string("WWWWWWWW"));
    args.col = 25;
    args.alignment = c.alignment;
    print::internal::TK_PRINTER_H_PRINT(args);
    const QRect ink = inkBounds(page.image);
    ASSERT_FALSE(ink.isNull());
    switch (c.expect) {
      case Case::Left: EXPECT_GE(ink.left(), point); break;
      case Case::Right: EXPECT_LE(ink.right(), point); EXPECT_GE(ink.right(), point - 6); break;
      case Case::Center: EXPECT_LE(std::abs(ink.center().x() - point), 3); break;
    }
    EXPECT_EQ(gdi::GetTextAlign(page.dc), 0u);
  }
  // A word that is no alignment leaves the context's own alone.
  Page page(deviceCaps(300, 0, 0, 600, 150));
  gdi::SetTextAlign(page.dc, gdi::TA_RIGHT);
  PrintArgs args = label(page.dc, std::string("W"));
  args.alignment = "middle";
  print::internal::TK_PRINTER_H_PRINT(args);
  EXPECT_EQ(gdi::GetTextAlign(page.dc), gdi::TA_RIGHT);
}

// The fonts a text primitive asks for, read back from a page file.
struct FontRecord {
  int height, escapement, orientation, weight;
  bool italic, underline, strikeOut;
  std::u16string face;
};

std::vector<FontRecord> fontsOf(const std::string& file) {
  // The font of each text drawn after a font was selected: one per call.
  enum : std::uint32_t { EMR_SELECTOBJECT = 37, EMR_EXTTEXTOUTW = 84 };
  std::map<std::uint32_t, FontRecord> created;
  std::optional<std::uint32_t> selected;
  bool fresh = false;
  std::vector<FontRecord> fonts;
  for (const Record& r : readRecords(file)) {
    if (r.type == EMR_EXTCREATEFONTINDIRECTW) {
      // type, size, ihFont, then LOGFONTW
      FontRecord f{r.i32(12), r.i32(20), r.i32(24), r.i32(28),
                   r.bytes[32] != 0, r.bytes[33] != 0, r.bytes[34] != 0, {}};
      for (std::size_t at = 40; at + 1 < r.bytes.size() && at < 40 + 64; at += 2) {
        const char16_t unit = static_cast<char16_t>(r.bytes[at] | (r.bytes[at + 1] << 8));
        if (!unit) break;
        f.face.push_back(unit);
      }
      created[r.u32(8)] = f;
    } else if (r.type == EMR_SELECTOBJECT && created.count(r.u32(8))) {
      selected = r.u32(8);
      fresh = true;
    } else if (r.type == EMR_EXTTEXTOUTW && selected && fresh) {
      fonts.push_back(created[*selected]);
      fresh = false;
    }
  }
  return fonts;
}

// Records the calls onto a page file measured against a device of dpi.
template <typename Draw>
std::vector<FontRecord> recordFonts(int dpi, Draw draw) {
  QImage surface(8, 8, QImage::Format_RGB888);
  const gdi::Handle reference = gdi::CreatePaintDeviceDC(&surface, deviceCaps(dpi, 0, 0, 1000, 1000));
  const std::string file = temporaryFile("fonts.emf");
  const gdi::Handle dc = emf::CreateEnhMetaFileW(reference, file, nullptr, "");
  draw(dc);
  emf::MetaFile closed(emf::CloseEnhMetaFile(dc));
  gdi::DeleteDC(reference);
  EXPECT_TRUE(closed);
  return fontsOf(file);
}

TEST_F(TextTest, BoldTahoma8At600DpiIsHeightMinus67) {
  const auto fonts = recordFonts(600, [](gdi::Handle dc) {
    print::internal::TK_PRINTER_H_PRINT(label(dc, std::string("Label")));
  });
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].height, -67);
  EXPECT_EQ(fonts[0].weight, 700);
  EXPECT_EQ(fonts[0].face, u"Tahoma");
  EXPECT_EQ(fonts[0].escapement, 0);
  EXPECT_FALSE(fonts[0].italic || fonts[0].underline || fonts[0].strikeOut);
}

TEST_F(TextTest, FontFaceSizeWeightAndStyleFollowTheirFlags) {
  const std::string longFace(40, 'F');
  const auto fonts = recordFonts(300, [&](gdi::Handle dc) {
    // Neither face nor size taken: Arial 10.
    print::internal::TK_PRINTER_H_PRINT(PrintArgs{
        .dc = dc, .font_name = "Tahoma", .font_size = 30, .text = std::string("a")});
    print::internal::TK_PRINTER_H_PRINT(PrintArgs{
        .dc = dc, .font_name = longFace, .font_size = 12.9, .text = std::string("a"),
        .italic = true, .underline = true, .strikeout = true, .use_font_name = true,
        .use_font_size = true});
    print::internal::TK_PRINTER_H_MULTILINE_PRINT(print::MultilinePrintArgs{
        .dc = dc, .to_row = 10, .to_col = 10, .font_name = "Tahoma", .font_size = 8,
        .text = std::string("a"), .bold = true, .use_font_name = true,
        .use_font_size = true});
  });
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[0].face, u"Arial");
  EXPECT_EQ(fonts[0].height, -42);  // 10 x 300 / 72 = 41.67
  EXPECT_EQ(fonts[0].weight, 400);
  EXPECT_EQ(fonts[1].face, std::u16string(31, u'F'));
  EXPECT_EQ(fonts[1].height, -50);  // 12 points: the size's whole part
  EXPECT_TRUE(fonts[1].italic && fonts[1].underline && fonts[1].strikeOut);
  EXPECT_EQ(fonts[2].height, -33);
  EXPECT_EQ(fonts[2].weight, 700);
}

TEST_F(TextTest, BoldAndTheStylesShowOnThePage) {
  auto inkOf = [](void (*style)(PrintArgs&)) {
    Page page(deviceCaps(300, 0, 0, 600, 150));
    // Arial's bold face is heavier than its regular one; no descenders, so
    // that an underline reaches below the letters.
    PrintArgs args = label(page.dc, std::string("Tornillos M4"));
    args.font_name = "Arial";
    args.bold = false;
    style(args);
    print::internal::TK_PRINTER_H_PRINT(args);
    return std::pair(page.image.width() * page.image.height() -
                         countColor(page.image, 0xFFFFFF), inkBounds(page.image));
  };
  const auto regular = inkOf([](PrintArgs&) {});
  const auto bold = inkOf([](PrintArgs& a) { a.bold = true; });
  const auto underline = inkOf([](PrintArgs& a) { a.underline = true; });
  EXPECT_GT(bold.first, regular.first * 11 / 10);
  EXPECT_GT(underline.second.bottom(), regular.second.bottom());
}

TEST_F(TextTest, AnglesWithinAFullTurnRotate) {
  struct Case { std::optional<double> angle; int escapement; };
  const Case cases[] = {{std::nullopt, 0}, {90, 900}, {400, 0}, {-400, 0}, {360, 3600},
                        {-360, -3600}, {45.67, 456}, {-90.55, -905}, {360.01, 0}};
  const auto fonts = recordFonts(300, [&](gdi::Handle dc) {
    for (const Case& c : cases) {
      PrintArgs args = label(dc, std::string("a"));
      args.angle = c.angle;
      print::internal::TK_PRINTER_H_PRINT(args);
    }
  });
  ASSERT_EQ(fonts.size(), std::size(cases));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(fonts[i].escapement, cases[i].escapement) << i;
    EXPECT_EQ(fonts[i].orientation, cases[i].escapement) << i;
  }
}

TEST_F(TextTest, A90DegreeTextStandsUpAnd400LiesFlat) {
  auto ink = [](double angle) {
    Page page(deviceCaps(300, 0, 0, 600, 600));
    PrintArgs args = label(page.dc, std::string("WWWWWWWWWW"));
    args.row = args.col = 25;
    args.angle = angle;
    print::internal::TK_PRINTER_H_PRINT(args);
    return inkBounds(page.image);
  };
  const QRect flat = ink(0), standing = ink(90), wrapped = ink(400);
  EXPECT_GT(flat.width(), 3 * flat.height());
  EXPECT_GT(standing.height(), 3 * standing.width());
  // Counter-clockwise: the text runs upward from its reference point.
  EXPECT_LE(standing.bottom(), 295 + 2);
  EXPECT_EQ(wrapped, flat);
}

TEST_F(TextTest, ColourIsBlackUnlessAskedForAndTheBackgroundStaysTransparent) {
  struct Case { bool use_color; PrintValue red, green, blue; gdi::ColorRef color; };
  const Case cases[] = {
      {false, std::string("1"), std::string("2"), std::string("3"), gdi::rgb(0, 0, 0)},
      {false, std::int64_t{255}, std::int64_t{0}, std::int64_t{0}, gdi::rgb(0, 0, 0)},
      {true, std::int64_t{255}, std::int64_t{128}, std::int64_t{1}, gdi::rgb(255, 128, 1)},
      {true, std::int64_t{256 + 200}, std::int64_t{-1}, 7.9, gdi::rgb(200, 255, 7)},
      {true, std::string("1"), std::string("2"), true, gdi::rgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    Page page(deviceCaps(96, 0, 0, 100, 40));
    gdi::SetBkMode(page.dc, gdi::OPAQUE);
    PrintArgs args = label(page.dc, std::string("x"));
    args.use_color = c.use_color;
    args.red = c.red;
    args.green = c.green;
    args.blue = c.blue;
    print::internal::TK_PRINTER_H_PRINT(args);
    const gdi::DeviceContext* context = gdi::deviceContext(page.dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->textColor(), c.color);
    EXPECT_EQ(context->bkMode(), gdi::TRANSPARENT);
    EXPECT_EQ(print::printColor(c.use_color, c.red, c.green, c.blue), c.color);
  }
}

TEST_F(TextTest, TheContextsFontIsRestored) {
  Page page(deviceCaps(96, 0, 0, 100, 40));
  gdi::LogFont mine;
  mine.faceName = u"Arial";
  const gdi::Handle font = gdi::CreateFontIndirectW(mine);
  const gdi::Handle original = gdi::SelectObject(page.dc, font);
  print::internal::TK_PRINTER_H_PRINT(label(page.dc, std::string("x")));
  print::internal::TK_PRINTER_H_MULTILINE_PRINT(print::MultilinePrintArgs{
      .dc = page.dc, .to_row = 10, .to_col = 20, .text = std::string("x")});
  EXPECT_EQ(gdi::SelectObject(page.dc, original), font);
  gdi::DeleteObject(font);
}

TEST_F(TextTest, MultilineTextWrapsInsideItsBox) {
  Page page(deviceCaps(300, 30, 30, 600, 600));
  print::internal::TK_PRINTER_H_MULTILINE_PRINT(print::MultilinePrintArgs{
      .dc = page.dc, .row = 10, .col = 10, .to_row = 40, .to_col = 40,
      .text = std::string("one two three four five six seven eight nine ten eleven twelve")});
  // The box: 10 mm -> 393 thousandths -> 117 - 30 = 87; 40 mm -> 1574 -> 472 - 30 = 442.
  const QRect ink = inkBounds(page.image);
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.left(), 87);
  EXPECT_LE(ink.left(), 87 + 4);
  EXPECT_LE(ink.right(), 441);
  EXPECT_GE(ink.top(), 87);
  EXPECT_GT(ink.height(), 3 * 42);  // several lines of a 42-pixel font

  Page nothing(deviceCaps(300, 0, 0, 200, 200));
  print::internal::TK_PRINTER_H_MULTILINE_PRINT(
      print::MultilinePrintArgs{.dc = nothing.dc, .to_row = 10, .to_col = 10, .text = {}});
  EXPECT_EQ(inkBounds(nothing.image), QRect());
}

TEST_F(TextTest, MultilineTextAlignsInItsBox) {
  struct Case { const char* alignment; enum { Left, Center, Right } expect; };
  const Case cases[] = {{"", Case::Left},        {"centre", Case::Left},
                        {" Center", Case::Center}, {"CENTER", Case::Center},
                        {"right ", Case::Right}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    Page page(deviceCaps(300, 30, 30, 600, 300));
    print::internal::TK_PRINTER_H_MULTILINE_PRINT(print::MultilinePrintArgs{
        .dc = page.dc, .row = 10, .col = 10, .to_row = 20, .to_col = 40,
        .text = std::int64_t{1234}, .alignment = c.alignment});
    const QRect ink = inkBounds(page.image);
    ASSERT_FALSE(ink.isNull());
    switch (c.expect) {
      case Case::Left: EXPECT_LE(ink.left(), 87 + 4); break;
      case Case::Right: EXPECT_GE(ink.right(), 441 - 4); break;
      case Case::Center: EXPECT_LE(std::abs(ink.center().x() - (87 + 442) / 2), 3); break;
    }
    EXPECT_EQ(gdi::GetTextAlign(page.dc), 0u);
  }
}

TEST_F(TextTest, TheContext0DrawsNothing) {
  // A live page stands beside the context 0: nothing may reach it, and no
  // font, pen, brush, picture or context may be made (nothing can be drawn
  // without one, and one left behind would leak).
  Page page(deviceCaps(300, 0, 0, 300, 120));
  const std::size_t objects = gdi::liveObjectCount();
  print::internal::TK_PRINTER_H_PRINT(label(0, std::string("x")));
  print::internal::TK_PRINTER_H_PRINT(PrintArgs{.text = true, .alignment = "RIGHT"});
  print::internal::TK_PRINTER_C_PRINT(print::DevicePrintArgs{.text = "x"});
  print::internal::TK_PRINTER_H_MULTILINE_PRINT(print::MultilinePrintArgs{.text = std::string("x")});
  print::internal::TK_PRINTER_H_LINE(print::LineArgs{.to_row = 5});
  print::internal::TK_PRINTER_H_RECTANGLE(print::RectangleArgs{.to_row = 5, .filled = true});
  print::internal::TK_PRINTER_H_ROUNDRECTANGLE(print::RectangleArgs{.to_row = 5});
  print::internal::TK_PRINTER_H_IMAGE(print::ImageArgs{.file = fixture("wide.png"), .height = 5, .width = 5});
  print::internal::TK_PRINTER_H_IMAGE(
      print::ImageArgs{.file = fixture("keyed.png"), .height = 5, .width = 5, .transparent = true});
  EXPECT_EQ(gdi::liveObjectCount(), objects);
  EXPECT_EQ(inkBounds(page.image), QRect());
  EXPECT_EQ(gdi::GetTextAlign(page.dc), 0u);
}

}  // namespace
