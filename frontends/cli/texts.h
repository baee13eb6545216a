// The command line's texts in the player's language. The texts are English in the code, marked
// tr("...") (trn for a count), and their translations are gettext catalogues,
// frontends/cli/po/LANG.po, compiled with msgfmt at build time and built into the program: the
// language is chosen from the environment (or Windows' interface language), not from a locale
// that must be generated, so the program reads the compiled catalogues itself.
#pragma once

#include "i18n/language.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace obrinex::cli {

// The language as GNU gettext chooses it: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty names the locale; unless it is C or POSIX (with or without a code set),
// LANGUAGE's first entry that names one of the four languages wins over it. English otherwise.
// `variable` gives a variable's value, nothing when it is not set.
Language chooseLanguage(const std::function<std::optional<std::string>(const char* name)>& variable);

// The language of this run's texts; English until set.
void setTextLanguage(Language language);
Language textLanguage();

// The host's choice: the environment on POSIX, the user's interface language on Windows.
Language hostLanguage();

// `english` in the language of this run (UTF-8), its places {1} ... {9} filled with `values`.
std::string tr(std::string_view english, std::initializer_list<std::string> values = {});
// The same for a text that counts: `singular` or `plural` by `count` and the language's rule.
std::string trn(std::string_view singular, std::string_view plural, unsigned long count,
                std::initializer_list<std::string> values = {});
// Marks a text for the catalogues where it is translated later, by tr(text).
constexpr std::string_view noop(std::string_view english) {
    return english;
}

// The compiled catalogue (.mo) of a language, empty for English.
std::string_view compiledCatalogue(Language language);

} // namespace obrinex::cli
