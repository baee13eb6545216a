#include "text/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace obrinex {
namespace {

// Host names, as a file system gives them in UTF-8, carried through the core and back.
TEST(HostNames, EveryNameComesBackAsTheHostSpellsIt) {
    const std::string names[] = {
        "Racer",
        "Stra\xC3\x9F"
        "e.map", // ß: in the code page
        "Tatra 603 - \xC4\x8D"
        "erven\xC3\xA1",         // č: not in it
        "\xF0\x9F\x9A\x97 car",  // beyond the basic plane
        "raw \xE8 byte",         // no UTF-8 at all
        "\xC2\x81 and \xC2\x8D", // the marks' own characters
        "\xC0\xAF overlong",     // an overlong slash is stray bytes, not "/"
        "\xED\xA0\x80 surrogate",
    };
    for (const std::string& name : names) {
        const std::string text = textOfHostName(name);
        EXPECT_EQ(hostNameOfText(text), name) << name;
    }
}

TEST(HostNames, LettersOfTheCodePageStayOneByteAndOthersAreEscaped) {
    EXPECT_EQ(textOfHostName("Stra\xC3\x9F"
                             "e"),
              "Stra\xDF"
              "e");
    EXPECT_EQ(textOfHostName("\xC4\x8D"), std::string(1, kForeignMark) + "00010D");
    EXPECT_EQ(textOfHostName("a\xE8"), std::string("a") + kRawByteMark + "E8");
    // An escape holds no "\" or "/", so that joining names and splitting paths keep working.
    for (char c : textOfHostName("\xC4\x8D\xE8/x")) {
        EXPECT_NE(c, '\\');
    }
    EXPECT_TRUE(equalNoCase(textOfHostName("\xC4\x8D"
                                           "ERVEN\xC3\x81"),
                            textOfHostName("\xC4\x8D"
                                           "erven\xC3\xA1")));
}

TEST(HostNames, ShownAsThemselvesWithStrayBytesEscaped) {
    EXPECT_EQ(cp1252ToUtf8(textOfHostName("Tatra \xC4\x8D")), "Tatra \xC4\x8D");
    EXPECT_EQ(cp1252ToUtf8(textOfHostName("a\xE8")), "a\\xE8");
    // A mark without a valid escape behind it is the C1 character it always was.
    EXPECT_EQ(cp1252ToUtf8("\x81"
                           "xyz"),
              "\xC2\x81xyz");
    EXPECT_EQ(utf8ToCp1252("\xC4\x8D"), std::nullopt);
}

} // namespace
} // namespace obrinex
