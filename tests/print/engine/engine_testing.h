#pragma once
// Ground for the print engine's tests: fresh global state, scripted
// services (boxes, clock, temporary folder) and a private cupsd with queues
// that differ where the engine cares.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/spooler/devmode.h"
#include "print/printer.h"
#include "support/private_cupsd.h"
#include "support/scoped_env.h"
#include "support/scripted_services.h"
#include "toolkit/sysdata.h"

namespace engine_testing {

inline const std::string kData = LABELSHEET_TEST_DATA;

// A4 portrait, everything else as the printer has it.
inline print::PrinterSettings portraitA4() {
  print::PrinterSettings s{platform::spooler::DMORIENT_PORTRAIT, platform::spooler::DMPAPER_A4};
  s.paper_length = s.paper_width = s.copies = s.default_source = s.quality = s.color = s.duplex =
      s.collate = print::kUnchanged;
  return s;
}

inline print::PrinterSettings allUnchanged() {
  print::PrinterSettings s = portraitA4();
  s.orientation = s.paper_size = print::kUnchanged;
  return s;
}

inline toolkit::PrintJobState& job() { return toolkit::internal::TK_SYSDATA.print_job; }

using testing_support::ScopedEnv;

// The 600-dpi A4 queue with margins and the borderless 300-dpi queue
// without duplex.
class WithQueues : public ::testing::Test {
 protected:
  static constexpr const char* kMargins600 = "A4Margins600";
  static constexpr const char* kBorderless300 = "Borderless300";

  void SetUp() override {
    toolkit::INIT();
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue(kMargins600, testing_support::genericPdfPpd(),
                               {"media-default=iso_a4_210x297mm"}));
    ASSERT_TRUE(cupsd.addQueue(kBorderless300, kData + "/spooler/borderless-300.ppd"));
  }

  testing_support::ScriptedServices services;
  testing_support::PrivateCupsd cupsd;
};

}  // namespace engine_testing
