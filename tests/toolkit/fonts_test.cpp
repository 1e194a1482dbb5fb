// The faces and sizes the window's layout was made for: a silent fallback
// to another face, or sizes that follow the screen's resolution, would move
// every text of the window.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "platform/system/fonts.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace {

TEST(Fonts, RequestedFamiliesAreTheRealFaces) {
  EXPECT_EQ(platform::resolvedFamily(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
  EXPECT_EQ(platform::resolvedFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
}

TEST(Fonts, BoldTahomaIsTheBoldFace) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(toolkit::pointsToPixels(12));
  font.setBold(true);
  font.setStyleStrategy(QFont::NoFontMerging);
  QFontInfo info(font);
  EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
  EXPECT_TRUE(info.bold());
  QFont regular = font;
  regular.setBold(false);
  // A synthesised or missing bold would measure as the regular face does.
  EXPECT_GT(QFontMetrics(font).horizontalAdvance(QStringLiteral("Descripci\u00f3n")),
            QFontMetrics(regular).horizontalAdvance(QStringLiteral("Descripci\u00f3n")));
}

TEST(Fonts, PointsBecomePixelsAt96Dpi) {
  struct Case {
    int points, pixels;
  };
  for (Case c : {Case{8, 11}, Case{9, 12}, Case{12, 16}, Case{14, 19}, Case{1, 1}, Case{0, 0}}) {
    EXPECT_EQ(toolkit::pointsToPixels(c.points), c.pixels) << c.points << " points";
  }
}

TEST(Fonts, ControlFontsAreSizedInPixelsWhateverTheScreen) {
  toolkit::Window window;
  window.options.fontname = "Tahoma";
  window.options.fontsize = 14;
  QFont inherited = toolkit::internal::controlFont(window, "", 0, false, false);
  EXPECT_EQ(inherited.family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(inherited.pixelSize(), 19);
  QFont own = toolkit::internal::controlFont(window, "Arial", 9, true, false);
  EXPECT_EQ(own.family(), QStringLiteral("Arial"));
  EXPECT_EQ(own.pixelSize(), 12);
  EXPECT_TRUE(own.bold());
}

}  // namespace
