/*
 * Tests three parts of the command-line front end: chooseLanguage picks the message language from
 * environment variables read through a supplied lookup, tr and trn translate a text into the
 * current language and fill its numbered places, and carRowArgument turns a row number or a car
 * name in any catalogue language into a row. The text tests switch the process-wide language with
 * setTextLanguage and put back the earlier one at the end, so later tests see what they started
 * with.
 */
#include "frontends/cli/cli.h"
#include "frontends/cli/texts.h"

#include <gtest/gtest.h>

#include <map>

namespace obrinex::cli {
namespace {

// One environment table and the language it must yield; name labels a failing case in the output.
struct LanguageCase {
    const char* name;
    std::map<std::string, std::string> environment;
    Language expected;
};

TEST(CliLanguage, ChosenAsGettextChoosesIt) {
    // The cases follow gettext's order: a non-empty LC_ALL, then LC_MESSAGES, then LANG set the
    // locale; LANGUAGE overrides it with its first known entry unless the locale is C, C.UTF-8,
    // POSIX or unset; anything unknown falls back to English.
    const LanguageCase cases[] = {
        {"nothing set", {}, Language::English},
        {"LANG German", {{"LANG", "de_DE.UTF-8"}}, Language::German},
        {"LANG Czech, no code set", {{"LANG", "cs_CZ"}}, Language::Czech},
        {"LANG French with a modifier", {{"LANG", "fr_FR@euro"}}, Language::French},
        {"LANG language alone", {{"LANG", "fr"}}, Language::French},
        {"LANG English", {{"LANG", "en_GB.UTF-8"}}, Language::English},
        {"LANG a language the program lacks", {{"LANG", "es_ES.UTF-8"}}, Language::English},
        {"LANG C", {{"LANG", "C"}}, Language::English},
        {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "cs_CZ.UTF-8"}}, Language::Czech},
        {"LC_ALL over LC_MESSAGES",
         {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "cs_CZ.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
         Language::French},
        {"an empty LC_ALL is not set", {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, Language::German},
        {"LANGUAGE over the locale", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, Language::French},
        {"LANGUAGE's first known entry",
         {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "es:pt_BR:cs:de"}},
         Language::Czech},
        {"LANGUAGE of unknown languages only",
         {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "es:it"}},
         Language::English},
        {"an empty LANGUAGE is not set", {{"LANG", "cs_CZ.UTF-8"}, {"LANGUAGE", ""}}, Language::Czech},
        {"LANGUAGE ignored under C", {{"LANG", "C"}, {"LANGUAGE", "de"}}, Language::English},
        {"LANGUAGE ignored under C.UTF-8", {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}}, Language::English},
        {"LANGUAGE ignored under POSIX", {{"LANG", "POSIX"}, {"LANGUAGE", "fr"}}, Language::English},
        {"LANGUAGE ignored with no locale", {{"LANGUAGE", "cs"}}, Language::English},
        {"LC_ALL C over a German LANG", {{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, Language::English},
        {"LANGUAGE English first", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en_US:de"}}, Language::English},
    };
    for (const auto& c : cases) {
        // The lookup answers from the case's map and gives nullopt for an absent name, so an unset
        // variable stays distinct from one set to an empty string.
        const Language chosen = chooseLanguage([&](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(chosen, c.expected) << c.name;
    }
}

TEST(CliTexts, TranslatedWithPlacesFilledAndFormsCounted) {
    const Language before = textLanguage();
    setTextLanguage(Language::Czech);
    // Czech has three forms: 1, 2 to 4, and 5 and more.
    EXPECT_EQ(trn("Restored {1} row.", "Restored {1} rows.", 1, {"1"}), "Obnoven 1 řádek.");
    EXPECT_EQ(trn("Restored {1} row.", "Restored {1} rows.", 3, {"3"}), "Obnoveny 3 řádky.");
    EXPECT_EQ(trn("Restored {1} row.", "Restored {1} rows.", 5, {"5"}), "Obnoveno 5 řádků.");
    // Filled values are inserted as given, backslashes included, into the places of the translated
    // text.
    EXPECT_EQ(tr("record {1} in the prefix {2}", {"C:\\Zarvo\\", "/home/a/.wine"}),
              "záznam C:\\Zarvo\\ v prefixu /home/a/.wine");
    setTextLanguage(Language::French);
    // French uses the singular for 0, unlike English, so the form is chosen by each language's own
    // rule and not by whether the count is one.
    EXPECT_EQ(trn("Restored {1} row.", "Restored {1} rows.", 0, {"0"}), "0 ligne restaurée.");
    setTextLanguage(Language::German);
    // A text the catalogues lack stays English.
    EXPECT_EQ(tr("not a text of the program {1}", {"x"}), "not a text of the program x");
    setTextLanguage(Language::English);
    EXPECT_EQ(trn("Restored {1} row.", "Restored {1} rows.", 2, {"2"}), "Restored 2 rows.");
    // Restores the language that was active before the test.
    setTextLanguage(before);
}

TEST(CliCarArgument, RowsByNumberOrTextInAnyLanguage) {
    const Language before = textLanguage();
    setTextLanguage(Language::English);
    // Row numbers with surrounding spaces, and a car's text in any letter case and in any
    // catalogue language, all resolve; 5 is the row each spelling of that car names.
    const std::pair<const char*, int> named[] = {
        {"5", 5},
        {" 207 ", 207},
        {"Bolt Ace Coupe (rot)", 5},
        {"  bolt ace coupe (RED) ", 5},
        {"Bolt Ace Coupe (cervené)", 5},
        {"BOLT ACE COUPE (ROUGE)", 5},
    };
    for (const auto& [given, row] : named) {
        EXPECT_EQ(carRowArgument(given), row) << given;
    }
    // An empty argument and a name that is only the start of a car's text are refused as well, so
    // a text must match whole.
    for (const char* refused : {"208", "[--Bolt Ace--]", "", "Bolt Ace", "no such car"}) {
        EXPECT_THROW(carRowArgument(refused), UsageError) << refused;
    }
    // A row number outside the catalogue, and a header, are not taken for a text.
    try {
        carRowArgument("bolt coupe");
        ADD_FAILURE() << "bolt coupe taken";
    } catch (const UsageError& error) {
        // The error says the text names no car and lists the catalogue, where row 5 appears in the
        // English spelling, so the user sees what can be given.
        EXPECT_NE(error.message.find("names no car"), std::string::npos) << error.message;
        EXPECT_NE(error.message.find("5 Bolt Ace Coupe (red)"), std::string::npos) << error.message;
    }
    setTextLanguage(before);
}

} // namespace
} // namespace obrinex::cli
