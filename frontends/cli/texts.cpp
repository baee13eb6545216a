/*
 * Looks up the program's English texts in built-in compiled gettext catalogues for the chosen
 * language and fills their numbered places. Each language's Catalogue is parsed once into a map of
 * views into the catalogue bytes. tr and trn read the single process-wide current language, and
 * they fall back to the English in the code when a text or its translation is missing.
 * chooseLanguage follows gettext's order of environment variables.
 */
#include "frontends/cli/texts.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace obrinex::cli {

namespace {

// Shared by every tr and trn call; setTextLanguage changes it for the whole process.
Language current = Language::English;

// The language a locale name or an entry of LANGUAGE names ("de_DE.UTF-8", "cs", "fr_CA@euro").
std::optional<Language> namedLanguage(const std::string& name) {
    // The code is the part before the first _, . or @: "fr_CA@euro" gives "fr".
    const std::string code = name.substr(0, name.find_first_of("_.@"));
    if (code == "de") {
        return Language::German;
    }
    if (code == "en") {
        return Language::English;
    }
    if (code == "cs") {
        return Language::Czech;
    }
    if (code == "fr") {
        return Language::French;
    }
    return std::nullopt;
}

bool isPlainLocale(const std::string& locale) {
    // The code set and modifier are dropped, so "C.UTF-8" counts as plain.
    const std::string name = locale.substr(0, locale.find_first_of(".@"));
    return name == "C" || name == "POSIX";
}

// A compiled gettext catalogue: the translation of each original ("singular\0plural" for a
// text that counts).
class Catalogue {
  public:
    explicit Catalogue(std::string_view mo) {
        // Shorter than the 28-byte .mo header: the catalogue stays empty and every lookup falls
        // back to English.
        if (mo.size() < 28) {
            return;
        }
        auto word = [&](std::size_t at) -> std::uint32_t {
            if (at + 4 > mo.size()) {
                return 0;
            }
            std::uint32_t value = 0;
            std::memcpy(&value, mo.data() + at, 4);
            // A read past the end gives 0 instead of touching memory beyond mo.
            return swapped_ ? __builtin_bswap32(value) : value;
        };
        const std::uint32_t magic = word(0);
        // A file written in the other byte order has its magic number swapped; from here on word
        // swaps every read.
        if (magic != 0x950412de) {
            swapped_ = true;
            if (word(0) != 0x950412de) {
                return;
            }
        }
        // The header words at offsets 8, 12 and 16 hold the entry count and the offsets of the
        // original and translation tables.
        const std::uint32_t count = word(8);
        const std::uint32_t originals = word(12);
        const std::uint32_t translations = word(16);
        // Each table entry is 8 bytes, length then offset. The test is written as length > size -
        // offset so that it cannot overflow.
        auto text = [&](std::uint32_t table, std::uint32_t i) -> std::optional<std::string_view> {
            const std::uint32_t length = word(table + 8 * i);
            const std::uint32_t offset = word(table + 8 * i + 4);
            if (offset > mo.size() || length > mo.size() - offset) {
                return std::nullopt;
            }
            return mo.substr(offset, length);
        };
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto original = text(originals, i);
            const auto translation = text(translations, i);
            // The header entry, whose original is empty, is left out, as is any entry whose bounds
            // fall outside the data.
            if (original && translation && !original->empty()) {
                texts_.emplace(*original, *translation);
            }
        }
    }

    std::optional<std::string_view> find(std::string_view original) const {
        const auto found = texts_.find(original);
        // An empty translation means the text is untranslated, so the English is used.
        if (found == texts_.end() || found->second.empty()) {
            return std::nullopt;
        }
        return found->second;
    }

  private:
    bool swapped_ = false;
    std::unordered_map<std::string_view, std::string_view> texts_;
};

const Catalogue& catalogueOf(Language language) {
    // Built once on first use. The order must follow the Language values, since they are used as
    // the index.
    static const Catalogue catalogues[] = {
        Catalogue(compiledCatalogue(Language::German)), Catalogue(compiledCatalogue(Language::English)),
        Catalogue(compiledCatalogue(Language::Czech)), Catalogue(compiledCatalogue(Language::French))};
    return catalogues[static_cast<int>(language)];
}

// Which form of a counting text, as the catalogues' Plural-Forms say.
std::size_t pluralForm(Language language, unsigned long n) {
    // For Czech, 1 gives form 0, 3 gives form 1, and 0 or 5 gives form 2.
    switch (language) {
    case Language::French:
        return n > 1 ? 1 : 0;
    case Language::Czech:
        return n == 1 ? 0 : n >= 2 && n <= 4 ? 1 : 2;
    default:
        return n != 1 ? 1 : 0;
    }
}

std::string fillPlaces(std::string_view text, std::initializer_list<std::string> values) {
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only {1} to {9} are places, and a place without a value stays as written: "{2} of {3}"
        // with the values a and b gives "b of {3}".
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            const auto place = static_cast<std::size_t>(text[i + 1] - '1');
            if (place < values.size()) {
                filled += *(values.begin() + place);
                i += 2;
                continue;
            }
        }
        filled += text[i];
    }
    return filled;
}

} // namespace

Language chooseLanguage(const std::function<std::optional<std::string>(const char* name)>& variable) {
    std::string locale = "C";
    // The first variable that is set and not empty wins; the later ones are not read.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = variable(name);
        if (value && !value->empty()) {
            locale = *value;
            break;
        }
    }
    if (isPlainLocale(locale)) {
        return Language::English;
    }
    const auto list = variable("LANGUAGE");
    if (list && !list->empty()) {
        std::size_t at = 0;
        // at runs up to size inclusive so the last entry is read. "xx::de" skips xx and the empty
        // entry and gives German.
        while (at <= list->size()) {
            const std::size_t end = std::min(list->find(':', at), list->size());
            if (const auto language = namedLanguage(list->substr(at, end - at))) {
                return *language;
            }
            at = end + 1;
        }
        // As gettext: the list decides, and none of its languages is one of the program's.
        return Language::English;
    }
    return namedLanguage(locale).value_or(Language::English);
}

void setTextLanguage(Language language) {
    current = language;
}

Language textLanguage() {
    return current;
}

std::string tr(std::string_view english, std::initializer_list<std::string> values) {
    const auto translated = catalogueOf(current).find(english);
    return fillPlaces(translated ? *translated : english, values);
}

std::string trn(std::string_view singular, std::string_view plural, unsigned long count,
                std::initializer_list<std::string> values) {
    // The key joins both forms with a zero byte, which is how the compiled catalogue stores a
    // counting text.
    std::string key(singular);
    key += '\0';
    key += plural;
    std::size_t form = pluralForm(current, count);
    if (const auto translated = catalogueOf(current).find(key)) {
        // The forms follow one another, each ended by a zero byte.
        std::string_view forms = *translated;
        // The walk stops at the last form present: a catalogue with two forms answers form 2 with
        // its second form.
        for (; form > 0 && forms.find('\0') != std::string_view::npos; --form) {
            forms.remove_prefix(forms.find('\0') + 1);
        }
        return fillPlaces(forms.substr(0, forms.find('\0')), values);
    }
    // An untranslated counting text uses the English rule: singular for 1 only.
    return fillPlaces(count == 1 ? singular : plural, values);
}

} // namespace obrinex::cli
