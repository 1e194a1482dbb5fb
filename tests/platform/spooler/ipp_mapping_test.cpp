#include <gtest/gtest.h>

#include "platform/spooler/devmode.h"

using namespace platform::spooler;

TEST(IppMapping, EveryPlatformCodeRoundTripsThroughItsIppValue) {
  for (int paper : {DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_EXECUTIVE, DMPAPER_A3, DMPAPER_A4,
                    DMPAPER_A5, DMPAPER_B5}) {
    auto media = mediaForPaper(paper);
    ASSERT_TRUE(media) << paper;
    EXPECT_EQ(paperForMedia(*media), paper) << *media;
  }
  for (int duplex : {DMDUP_SIMPLEX, DMDUP_VERTICAL, DMDUP_HORIZONTAL})
    EXPECT_EQ(duplexFromSides(*sidesForDuplex(duplex)), duplex);
  for (int color : {DMCOLOR_MONOCHROME, DMCOLOR_COLOR}) EXPECT_EQ(colorFromMode(*colorModeFor(color)), color);
  for (int bin : {DMBIN_UPPER, DMBIN_LOWER, DMBIN_MANUAL, DMBIN_AUTO})
    EXPECT_EQ(binFromMediaSource(*mediaSourceFor(bin)), bin);
  for (int collate : {DMCOLLATE_FALSE, DMCOLLATE_TRUE})
    EXPECT_EQ(collateFromHandling(collateHandling(collate)), collate);
  EXPECT_EQ(orientationFromIpp(orientationRequested(DMORIENT_LANDSCAPE)), DMORIENT_LANDSCAPE);
  EXPECT_EQ(orientationFromIpp(orientationRequested(DMORIENT_PORTRAIT)), DMORIENT_PORTRAIT);
}

TEST(IppMapping, CodesWithoutAnIppValueAreRefused) {
  EXPECT_FALSE(mediaForPaper(DMPAPER_USER));
  EXPECT_FALSE(mediaForPaper(999));
  EXPECT_EQ(paperForMedia("custom_100x100mm_100x100mm"), DMPAPER_USER);
  EXPECT_EQ(orientationRequested(3), 0);
  EXPECT_FALSE(sidesForDuplex(7));
  EXPECT_FALSE(colorModeFor(0));
  EXPECT_EQ(printQualityFor(300), 0);
}

TEST(IppMapping, A4IsTwoHundredAndTenByTwoHundredAndNinetySevenMillimetres) {
  EXPECT_EQ(paperSize(DMPAPER_A4), std::make_pair(21000, 29700));
  EXPECT_EQ(*mediaForPaper(DMPAPER_A4), "iso_a4_210x297mm");
}
