#include "util/utf.h"

#include <gtest/gtest.h>

namespace veltrane::util {
namespace {

TEST(Utf8, AcceptsWellFormedAndRejectsMalformed) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain ascii"));
  EXPECT_TRUE(is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));  // é € 😀
  for (const char* bad : {"\xC3", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

TEST(Utf16, RoundTripsAndRejectsUnpairedSurrogates) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";
  const auto wide = utf8_to_utf16(text);
  ASSERT_TRUE(wide);
  EXPECT_EQ(*wide, (std::u16string{u'a', u'\u00E9', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16_to_utf8(*wide), text);
  EXPECT_FALSE(utf16_to_utf8(std::u16string{u'-', 0xD800}));
  EXPECT_FALSE(utf16_to_utf8(std::u16string{0xDC00, u'x'}));
  EXPECT_FALSE(utf8_to_utf16("\xC0\xAF"));
}

}  // namespace
}  // namespace veltrane::util
