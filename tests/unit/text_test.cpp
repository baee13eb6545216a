#include "text/code_pages.h"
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

// Windows matches names without regard to case for every script, so two spellings of one
// foreign letter are one name, and a letter is never one with another letter.
TEST(HostNames, EscapedLettersMatchInEitherCase) {
    struct Case {
        const char* upper;
        const char* lower;
    };
    const Case pairs[] = {
        {"\xC4\x8C", "\xC4\x8D"},         // Č č (Czech)
        {"\xC5\x98", "\xC5\x99"},         // Ř ř
        {"\xC5\xAE", "\xC5\xAF"},         // Ů ů
        {"\xC4\xBD", "\xC4\xBE"},         // Ľ ľ, in the odd-even run of the Latin letters
        {"\xC5\x81", "\xC5\x82"},         // Ł ł (Polish)
        {"\xC5\x90", "\xC5\x91"},         // Ő ő (Hungarian)
        {"\xC8\x98", "\xC8\x99"},         // Ș ș (Romanian)
        {"\xD0\x96", "\xD0\xB6"},         // Ж ж
        {"\xD0\x81", "\xD1\x91"},         // Ё ё
        {"\xCE\xA9", "\xCF\x89"},         // Ω ω
        {"\xE1\xBA\xA0", "\xE1\xBA\xA1"}, // Ạ ạ
    };
    for (const Case& c : pairs) {
        const std::string upper = textOfHostName(std::string("Zarvo-") + c.upper + "\\Ma\xC3\x9F");
        const std::string lower = textOfHostName(std::string("zarvo-") + c.lower + "\\ma\xC3\x9F");
        ASSERT_NE(upper.find(kForeignMark), std::string::npos) << c.upper; // the letter is escaped
        EXPECT_TRUE(equalNoCase(upper, lower)) << c.upper;
        EXPECT_EQ(lowerCp1252(upper), lowerCp1252(lower)) << c.upper;
        EXPECT_EQ(compareNoCase(upper, lower), 0) << c.upper;
    }
    // Neighbours in the code charts are other letters, not other cases.
    EXPECT_FALSE(equalNoCase(textOfHostName("\xC4\x8D"), textOfHostName("\xC4\x8E"))); // č Ď
    EXPECT_FALSE(equalNoCase(textOfHostName("\xC4\xB1"), "i"));                        // ı i
    EXPECT_FALSE(equalNoCase(textOfHostName("a\xE8"), textOfHostName("a\xC8")));       // stray bytes
    // A foreign capital whose small letter the code page has: "Ƒ" and "ƒ" (0x83).
    EXPECT_TRUE(equalNoCase(textOfHostName("\xC6\x91"), "\x83"));
    // The order without case is a total one: the escaped names sort among the others alike
    // whichever case they are given in.
    EXPECT_LT(compareNoCase(textOfHostName("\xC4\x8C"), textOfHostName("\xC4\x8F")), 0);
    EXPECT_GT(compareNoCase(textOfHostName("\xC4\x8F"), textOfHostName("\xC4\x8C")), 0);
    EXPECT_LT(compareNoCase("Zarvo", textOfHostName("\xC4\x8C")), 0);
}

// The W functions' names: every one comes back, a lone surrogate of a damaged name included.
TEST(HostNames, Utf16NamesComeBackAsTheSystemSpellsThem) {
    const std::u16string names[] = {
        u"Stra\u00DFe.map",
        u"Tatra 603 - \u010Derven\u00E1",
        u"\U0001F697 car",
        u"\u0081 and \u008D",
        std::u16string(u"lone ") + static_cast<char16_t>(0xD800) + u" high",
        std::u16string(u"lone ") + static_cast<char16_t>(0xDC05),
    };
    for (const std::u16string& name : names) {
        EXPECT_EQ(utf16OfText(textOfUtf16(name)), name);
    }
    // The same text as the POSIX layer's for the same name.
    EXPECT_EQ(textOfUtf16(u"Tatra \u010D \U0001F697"), textOfHostName("Tatra \xC4\x8D \xF0\x9F\x9A\x97"));
    EXPECT_EQ(textOfUtf16(u"Stra\u00DFe"), "Stra\xDF"
                                           "e");
    // Texts of the code page keep every byte, the undefined ones too, as Windows converts them;
    // a stray-byte escape that stands for no name stays the characters it is made of.
    EXPECT_EQ(utf16OfText("\x80\x81\x8D\x9F"), u"\u20AC\u0081\u008D\u0178");
    EXPECT_EQ(utf16OfText("\x8D"
                          "E8"),
              u"\u008DE8");
    // Nothing but a letter the code page lacks is escaped; what would stand for a separator or a
    // letter of the code page stays the characters it is made of.
    EXPECT_EQ(utf16OfText("\x81"
                          "00005C"),
              u"\u008100005C");
    EXPECT_EQ(hostNameOfText("\x81"
                             "00002F"),
              "\xC2\x81"
              "00002F");
}

// The game folder as a Czech system's installer recorded it, in that system's code page.
TEST(CodePages, BytesOfTheSystemsCodePageBecomeTheProgramsText) {
    const std::string czech = "C:\\Hry\\Zarvo-\xF8\\";
    const auto text = textOfCodePage(czech, 1250);
    ASSERT_TRUE(text);
    EXPECT_EQ(cp1252ToUtf8(*text), "C:\\Hry\\Zarvo-\xC5\x99\\");
    EXPECT_EQ(hostNameOfText(*text), "C:\\Hry\\Zarvo-\xC5\x99\\");
    // A letter both code pages have is the program's own byte, not an escape.
    EXPECT_EQ(textOfCodePage("\xE1\xE9\x8A", 1250), "\xE1\xE9\x8A");
    EXPECT_EQ(cp1252ToUtf8(*textOfCodePage("\xC6", 1251)), "\xD0\x96"); // Ж
    EXPECT_EQ(textOfCodePage(czech, 1252), czech);
    EXPECT_EQ(textOfCodePage(czech, 932), std::nullopt);
}

// A package's bytes read in the system's code page and written back: every byte of every ANSI
// code page comes back as it was, so that a log row keeps the descriptor's bytes.
TEST(CodePages, PackageBytesComeBackAsTheyWere) {
    std::string every;
    for (int byte = 1; byte < 256; ++byte) {
        every += static_cast<char>(byte);
    }
    for (unsigned codePage = kFirstAnsiCodePage; codePage <= kLastAnsiCodePage; ++codePage) {
        SCOPED_TRACE(codePage);
        EXPECT_TRUE(isAnsiCodePage(codePage));
        EXPECT_EQ(packageBytesOfText(textOfPackageBytes(every, codePage), codePage), every);
    }
    EXPECT_FALSE(isAnsiCodePage(1249));
    EXPECT_FALSE(isAnsiCodePage(852));
    // 1252 leaves the bytes as they are, escapes included.
    const std::string escaped = "\x81"
                                "00010D";
    EXPECT_EQ(textOfPackageBytes(escaped, 1252), escaped);
    EXPECT_EQ(packageBytesOfText(escaped, 1252), escaped);

    const std::string tatra = "Tatra 603 \xE8"
                              "erven\xE1"; // in 1250
    EXPECT_EQ(cp1252ToUtf8(textOfPackageBytes(tatra, 1250)), "Tatra 603 \xC4\x8D"
                                                             "erven\xC3\xA1");
    EXPECT_EQ(cp1252ToUtf8(textOfPackageBytes(tatra, 1252)), "Tatra 603 \xC3\xA8"
                                                             "erven\xC3\xA1");
    // A letter the code page lacks is written as Windows writes it: "?", once per letter.
    EXPECT_EQ(packageBytesOfText(textOfHostName("Stra\xC3\x9F"
                                                "e \xD0\x96 \xF0\x9F\x9A\x97"),
                                 1251),
              "Stra?e \xC6 ?");
}

TEST(CodePages, DosCodePagesAndLocales) {
    EXPECT_EQ(dosCodePageOf(1250), 852u);
    EXPECT_EQ(dosCodePageOf(1251), 866u);
    EXPECT_EQ(dosCodePageOf(1252), 437u);
    // "Škoda" as a Czech Windows' ZIP folders write it.
    EXPECT_EQ(cp1252ToUtf8(*textOfCodePage("\xE6koda", 852)), "\xC5\xA0koda");
    EXPECT_EQ(cp1252ToUtf8(*textOfCodePage("\x8A\xA0", 866)), "\xD0\x9A\xD0\xB0");
    const std::pair<const char*, unsigned> locales[] = {
        {"cs_CZ.UTF-8", 1250}, {"pl_PL", 1250},      {"hu", 1250},          {"sk_SK.UTF-8", 1250},
        {"sl_SI", 1250},       {"hr_HR@euro", 1250}, {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},
        {"bg_BG", 1251},       {"be_BY", 1251},      {"el_GR", 1253},       {"tr_TR", 1254},
        {"de_DE.UTF-8", 1252}, {"C", 1252},          {"C.UTF-8", 1252},     {"", 1252},
        {"csb_PL", 1252},
    };
    for (const auto& [locale, codePage] : locales) {
        EXPECT_EQ(ansiCodePageOfLocale(locale), codePage) << locale;
    }
}

} // namespace
} // namespace obrinex
