/*
 * Checks the interface texts of each language. uiTextFor gives a language's UiText, uiTextByName
 * looks a member up by its exact name and returns a pointer to it or null, and fillIn puts values
 * into the numbered places "%1" to "%9" of a text. The tests pin chosen texts to exact bytes, walk
 * the OBRINEX_UI_TEXTS list to check that each member is filled and found under its own name, and
 * check that every translation keeps the same numbered places. They also trace fillIn through
 * reordered, repeated, missing and literal percent places.
 */
#include "i18n/ui_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace obrinex {
namespace {

// The literals below are split after each hex escape that a hex digit follows, because a C++ hex
// escape would otherwise take in the letters after it, as "\xFC" would swallow "ck".
struct ByteCase {
    Language language;
    std::string_view name;
    std::string_view bytes;
};

// Expected values spelled as Windows-1252 bytes, not as UTF-8 source text.
const ByteCase kByteCases[] = {
    {Language::German, "BackText",
     "zur\xFC"
     "ck"},
    {Language::German, "ApplyText",
     "\xFC"
     "bernehmen"},
    {Language::German, "BackslashHintText",
     "(Pfad bitte mit einem Backslash abschlie\xDF"
     "en!)"},
    {Language::German, "EmailText", "E-Mail:"},
    {Language::English, "EmailText", "E-Mail:"},
    {Language::English, "NextText", "next"},
    {Language::English, "CreditText", "Note: \x22pelvan\x22 helped me with the develpment of this program."},
    {Language::Czech, "NextText", "d\xE1le"},
    {Language::Czech, "FolderMissingText", "Udan\xFD adres\xE1r neexistuje! Udelat?"},
    {Language::Czech, "ExitQuestionText", "Instalace jeste nebyla proveden\xE1! Chcete presto zakoncit?"},
    {Language::Czech, "BackslashHintText", "(cestu pros\xEDm s backslashem \x22\x5C\x22 zakoncit!)"},
    {Language::French, "BackText",
     "Pr\xE9"
     "c\xE9"
     "dent"},
    {Language::French, "DoneText1",
     "L\xB4installation est termin\xE9"
     "e."},
    {Language::French, "FolderMissingText",
     "Ce r\xE9pertoire n\xB4"
     "existe pas ! Voulez-vous le creer ?"},
    {Language::French, "CreditText",
     "Note: \x22pelvan\x22 m\xB4"
     "a aid\xE9 \xE0 developper ce programme."},
    {Language::French, "ExitText", "Annuler"},
    {Language::French, "CancelBackText", "Annuler"},
    {Language::French, "ApplyText", "Ok"},
    {Language::French, "EmailText", "E-Mail :"},
    {Language::French, "VehiclesBinQuestionText",
     "C\xB4"
     "est un nouveau fichier vehicle.bin. Voulez-vous int\xE9grer ce fichier ?"},
    {Language::German, "CloseText",
     "Schlie\xDF"
     "en"},
    {Language::French, "AfterInstallHintText",
     "Pour remettre plus tard la voiture d'origine, relancez ce programme et choisissez \xAB Remettre les "
     "voitures d'origine... \xBB."},
};

// SCOPED_TRACE names the member and the languageKey of its language, so a failure shows which case
// broke. ASSERT_NE ends the test before a null pointer could be dereferenced.
TEST(UiTextTest, TextsAreTheExpectedBytes) {
    for (const auto& c : kByteCases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::string(languageKey(c.language)));
        const std::string* text = uiTextByName(uiTextFor(c.language), c.name);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, c.bytes);
    }
}

// Expands the OBRINEX_UI_TEXTS list with one check per member, so a member added to that list is
// checked in every language of kLanguages without a change to this test.
TEST(UiTextTest, EveryTextIsFilledAndFoundUnderItsOwnName) {
    for (Language language : kLanguages) {
        const UiText& texts = uiTextFor(language);
// #member gives the member's name as written, and uiTextByName must accept exactly that name. The
// addresses are compared, so the lookup must return the member of this very UiText, not an equal
// string.
#define OBRINEX_CHECK_TEXT(member)                                                                           \
    EXPECT_FALSE(texts.member.empty()) << #member << " in " << languageKey(language);                        \
    EXPECT_EQ(uiTextByName(texts, #member), &texts.member) << #member;
        OBRINEX_UI_TEXTS(OBRINEX_CHECK_TEXT)
#undef OBRINEX_CHECK_TEXT
    }
}

// A translation that lost a place would drop a count or the files from its box.
TEST(UiTextTest, TextsWithPlacesHaveThemInEveryLanguage) {
    // Each text with numbered places and how many it has, counted from %1 upward.
    const struct {
        std::string_view name;
        int places;
    } cases[] = {{"FilesChangedText", 1},        {"FilesMissingText", 1}, {"ChangedFilesQuestionText", 1},
                 {"PutBackDoneText", 2},         {"LeftAloneText", 1},    {"PutBackFailedText", 1},
                 {"SharedFilesQuestionText", 1}, {"SharedCarText", 2},    {"MoreFilesText", 1},
                 {"FilesTakenText", 2},          {"CarBackText", 1}};
    for (Language language : kLanguages) {
        for (const auto& c : cases) {
            // Dereferenced without a check, so every name listed must exist in every language.
            const std::string& text = *uiTextByName(uiTextFor(language), c.name);
            // Checks %1 to %9. Every place up to the count must be present and every place above
            // it must be absent, so a translation with an extra place fails as well as one that
            // lost a place.
            for (int place = 1; place <= 9; ++place) {
                const char mark[] = {'%', static_cast<char>('0' + place), '\0'};
                const bool has = text.find(mark) != std::string::npos;
                EXPECT_EQ(has, place <= c.places)
                    << c.name << " in " << languageKey(language) << ": %" << place;
            }
        }
    }
}

TEST(UiTextTest, FillInPutsTheValuesInTheirPlaces) {
    // Values are numbered from 1 in list order, so "%2 then %1" with a, b gives "b then a", and a
    // place used twice is filled twice. A place with no value ("%3" with one value), a lone "%",
    // or "%" before a blank stays as written. A value that itself holds "%2" is not filled again,
    // so the filling is a single pass over the text.
    const struct {
        std::string text;
        std::initializer_list<std::string> values;
        std::string filled;
    } cases[] = {
        {"Files put back: %1, files removed: %2.", {"3", "0"}, "Files put back: 3, files removed: 0."},
        {"%2 then %1", {"a", "b"}, "b then a"},
        {"%1%1", {"x"}, "xx"},
        {"no places", {"x"}, "no places"},
        {"100% and %3 and %", {"x"}, "100% and %3 and %"},
        {"%1", {"%2"}, "%2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fillIn(c.text, c.values), c.filled) << c.text;
    }
}

// Lookup is exact: another case, a trailing blank, a prefix of a name, the empty name and
// "LanguageName" all give null.
TEST(UiTextTest, UnknownNamesFindNothing) {
    const UiText& texts = uiTextFor(Language::German);
    for (std::string_view name : {"", "nexttext", "NextText ", "Next", "LanguageName"}) {
        EXPECT_EQ(uiTextByName(texts, name), nullptr) << '"' << name << '"';
    }
}

} // namespace
} // namespace obrinex
