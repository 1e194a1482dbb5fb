// Printer selection against real queues of a private cupsd: which queue is
// the default, what a configured printer's context reports, and every
// warning with its exact words.

#include <gtest/gtest.h>

#include "engine_testing.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "print/printer.h"

namespace {

using namespace engine_testing;
namespace sp = platform::spooler;
namespace gdi = platform::gdi;
using print::internal::TK_PRINTER_SETPRINTERPROPERTIES;

// Deletes the context of a successful configuration.
struct Configured {
  toolkit::PrinterSetup setup;
  explicit Configured(toolkit::PrinterSetup s) : setup(std::move(s)) {}
  ~Configured() { if (setup.dc) gdi::DeleteDC(setup.dc); }
};

void expectFailureList(const toolkit::PrinterSetup& s) {
  EXPECT_EQ(s.dc, 0);
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.copies, 0);
  EXPECT_EQ(s.collate, 0);
}

class PrinterSelection : public WithQueues {};

TEST_F(PrinterSelection, PortraitA4GivesEachQueueAContextWithItsOwnPage) {
  struct Case { const char* queue; int dpi, horzSize, vertSize, offsetX, offsetY; };
  for (Case c : {Case{kMargins600, 600, 197, 272, 150, 300}, Case{kBorderless300, 300, 210, 297, 0, 0}}) {
    SCOPED_TRACE(c.queue);
    Configured got(TK_PRINTER_SETPRINTERPROPERTIES(c.queue, portraitA4()));
    ASSERT_NE(got.setup.dc, 0);
    EXPECT_EQ(got.setup.name, c.queue);
    EXPECT_EQ(got.setup.copies, 1);
    EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::LOGPIXELSX), c.dpi);
    EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::HORZSIZE), c.horzSize);
    EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::VERTSIZE), c.vertSize);
    EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::PHYSICALOFFSETX), c.offsetX);
    EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::PHYSICALOFFSETY), c.offsetY);
  }
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrinterSelection, SettingsLeftUnchangedKeepThePrintersOwnCopiesCollateAndPaper) {
  ASSERT_TRUE(cupsd.addQueue("Copies3Letter", testing_support::genericPdfPpd(),
                             {"media-default=na_letter_8.5x11in", "copies-default=3",
                              "multiple-document-handling-default=separate-documents-collated-copies"}));
  Configured own(TK_PRINTER_SETPRINTERPROPERTIES("Copies3Letter", allUnchanged()));
  ASSERT_NE(own.setup.dc, 0);
  EXPECT_EQ(own.setup.copies, 3);
  EXPECT_EQ(own.setup.collate, 1);
  // Letter at 600 dpi: 8.5 in less 2 x 6.35 mm.
  EXPECT_EQ(gdi::GetDeviceCaps(own.setup.dc, gdi::HORZSIZE), 203);

  // Asking for A4 changes the paper and nothing else.
  Configured a4(TK_PRINTER_SETPRINTERPROPERTIES("Copies3Letter", portraitA4()));
  ASSERT_NE(a4.setup.dc, 0);
  EXPECT_EQ(a4.setup.copies, 3);
  EXPECT_EQ(a4.setup.collate, 1);
  EXPECT_EQ(gdi::GetDeviceCaps(a4.setup.dc, gdi::HORZSIZE), 197);
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrinterSelection, RequestedValuesReachTheDriver) {
  print::PrinterSettings s = portraitA4();
  s.orientation = sp::DMORIENT_LANDSCAPE;
  s.copies = 2;
  s.collate = sp::DMCOLLATE_TRUE;
  s.duplex = sp::DMDUP_VERTICAL;
  Configured got(TK_PRINTER_SETPRINTERPROPERTIES(kMargins600, s));
  ASSERT_NE(got.setup.dc, 0);
  EXPECT_EQ(got.setup.copies, 2);
  EXPECT_EQ(got.setup.collate, 1);
  // The sheet lies on its side.
  EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::HORZSIZE), 272);
  EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::VERTSIZE), 197);
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrinterSelection, EveryFailureShowsItsWarningAndGivesTheFailureList) {
  struct Case {
    const char* what;
    std::string queue;
    print::PrinterSettings settings;
    std::string text;
  };
  print::PrinterSettings duplex = portraitA4();
  duplex.duplex = sp::DMDUP_VERTICAL;
  print::PrinterSettings a3 = portraitA4();
  a3.paper_size = sp::DMPAPER_A3;
  print::PrinterSettings missingArguments{};  // every setting not given counts 0
  print::PrinterSettings badOrientation = portraitA4();
  badOrientation.orientation = 5;
  const Case cases[] = {
      {"no queue of that name", "NoSuchQueue", portraitA4(), "Printer Configuration Failed! (001)"},
      {"no name at all", "", portraitA4(), "Printer Configuration Failed! (001)"},
      {"a field the description lacks", kBorderless300, duplex,
       "Printer Configuration Failed: DUPLEX Property Not Supported By Selected Printer"},
      {"a paper the queue does not have", kBorderless300, a3, "Printer Configuration Failed! (008)"},
      {"an orientation code that does not exist", kMargins600, badOrientation,
       "Printer Configuration Failed! (008)"},
      // 0 is a request too: the first field the queue cannot set is named.
      {"zeros for every setting", kMargins600, missingArguments,
       "Printer Configuration Failed: PAPERLENGTH Property Not Supported By Selected Printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.boxes.clear();
    Configured got(TK_PRINTER_SETPRINTERPROPERTIES(c.queue, c.settings));
    expectFailureList(got.setup);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, c.text);
    EXPECT_EQ(services.boxes[0].title, "Error!");
    EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Warning);
    EXPECT_EQ(services.boxes[0].buttons, platform::BoxButtons::Ok);
    EXPECT_TRUE(services.boxes[0].systemModal);
  }
}

TEST_F(PrinterSelection, ASpoolerThatWentAwayCannotOpenThePrinter) {
  cupsd.stop();
  Configured got(TK_PRINTER_SETPRINTERPROPERTIES(kMargins600, portraitA4()));
  expectFailureList(got.setup);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Printer Configuration Failed! (001)");
}

TEST_F(PrinterSelection, APrinterWhoseInformationCannotBeReadGivesMessage004) {
  // libcups reaches the queue through the address but gets no destination
  // information back from it.
  const std::string address = "127.0.0.1" + cupsd.server().substr(cupsd.server().find(':'));
  testing_support::ScopedCupsServer server(address);
  Configured got(TK_PRINTER_SETPRINTERPROPERTIES(kMargins600, portraitA4()));
  expectFailureList(got.setup);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Printer Configuration Failed! (004)");
  EXPECT_EQ(services.boxes[0].title, "Error!");
}

TEST_F(PrinterSelection, TheDefaultPrinterIsTheServersOrTheOneThatPrinterNames) {
  EXPECT_EQ(print::GETDEFAULTPRINTER(), "");  // queues, none of them the default
  ASSERT_TRUE(cupsd.setDefault(kMargins600));
  EXPECT_EQ(print::GETDEFAULTPRINTER(), kMargins600);
  {
    ScopedEnv printer("PRINTER", kBorderless300);
    EXPECT_EQ(print::GETDEFAULTPRINTER(), kBorderless300);
  }
  EXPECT_EQ(print::GETDEFAULTPRINTER(), kMargins600);
}

TEST(PrinterSettingsRecord, OnlyTheRequestedFieldsAreMarkedAndWritten) {
  sp::DevMode printer;
  printer.dmFields = 0xFFFF;
  printer.dmOrientation = sp::DMORIENT_LANDSCAPE;
  printer.dmPaperSize = sp::DMPAPER_LETTER;
  printer.dmCopies = 4;
  printer.dmCollate = 1;

  const sp::DevMode a4 = print::internal::requestRecord(printer, portraitA4());
  EXPECT_EQ(a4.dmFields, 0x0003u);
  EXPECT_EQ(a4.dmOrientation, 1);
  EXPECT_EQ(a4.dmPaperSize, 9);
  EXPECT_EQ(a4.dmCopies, 4);  // the printer's own values stay in the record
  EXPECT_EQ(a4.dmCollate, 1);

  EXPECT_EQ(print::internal::requestRecord(printer, allUnchanged()).dmFields, 0u);

  struct Case { int print::PrinterSettings::*setting; int value; std::int16_t sp::DevMode::*field;
                std::uint32_t bit; std::int16_t written; };
  const Case cases[] = {
      {&print::PrinterSettings::paper_length, 297, &sp::DevMode::dmPaperLength, sp::DM_PAPERLENGTH, 2970},
      {&print::PrinterSettings::paper_width, 210, &sp::DevMode::dmPaperWidth, sp::DM_PAPERWIDTH, 2100},
      {&print::PrinterSettings::copies, 2, &sp::DevMode::dmCopies, sp::DM_COPIES, 2},
      {&print::PrinterSettings::default_source, 7, &sp::DevMode::dmDefaultSource, sp::DM_DEFAULTSOURCE, 7},
      {&print::PrinterSettings::quality, -4, &sp::DevMode::dmPrintQuality, sp::DM_PRINTQUALITY, -4},
      {&print::PrinterSettings::color, 1, &sp::DevMode::dmColor, sp::DM_COLOR, 1},
      {&print::PrinterSettings::duplex, 2, &sp::DevMode::dmDuplex, sp::DM_DUPLEX, 2},
      {&print::PrinterSettings::collate, 0, &sp::DevMode::dmCollate, sp::DM_COLLATE, 0},
      // 16-bit fields keep the low 16 bits: 70000 is 0x11170, 4000 mm is 40000 tenths.
      {&print::PrinterSettings::copies, 70000, &sp::DevMode::dmCopies, sp::DM_COPIES, 0x1170},
      {&print::PrinterSettings::paper_length, 4000, &sp::DevMode::dmPaperLength, sp::DM_PAPERLENGTH,
       static_cast<std::int16_t>(40000 - 65536)},
  };
  for (const Case& c : cases) {
    print::PrinterSettings s = allUnchanged();
    s.*c.setting = c.value;
    const sp::DevMode got = print::internal::requestRecord(printer, s);
    EXPECT_EQ(got.dmFields, c.bit) << c.value;
    EXPECT_EQ(got.*c.field, c.written) << c.value;
  }
}

TEST(PrinterSettingsRecord, TheFirstUnsupportedSettingInParameterOrderIsNamed) {
  using print::internal::unsupportedSetting;
  EXPECT_EQ(unsupportedSetting(0, allUnchanged()), std::nullopt);  // nothing asked, nothing tested
  EXPECT_EQ(unsupportedSetting(sp::DM_ORIENTATION | sp::DM_PAPERSIZE, portraitA4()), std::nullopt);
  EXPECT_EQ(unsupportedSetting(sp::DM_PAPERSIZE, portraitA4()), "ORIENTATION");
  EXPECT_EQ(unsupportedSetting(sp::DM_ORIENTATION, portraitA4()), "PAPERSIZE");
  print::PrinterSettings zeros{};  // a setting not given counts 0, and 0 is a request
  EXPECT_EQ(unsupportedSetting(0xFFFF & ~sp::DM_COLLATE, zeros), "COLLATE");
  const std::pair<std::uint32_t, const char*> names[] = {
      {sp::DM_PAPERLENGTH, "PAPERLENGTH"}, {sp::DM_PAPERWIDTH, "PAPERWIDTH"}, {sp::DM_COPIES, "COPIES"},
      {sp::DM_DEFAULTSOURCE, "DEFAULTSOURCE"}, {sp::DM_PRINTQUALITY, "QUALITY"}, {sp::DM_COLOR, "COLOR"},
      {sp::DM_DUPLEX, "DUPLEX"}};
  for (auto [bit, name] : names) EXPECT_EQ(unsupportedSetting(0xFFFF & ~bit, zeros), name);
}

TEST(BuiltinPrinter, StandsInWhenThereIsNoServerAtAll) {
  testing_support::ScriptedServices services;
  testing_support::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.running());
  cupsd.stop();
  ScopedEnv home("HOME", services.temp);
  toolkit::INIT();

  const std::string name = print::GETDEFAULTPRINTER();
  EXPECT_EQ(name, "PDF");
  Configured got(TK_PRINTER_SETPRINTERPROPERTIES(name, portraitA4()));
  ASSERT_NE(got.setup.dc, 0);
  EXPECT_EQ(got.setup.name, "PDF");
  EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::HORZSIZE), 210);
  EXPECT_EQ(gdi::GetDeviceCaps(got.setup.dc, gdi::VERTSIZE), 297);

  print::PrinterSettings duplex = portraitA4();
  duplex.duplex = sp::DMDUP_VERTICAL;
  Configured refused(TK_PRINTER_SETPRINTERPROPERTIES(name, duplex));
  expectFailureList(refused.setup);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text,
            "Printer Configuration Failed: DUPLEX Property Not Supported By Selected Printer");
}

}  // namespace
