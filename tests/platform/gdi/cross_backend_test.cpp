#include "backends.h"

namespace gdi_testing {

INSTANTIATE_TEST_SUITE_P(Standard, CrossBackend, ::testing::ValuesIn(standardBackends()), backendName);

}  // namespace gdi_testing

namespace gdi_testing {
namespace {

// The comparison itself: a square moved by three pixels, or a missing line,
// is a difference; the same drawing is none.
TEST(Comparison, SeesMovedAndMissingDrawing) {
  auto square = [](int left, bool line) {
    return [left, line](platform::gdi::Handle dc) {
      platform::gdi::Rect all{0, 0, 100, 100}, box{left, 20, left + 30, 50};
      platform::gdi::FillRect(dc, all, platform::gdi::GetStockObject(platform::gdi::WHITE_BRUSH));
      platform::gdi::FillRect(dc, box, platform::gdi::GetStockObject(platform::gdi::BLACK_BRUSH));
      if (line) {
        platform::gdi::MoveToEx(dc, 0, 80, nullptr);
        platform::gdi::LineTo(dc, 100, 80);
      }
    };
  };
  QImage base = renderOnImage(100, 100, 96, square(10, true));
  EXPECT_EQ(mismatch(base, renderOnImage(100, 100, 96, square(10, true))), 0.0);
  EXPECT_GT(mismatch(base, renderOnImage(100, 100, 96, square(13, true))), 0.005);
  EXPECT_GT(mismatch(base, renderOnImage(100, 100, 96, square(10, false))), 0.005);
}

}  // namespace
}  // namespace gdi_testing
