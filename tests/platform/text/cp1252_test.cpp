#include <gtest/gtest.h>

#include "platform/text/cp1252.h"

using namespace platform::text;

TEST(Cp1252, EveryByteSurvivesARoundTripThroughUtf16) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(fromQString(toQString(all)), all);
}

TEST(Cp1252, HighBytesMapToTheirUnicodeCharacters) {
  struct Case { unsigned char byte; char16_t unit; };
  for (Case c : {Case{0x80, u'€'}, Case{0x8A, u'Š'}, Case{0x9F, u'Ÿ'}, Case{0xD1, u'Ñ'},
                 Case{0xE1, u'á'}, Case{0x81, 0x0081}}) {
    EXPECT_EQ(toUnicode(c.byte), c.unit) << int(c.byte);
    EXPECT_EQ(fromUnicode(c.unit), c.byte) << int(c.byte);
  }
}

TEST(Cp1252, CharactersOutsideTheCodePageAreNotRepresentable) {
  EXPECT_FALSE(representable(QString::fromUtf8("Ω")));
  EXPECT_FALSE(representable(QString::fromUtf8("日本")));
  EXPECT_TRUE(representable(QString::fromUtf8("Código ñ €")));
  EXPECT_EQ(fromQString(QString::fromUtf8("aΩb")), "a?b");
}

TEST(Cp1252, UpperCaseFollowsTheCodePage) {
  struct Case { const char* lower; const char* upper; };
  for (Case c : {Case{"abc xyz 09", "ABC XYZ 09"}, Case{"\xF1", "\xD1"} /* ñ */,
                 Case{"\xE1\xE9\xED\xF3\xFA", "\xC1\xC9\xCD\xD3\xDA"},
                 Case{"\xFF", "\x9F"} /* ÿ */, Case{"\x9A\x9C\x9E", "\x8A\x8C\x8E"},
                 Case{"\xDF\xB5\xF7", "\xDF\xB5\xF7"} /* ß µ ÷ stay */}) {
    EXPECT_EQ(toUpper(c.lower), c.upper);
  }
}

TEST(Cp1252, TrimRemovesBlanksAtBothEndsOnly) {
  EXPECT_EQ(trim("  AB 12  "), "AB 12");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
}
