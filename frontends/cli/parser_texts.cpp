// The argument parser's own words in the player's language: the labels of --help, the group
// names, the help and version flags, and CLI11's error messages, matched by their English form.
#include "frontends/cli/cli.h"

#include <algorithm>
#include <regex>

namespace obrinex::cli {

namespace {

// CLI11 messages can span lines; turning newlines into spaces and dropping trailing spaces lets
// the regexes in parseErrorText, which need a whole-string match, match them. Example: "a\nb \n"
// gives "a b".
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// CLI11's help with its columns counted in characters, not bytes: "--car ŘÁDEK ... POVINNÉ"
// lines up with the options in plain letters.
class CharacterColumns : public CLI::Formatter {
  public:
    // The name column is measured in characters, not bytes. With a width of 30, a name of 12
    // characters in 14 bytes gets 18 spaces. A name at or past the width puts the description on
    // its own line, and each newline in the description is followed by width spaces so its lines
    // stay in the column.
    std::string make_option(const CLI::Option* option, bool positional) const override {
        const std::string name = "  " + make_option_name(option, positional) + make_option_opts(option);
        const std::string description = make_option_desc(option);
        const std::size_t width = get_column_width();
        const auto length = static_cast<std::size_t>(std::count_if(
            name.begin(), name.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        std::string line = name;
        if (!description.empty()) {
            line += length >= width ? "\n" + std::string(width, ' ') : std::string(width - length, ' ');
            for (char c : description) {
                line += c;
                if (c == '\n') {
                    line += std::string(width, ' ');
                }
            }
        }
        return line + "\n";
    }
};

// Walks every subcommand recursively and gives each the same formatter; only groups still carrying
// CLI11's English defaults are renamed, so custom group names are kept.
void translateOptions(CLI::App& app, const std::shared_ptr<CLI::Formatter>& formatter) {
    app.formatter(formatter);
    for (CLI::Option* option : app.get_options([](CLI::Option*) { return true; })) {
        if (option->get_group() == "Options") {
            option->group(tr("Options"));
        }
    }
    // Only options and subcommands that exist at this point are reached, so any added later keep
    // the English group names.
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        if (command->get_group() == "Subcommands") {
            command->group(tr("Subcommands"));
        }
        translateOptions(*command, formatter);
    }
}

} // namespace

// The label keys are CLI11's English words, and tr gives each one in the player's language.
void translateParser(CLI::App& app) {
    const auto formatter = std::make_shared<CharacterColumns>();
    formatter->label("Usage", tr("Usage"));
    formatter->label("OPTIONS", tr("OPTIONS"));
    formatter->label("SUBCOMMAND", tr("SUBCOMMAND"));
    formatter->label("SUBCOMMANDS", tr("SUBCOMMANDS"));
    formatter->label("Positionals", tr("Positionals"));
    formatter->label("REQUIRED", tr("REQUIRED"));
    formatter->label("TEXT", tr("TEXT"));
    formatter->label("INT", tr("INT"));
    formatter->label("Needs", tr("Needs"));
    formatter->label("Excludes", tr("Excludes"));
    translateOptions(app, formatter);
}

// Matches CLI11's English message against each known pattern in turn; the first whole match builds
// the text in the player's language, and a message that matches none is returned in English,
// flattened to one line.
std::string parseErrorText(const CLI::Error& error) {
    // CLI11's messages as its errors spell them, and what each says in the player's language.
    struct Known {
        std::regex english;
        // The lambdas capture nothing, so each converts to this plain function pointer.
        std::string (*text)(const std::smatch&);
    };
    // Static, so the regexes are compiled once, on the first call.
    static const Known known[] = {
        {std::regex("(.+) is required"), [](const std::smatch& m) { return tr("{1} is required", {m[1]}); }},
        {std::regex("The following arguments? (?:was|were) not expected: (.+)"),
         [](const std::smatch& m) { return tr("not expected: {1}", {m[1]}); }},
        {std::regex("(.+): [0-9]+ required \\S+ missing"),
         [](const std::smatch& m) { return tr("{1} needs a value", {m[1]}); }},
        {std::regex("Could not convert: (.+) = (.*)"),
         [](const std::smatch& m) {
             // "Could not convert: --code-page = abc" gives "--code-page: abc is not a valid
             // value"; the value may be empty.
             return tr("{1}: {2} is not a valid value", {m[1], m[2]});
         }},
        {std::regex("The value (.+) is not an allowed value for (.+)"),
         [](const std::smatch& m) {
             // The placeholders are swapped so the option comes first: "The value 5 is not an
             // allowed value for --mode" gives "--mode: 5 is not a valid value".
             return tr("{2}: {1} is not a valid value", {m[1], m[2]});
         }},
        {std::regex("(.+): too many inputs for a flag"),
         [](const std::smatch& m) { return tr("{1} takes no value", {m[1]}); }},
        {std::regex("(.+) excludes (.+)"),
         [](const std::smatch& m) {
             return tr("{1} cannot be given with {2}", {m[1], m[2]});
         }},
        {std::regex("(.+) requires (.+)"),
         [](const std::smatch& m) {
             return tr("{1} needs {2} as well", {m[1], m[2]});
         }},
        {std::regex("Expected exactly ([0-9]+) arguments to (.+), got ([0-9]+)"),
         [](const std::smatch& m) {
             // "Expected exactly 2 arguments to --x, got 1" gives "--x takes 2 values, not 1".
             return tr("{2} takes {1} values, not {3}", {m[1], m[2], m[3]});
         }},
        {std::regex("Requires at least [0-9]+ subcommands|A subcommand is required"),
         [](const std::smatch&) { return tr("a command is needed"); }},
        {std::regex("(.+): Should be true/false or a number"),
         [](const std::smatch& m) { return tr("{1}: give true, false or a number", {m[1]}); }},
    };
    const std::string english = oneLine(error.what());
    std::smatch match;
    for (const Known& entry : known) {
        if (std::regex_match(english, match, entry.english)) {
            return entry.text(match);
        }
    }
    return english;
}

} // namespace obrinex::cli
