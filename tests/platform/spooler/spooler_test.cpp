#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/spooler/spooler.h"
#include "support/private_cupsd.h"

using namespace platform::spooler;
using testing_support::PrivateCupsd;

namespace {

const std::string kData = LABELSHEET_TEST_DATA;

struct Opened {
  Printer printer;
  PrinterInfo2 info;
  InfoResult result = InfoResult::Unreadable;
};

Opened open(const std::string& name) {
  Opened o;
  o.printer = OpenPrinterW(name);
  if (o.printer) o.result = GetPrinterW(*o.printer, o.info);
  return o;
}

DevMode request(std::uint32_t fields, auto&&... setters) {
  DevMode mode;
  mode.dmFields = fields;
  (setters(mode), ...);
  return mode;
}

std::string pdfText(const std::string& path) {
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(path), "-"});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

int pdfPages(const std::string& path) {
  QProcess p;
  p.start("pdfinfo", {QString::fromStdString(path)});
  p.waitForFinished(30000);
  const std::string out = p.readAllStandardOutput().toStdString();
  auto at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue("A4Margins600", testing_support::genericPdfPpd(),
                               {"media-default=iso_a4_210x297mm"}));
    ASSERT_TRUE(cupsd.addQueue("Borderless300", kData + "/spooler/borderless-300.ppd"));
  }
  PrivateCupsd cupsd;
};

}  // namespace

TEST_F(Spooler, PrinterContextsReportWhatEachQueueReallyDoes) {
  struct Case {
    const char* queue;
    int dpi, offsetX, offsetY, horzRes, vertRes, horzSize, vertSize, physicalWidth, physicalHeight;
  };
  // A4 at 600 dpi with 6.35 mm side and 12.70 mm top/bottom margins; A4 at
  // 300 dpi with none.
  for (const Case& c : {Case{"A4Margins600", 600, 150, 300, 4661, 6416, 197, 272, 4961, 7016},
                        Case{"Borderless300", 300, 0, 0, 2480, 3508, 210, 297, 2480, 3508}}) {
    SCOPED_TRACE(c.queue);
    Opened o = open(c.queue);
    ASSERT_EQ(o.result, InfoResult::Ok);
    ASSERT_TRUE(o.info.devMode);
    DevMode settings = *o.info.devMode;
    ASSERT_TRUE(DocumentPropertiesMerge(*o.printer,
                                        request(DM_ORIENTATION | DM_PAPERSIZE, [](DevMode& m) {
                                          m.dmOrientation = DMORIENT_PORTRAIT;
                                          m.dmPaperSize = DMPAPER_A4;
                                        }),
                                        settings));
    auto caps = printerCaps(*o.printer, settings);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->logPixelsX, c.dpi);
    EXPECT_EQ(caps->logPixelsY, c.dpi);
    EXPECT_EQ(caps->physicalOffsetX, c.offsetX);
    EXPECT_EQ(caps->physicalOffsetY, c.offsetY);
    EXPECT_EQ(caps->horzRes, c.horzRes);
    EXPECT_EQ(caps->vertRes, c.vertRes);
    EXPECT_EQ(caps->horzSize, c.horzSize);
    EXPECT_EQ(caps->vertSize, c.vertSize);
    EXPECT_EQ(caps->physicalWidth, c.physicalWidth);
    EXPECT_EQ(caps->physicalHeight, c.physicalHeight);
  }
}

TEST_F(Spooler, LandscapeTurnsTheSheet) {
  Opened o = open("A4Margins600");
  ASSERT_EQ(o.result, InfoResult::Ok);
  DevMode settings = *o.info.devMode;
  ASSERT_TRUE(DocumentPropertiesMerge(*o.printer, request(DM_ORIENTATION | DM_PAPERSIZE, [](DevMode& m) {
                                        m.dmOrientation = DMORIENT_LANDSCAPE;
                                        m.dmPaperSize = DMPAPER_A4;
                                      }),
                                      settings));
  auto caps = printerCaps(*o.printer, settings);
  ASSERT_TRUE(caps);
  EXPECT_EQ(caps->physicalWidth, 7016);
  EXPECT_EQ(caps->physicalHeight, 4961);
  EXPECT_EQ(caps->horzRes, 6416);
  EXPECT_EQ(caps->vertRes, 4661);
}

TEST_F(Spooler, SupportedFieldsFollowTheQueueDescription) {
  Opened generic = open("A4Margins600");
  Opened borderless = open("Borderless300");
  ASSERT_EQ(generic.result, InfoResult::Ok);
  ASSERT_EQ(borderless.result, InfoResult::Ok);
  EXPECT_TRUE(generic.info.devMode->dmFields & DM_DUPLEX);
  EXPECT_FALSE(borderless.info.devMode->dmFields & DM_DUPLEX);
  for (auto* o : {&generic, &borderless}) {
    EXPECT_TRUE(o->info.devMode->dmFields & DM_ORIENTATION);
    EXPECT_TRUE(o->info.devMode->dmFields & DM_PAPERSIZE);
    EXPECT_TRUE(o->info.devMode->dmFields & DM_COPIES);
  }
}

TEST_F(Spooler, AValueTheQueueDoesNotOfferIsRefusedAndTheSettingsStayAsTheyWere) {
  Opened o = open("Borderless300");
  ASSERT_EQ(o.result, InfoResult::Ok);
  const DevMode before = *o.info.devMode;
  for (DevMode bad : {request(DM_PAPERSIZE, [](DevMode& m) { m.dmPaperSize = DMPAPER_A3; }),
                      request(DM_COLOR, [](DevMode& m) { m.dmColor = 9; }),
                      request(DM_ORIENTATION, [](DevMode& m) { m.dmOrientation = 5; })}) {
    DevMode settings = before;
    EXPECT_FALSE(DocumentPropertiesMerge(*o.printer, bad, settings)) << bad.dmFields;
    EXPECT_EQ(settings.dmPaperSize, before.dmPaperSize);
  }
}

TEST_F(Spooler, TheDefaultComesFromCupsAndHonoursPrinterAndLpoptions) {
  EXPECT_EQ(defaultPrinterName(), "");  // queues, but none is the default
  ASSERT_TRUE(cupsd.setDefault("A4Margins600"));
  EXPECT_EQ(defaultPrinterName(), "A4Margins600");
  ::setenv("PRINTER", "Borderless300", 1);
  EXPECT_EQ(defaultPrinterName(), "Borderless300");
  ::unsetenv("PRINTER");
  ::setenv("LPDEST", "Borderless300", 1);
  EXPECT_EQ(defaultPrinterName(), "Borderless300");
  ::unsetenv("LPDEST");

  // A choice saved with lpoptions: libcups reads ~/.cups/lpoptions, and for
  // root only the one in its configuration folder.
  const std::string home = cupsd.root() + "/home";
  std::filesystem::create_directories(home + "/.cups");
  std::ofstream(home + "/.cups/lpoptions") << "Default Borderless300\n";
  std::ofstream(cupsd.root() + "/lpoptions") << "Default Borderless300\n";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("CUPS_SERVERROOT", cupsd.root().c_str(), 1);
  // libcups reads its configuration once per process: ask a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(defaultPrinterName() == "Borderless300" ? 0 : 1), ::testing::ExitedWithCode(0), "");
  ::unsetenv("CUPS_SERVERROOT");
  ::setenv("HOME", savedHome.c_str(), 1);
  EXPECT_FALSE(builtinPrinterActive());
}

TEST_F(Spooler, AMissingQueueCannotBeOpened) {
  EXPECT_FALSE(OpenPrinterW("NoSuchQueue"));
  EXPECT_FALSE(OpenPrinterW(""));
  EXPECT_FALSE(OpenPrinterW(kBuiltinPrinterName));  // CUPS has queues: no built-in printer
}

TEST_F(Spooler, ADocumentReachesTheQueueAsOneJobWithItsTitle) {
  Opened o = open("A4Margins600");
  ASSERT_EQ(o.result, InfoResult::Ok);
  const std::string pdf = kData + "/spooler/three-pages.pdf";
  int job = submitDocument("A4Margins600", *o.info.devMode, pdf, "TK Print System");
  EXPECT_GT(job, 0);
  ASSERT_TRUE(cupsd.waitForJobs());
  auto files = cupsd.printedFiles();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream title(files[0].substr(0, files[0].size() - 4) + ".title");
  std::string got((std::istreambuf_iterator<char>(title)), {});
  EXPECT_EQ(got, "TK Print System");
  EXPECT_EQ(pdfPages(files[0]), 3);
  std::string text = pdfText(files[0]);
  auto one = text.find("first page"), two = text.find("second page"), three = text.find("third page");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
}

TEST_F(Spooler, ASpoolerThatWentAwayRefusesQuietly) {
  Opened o = open("A4Margins600");
  ASSERT_EQ(o.result, InfoResult::Ok);
  const DevMode settings = *o.info.devMode;
  cupsd.stop();
  EXPECT_EQ(submitDocument("A4Margins600", settings, kData + "/spooler/three-pages.pdf", "x"), 0);
  EXPECT_FALSE(OpenPrinterW("A4Margins600"));
}

TEST_F(Spooler, AFrozenSchedulerHoldsNoLookUpForLong) {
  // A frozen scheduler still takes connections and answers nothing.
  ::kill(cupsd.pid(), SIGSTOP);
  struct Look {
    const char* what;
    std::function<void()> run;
  };
  for (const Look& look : {Look{"default printer", [] { (void)defaultPrinterName(); }},
                           Look{"open a printer", [] { (void)OpenPrinterW("A4Margins600"); }},
                           Look{"any destination", [] { (void)builtinPrinterActive(); }}}) {
    SCOPED_TRACE(look.what);
    // Not a speed figure: a guard against waiting on a scheduler that is gone.
    const auto start = std::chrono::steady_clock::now();
    look.run();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  }
  ::kill(cupsd.pid(), SIGCONT);
}

TEST(BuiltinPrinter, StandsInWhenTheMachineOffersNoDestination) {
  struct Situation {
    const char* what;
    bool serverRunning;
  };
  for (Situation s : {Situation{"no CUPS server at all", false}, Situation{"a server without queues", true}}) {
    SCOPED_TRACE(s.what);
    PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running());
    if (!s.serverRunning) cupsd.stop();
    const std::string home = cupsd.root() + "/home";
    std::filesystem::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);

    EXPECT_TRUE(builtinPrinterActive());
    EXPECT_EQ(defaultPrinterName(), kBuiltinPrinterName);
    Opened o = open(kBuiltinPrinterName);
    ASSERT_TRUE(o.printer);
    ASSERT_EQ(o.result, InfoResult::Ok);
    DevMode settings = *o.info.devMode;
    EXPECT_FALSE(settings.dmFields & DM_DUPLEX);
    ASSERT_TRUE(DocumentPropertiesMerge(*o.printer, request(DM_ORIENTATION | DM_PAPERSIZE, [](DevMode& m) {
                                          m.dmOrientation = DMORIENT_PORTRAIT;
                                          m.dmPaperSize = DMPAPER_A4;
                                        }),
                                        settings));
    EXPECT_FALSE(DocumentPropertiesMerge(*o.printer,
                                         request(DM_DUPLEX, [](DevMode& m) { m.dmDuplex = DMDUP_VERTICAL; }),
                                         settings));
    auto caps = printerCaps(*o.printer, settings);
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->physicalOffsetX, 0);
    EXPECT_EQ(caps->horzSize, 210);
    EXPECT_EQ(caps->vertSize, 297);

    // Each document is a new file; nothing is overwritten.
    const std::string pdf = std::string(LABELSHEET_TEST_DATA) + "/spooler/three-pages.pdf";
    EXPECT_GT(submitDocument(kBuiltinPrinterName, settings, pdf, "TK Print System"), 0);
    EXPECT_GT(submitDocument(kBuiltinPrinterName, settings, pdf, "TK Print System"), 0);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(builtinPrinterFolder())) {
      EXPECT_EQ(entry.path().extension(), ".pdf");
      ++files;
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(builtinPrinterFolder().rfind(home, 0), 0u);
    ::setenv("HOME", savedHome.c_str(), 1);
  }
}
