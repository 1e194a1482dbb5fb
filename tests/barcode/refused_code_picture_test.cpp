// Codes that a symbology refuses, given to the toolkit's barcode function:
// the information box with the type, the code and the encoder's error code,
// and neither a picture nor a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "barcode/pictures.h"
#include "support/scripted_services.h"

namespace {

using namespace barcode;

struct RefusedCase {
  std::string type;
  std::string code;
  int error;
};

const std::vector<RefusedCase>& refusedCases() {
  static const std::vector<RefusedCase> cases = {
      {"EAN13", "12345", 1},
      {"EAN13", "40063813339X", 1},
      {"EAN13", "4006381333932", 2},
      {"EAN8", "963850", 1},
      {"EAN8", "96385075", 2},
      {"UPCA", "0360002914", 1},
      {"UPCA", "036000291453", 2},
      {"UPCE", "12345", 1},
      {"UPCE", "2425261", 1},  // number system 2 has no zero-suppressed form
      {"UPCE", "04252615", 2},
      {"CODE128", "", 1},
      {"CODE93", "caf\xE9", 1},
      {"CODE11", "12A4", 1},
      {"CODABAR", "A123", 1},  // a start character without its stop
      {"ITF", "12a4", 1},
      {"MSI", "12-4", 1},
      {"PDF417", std::string(2800, '7'), 3},
      {"DATAMATRIX", std::string(3118, '1'), 3},
      {"QRCODE", std::string(7090, '1'), 3},
  };
  return cases;
}

TEST(RefusedCodePicture, InformationBoxWithTheErrorCodeAndNoPicture) {
  for (const RefusedCase& c : refusedCases()) {
    SCOPED_TRACE(c.type + " " + c.code.substr(0, 20));
    testing_support::ScriptedServices services;
    const std::string path = services.temp + "refused.png";

    EXPECT_EQ(TK_CREATEBARCODE(c.code, c.type, 1, 80, true, path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(TK_CREATEBARCODE(c.code, c.type, 1, 80, true), 0) << "a bitmap for a refused code";

    ASSERT_EQ(services.boxes.size(), 2u);
    for (const auto& box : services.boxes) {
      EXPECT_EQ(box.text, "Type " + c.type + "\r\nCode " + c.code + "\r\nError  " + std::to_string(c.error));
      EXPECT_EQ(box.title, "");
      EXPECT_EQ(box.icon, platform::BoxIcon::Information);
      EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    }
  }
}

}  // namespace
