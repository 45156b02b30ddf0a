#include <gtest/gtest.h>

#include "hub/TextCrossing.h"

namespace {

TEST(TextCrossing, NonAsciiTextSurvivesTheRoundTrip) {
  const wxString text = wxString::FromUTF8("Cloches d\xC3\xA9j\xC3\xA0 \xE2\x99\xAA");
  const kxString bytes = ToKx(text);
  EXPECT_EQ(bytes.Length(), ToUtf8(text).size());
  EXPECT_EQ(ToWx(bytes), text);
}

TEST(TextCrossing, BytesThatAreNotUtf8AreReadAsLatin1) {
  const char latin1[] = "Caf\xE9";  // a text written by an older tool
  EXPECT_EQ(ToWx(latin1), wxString::FromUTF8("Caf\xC3\xA9"));
}

TEST(TextCrossing, EmptyAndNullTexts) {
  EXPECT_TRUE(ToWx(static_cast<const char*>(nullptr)).empty());
  EXPECT_TRUE(ToWx("").empty());
  EXPECT_EQ(ToKx(wxString()).Length(), 0u);
}

}  // namespace
