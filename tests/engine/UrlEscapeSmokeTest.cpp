#include <gtest/gtest.h>

#include "engine/UrlEscape.h"

TEST(UrlEscape, EscapesTheFiveCharacterExample) {
    EXPECT_EQ("a+b%2Bc", UrlEscape("a b+c"));
    EXPECT_EQ("a b+c", UrlUnescape("a+b%2Bc"));
}
