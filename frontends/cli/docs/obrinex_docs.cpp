// obrinex-docs: writes obrinex's manual page and its completions for bash, zsh and fish from the
// parser obrinex itself parses with, so that every command and option appears in them as
// `obrinex --help` shows it. The hand-written parts come from a template; a line of the template
// that is only a marker such as @COMMANDS@ is replaced by what the parser says.
//
//   obrinex-docs man|bash|zsh|fish TEMPLATE OUTPUT DATE
//
// DATE (the manual page's date) stands wherever a template says @DATE@.
#include "frontends/cli/cli.h"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace obrinex::cli;

// The archive files a package may come as; only the completions need their names, since obrinex
// tells an archive by its content.
const std::vector<std::string> kArchiveSuffixes = {"zip", "7z",      "rar",    "tar",    "tar.gz",
                                                   "tgz", "tar.bz2", "tar.xz", "tar.zst"};

// What the value of an option or an argument is, for the completions.
enum class ValueKind {
    None,    // a flag
    Choice,  // one of a fixed list (CLI11's IsMember)
    Car,     // a catalogue row, offered with its car's name
    Folder,  // a folder of the host
    Package, // a package folder or archive
    Text,    // anything; nothing is offered
};

// One option or positional argument as describeOption reads it from the parser. Short names come
// before long ones in names, so names.back() is the last long name when there is one; the
// synopsis, valueKindOf and the zsh --help test all rely on that.
struct OptionDoc {
    std::vector<std::string> names; // "-h", "--help"; a positional argument's one name
    bool positional = false;
    // Holds the part of CLI11's type name before the first ':', or "VALUE" if that part is empty.
    // Only an option that takes no value leaves it empty, and valueKindOf and usage treat an empty
    // name as a flag.
    std::string valueName; // empty for a flag
    std::string help;
    bool required = false;
    // Set when CLI11 expects more than one value. The man synopsis then adds " ...", and zsh may
    // repeat the option.
    bool repeatable = false;
    std::vector<std::string> choices;
    // Derived last, from the other fields, by valueKindOf.
    ValueKind kind = ValueKind::None;
};

// One sub-command in the order addProgram returns them. The footer is copied into the manual
// unfilled, after the options.
struct CommandDoc {
    std::string name;
    std::string description;
    std::string footer;
    std::vector<OptionDoc> options; // in the order they were added, positionals among them
};

// options are those of the top-level parser only; each command's own options live in its
// CommandDoc.
struct ProgramDoc {
    std::string description;
    std::vector<OptionDoc> options;
    std::vector<CommandDoc> commands;
};

// The values of a fixed list as CLI11 describes them: "{deutsch,english}".
std::vector<std::string> choicesOf(CLI::Option& option) {
    // Asks for validators by index until get_validator throws OptionNotFound, which means no list
    // was found. The first validator whose description is wrapped in braces gives the choices. For
    // "{deutsch,english}" (17 bytes), substr(1, 15) is "deutsch,english", which splits into
    // deutsch and english.
    for (int index = 0;; ++index) {
        CLI::Validator* validator = nullptr;
        try {
            validator = option.get_validator(index);
        } catch (const CLI::OptionNotFound&) {
            return {};
        }
        const std::string text = validator->get_description();
        // Descriptions that are not braced are skipped. "{}" passes this test, yields no items and
        // so ends the search with an empty list.
        if (text.size() < 2 || text.front() != '{' || text.back() != '}') {
            continue;
        }
        std::vector<std::string> choices;
        std::stringstream items(text.substr(1, text.size() - 2));
        for (std::string item; std::getline(items, item, ',');) {
            choices.push_back(item);
        }
        return choices;
    }
}

// Options and arguments whose values the completions know more of than CLI11 does.
ValueKind valueKindOf(const OptionDoc& option) {
    // The order of tests decides ties. A flag is never anything else, and a fixed list wins over
    // the name tests, so a "--car" option with choices would complete as a Choice.
    if (option.valueName.empty()) {
        return ValueKind::None;
    }
    if (!option.choices.empty()) {
        return ValueKind::Choice;
    }
    const std::string& name = option.names.back();
    if (name == "--car") {
        return ValueKind::Car;
    }
    if (name == "PACKAGE") {
        return ValueKind::Package;
    }
    if (name == "--game" || option.valueName == "DIR") {
        return ValueKind::Folder;
    }
    return ValueKind::Text;
}

OptionDoc describeOption(CLI::Option& option) {
    OptionDoc doc;
    // An option with no short or long name is a positional argument; get_name(true) gives its
    // positional name.
    doc.positional = !option.nonpositional();
    if (doc.positional) {
        doc.names = {option.get_name(true)};
    } else {
        for (const std::string& name : option.get_snames()) {
            doc.names.push_back("-" + name);
        }
        for (const std::string& name : option.get_lnames()) {
            doc.names.push_back("--" + name);
        }
    }
    // A flag expects no value (CLI11 still gives it a type size of 1).
    if (option.get_expected_max() > 0) {
        const std::string type = option.get_type_name();
        doc.valueName = type.substr(0, type.find(':'));
        if (doc.valueName.empty()) {
            doc.valueName = "VALUE";
        }
    }
    doc.help = option.get_description();
    doc.required = option.get_required();
    doc.repeatable = option.get_expected_max() > 1;
    doc.choices = choicesOf(option);
    doc.kind = valueKindOf(doc);
    return doc;
}

std::vector<OptionDoc> describeOptions(CLI::App& app) {
    std::vector<OptionDoc> options;
    // get_options returns the parser's options in the order they were added, --help and --version
    // included. That order becomes the order of the manual and the completions.
    for (CLI::Option* option : app.get_options()) {
        // Options without a group are hidden from --help, and so from the manual too.
        if (!option->get_group().empty()) {
            options.push_back(describeOption(*option));
        }
    }
    return options;
}

ProgramDoc describeProgram() {
    // Builds the very parser obrinex uses; nothing is parsed. The Context is there because
    // addProgram needs one. Texts passed through tr come out in whatever language main set before
    // this call.
    auto host = makeHost();
    Context context{*host, std::cout, std::cerr, std::nullopt, obrinex::kWindows1252, std::nullopt};
    CLI::App app;
    const std::vector<Command> commands = addProgram(app, context);
    // Commands keep commandTable's order, which is the order --help lists them.
    ProgramDoc program{app.get_description(), describeOptions(app), {}};
    for (const Command& command : commands) {
        program.commands.push_back({command.parser->get_name(), command.parser->get_description(),
                                    command.parser->get_footer(), describeOptions(*command.parser)});
    }
    return program;
}

// The separator goes before an item only once text is non-empty. ("a","b") gives "a, b", but a
// leading empty item adds neither text nor separator.
std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : separator) + item;
    }
    return text;
}

// ---- The manual page ----

// Text as roff shows it literally: backslashes and minus signs escaped, no line taken for a
// request.
std::string roff(const std::string& text) {
    // lineStart is true at the start and after every newline. A '.' or '\'' there gets \& in
    // front, so roff prints it instead of reading the line as a request. "-v" becomes "\-v" and
    // "a\b" becomes "a\eb".
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// Filled text broken at blanks into source lines of at most 80 bytes, as roff sources keep them.
std::string filled(const std::string& text) {
    // Once the current line reaches 79 bytes, the last blank after the line's start becomes a
    // newline. With a blank at byte 70 of a 79-byte line, 8 bytes move to the next line. A word
    // with no blank before it is never broken. Widths count bytes before roff escaping, which runs
    // last.
    std::string out;
    std::size_t lineStart = 0;
    std::size_t lastBlank = std::string::npos;
    for (char c : text) {
        out += c;
        if (c == ' ') {
            lastBlank = out.size() - 1;
        }
        if (out.size() - lineStart > 78 && lastBlank != std::string::npos && lastBlank > lineStart) {
            out[lastBlank] = '\n';
            lineStart = lastBlank + 1;
            lastBlank = std::string::npos;
        }
    }
    return roff(out);
}

// \fR returns to the regular font after the text.
std::string bold(const std::string& text) {
    return "\\fB" + roff(text) + "\\fR";
}

std::string italic(const std::string& text) {
    return "\\fI" + roff(text) + "\\fR";
}

// How an option is written in a synopsis: "--car ROW", "PACKAGE".
std::string usage(const OptionDoc& option) {
    // A named option shows its last name, normally the long one, in bold, then its value name in
    // italics. For example, "--car ROW".
    if (option.positional) {
        return italic(option.names.back());
    }
    std::string text = bold(option.names.back());
    if (!option.valueName.empty()) {
        text += " " + italic(option.valueName);
    }
    return text;
}

// Required options and arguments are listed in order; a required named option that repeats gets "
// ...". Optional positionals stay in place in brackets, while all optional named options together
// become one trailing [OPTIONS]. A required --car ROW, an optional PACKAGE and --help give
// "obrinex CMD --car ROW [PACKAGE] [OPTIONS]".
std::string commandSynopsis(const CommandDoc& command) {
    std::string text = bold("obrinex " + command.name);
    bool optional = false;
    for (const OptionDoc& option : command.options) {
        if (option.required) {
            text += " " + usage(option) + (option.repeatable && !option.positional ? " ..." : "");
        } else {
            optional = optional || !option.positional;
            if (option.positional) {
                text += " [" + usage(option) + "]";
            }
        }
    }
    if (optional) {
        text += " [" + italic(tr("OPTIONS")) + "]";
    }
    return text;
}

// Each option becomes a .TP tagged paragraph. The tag line joins all names in bold, followed by
// the italic value name; the filled help text comes after it.
void manOptions(std::ostream& out, const std::vector<OptionDoc>& options) {
    for (const OptionDoc& option : options) {
        out << ".TP\n";
        if (option.positional) {
            out << italic(option.names.back()) << '\n';
        } else {
            std::vector<std::string> names;
            for (const std::string& name : option.names) {
                names.push_back(bold(name));
            }
            out << join(names, ", ") << (option.valueName.empty() ? "" : " " + italic(option.valueName))
                << '\n';
        }
        std::string help = option.help;
        if (!option.choices.empty()) {
            // For help "Language" with choices deutsch and english: "Language. LANG is one of:
            // deutsch, english."
            help += ". " + tr("{1} is one of: {2}.", {option.valueName, join(option.choices, ", ")});
        }
        out << filled(help) << '\n';
    }
}

// Answers the markers SYNOPSIS, OPTIONS and COMMANDS. Any other name throws, and main reports that
// as an error in the template.
void manPage(std::ostream& out, const std::string& marker, const ProgramDoc& program) {
    if (marker == "SYNOPSIS") {
        out << bold("obrinex") << " " << italic(tr("COMMAND")) << " [" << italic(tr("ARGUMENTS")) << "] ["
            << italic(tr("OPTIONS")) << "]\n";
        for (const CommandDoc& command : program.commands) {
            out << ".br\n" << commandSynopsis(command) << '\n';
        }
    } else if (marker == "OPTIONS") {
        manOptions(out, program.options);
    } else if (marker == "COMMANDS") {
        for (const CommandDoc& command : program.commands) {
            out << ".SS " << bold(command.name) << '\n'
                << commandSynopsis(command) << "\n.PP\n"
                << filled(command.description + ".") << '\n';
            manOptions(out, command.options);
            if (!command.footer.empty()) {
                std::string footer = command.footer;
                // Trailing newlines are dropped so that no blank line comes before .fi. Between
                // .nf and .fi, roff keeps the footer's own line breaks.
                while (!footer.empty() && footer.back() == '\n') {
                    footer.pop_back();
                }
                out << ".PP\n.nf\n" << roff(footer) << "\n.fi\n";
            }
        }
    } else {
        throw std::runtime_error("unknown marker @" + marker + "@");
    }
}

// ---- Shell completions ----

// A word in single quotes for bash, zsh and fish alike.
std::string quoted(const std::string& text) {
    // Each ' closes the quote, adds an escaped quote and reopens it, so "it's" becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// For fish, whose single quotes take \' and \\ instead.
std::string fishQuoted(const std::string& text) {
    // "it's" becomes 'it\'s', and a backslash is doubled.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

// The word the bash tables echo so the template's completion function knows what to offer. A fixed
// list carries its values after the word, as in "choice deutsch english".
std::string kindWord(const OptionDoc& option) {
    switch (option.kind) {
    case ValueKind::None:
        return "";
    case ValueKind::Choice:
        return "choice " + join(option.choices, " ");
    case ValueKind::Car:
        return "car";
    case ValueKind::Folder:
        return "folder";
    case ValueKind::Package:
        return "package";
    case ValueKind::Text:
        return "text";
    }
    // Reached only by a value outside the listed kinds.
    return "text";
}

// Collects every name of each named option; positional arguments have no name to type and are
// skipped.
std::vector<std::string> optionNames(const std::vector<OptionDoc>& options) {
    std::vector<std::string> names;
    for (const OptionDoc& option : options) {
        if (!option.positional) {
            names.insert(names.end(), option.names.begin(), option.names.end());
        }
    }
    return names;
}

std::vector<std::string> commandNames(const ProgramDoc& program) {
    std::vector<std::string> names;
    for (const CommandDoc& command : program.commands) {
        names.push_back(command.name);
    }
    return names;
}

// The bash tables: shell functions of the command and option names that the template's
// completion function asks.
void bashTables(std::ostream& out, const std::string& marker, const ProgramDoc& program) {
    // ARCHIVES joins the suffixes with |, as in 'zip|7z|rar|...'. COMMANDS writes two variables.
    // OPTIONS, VALUES and ARGUMENTS each write a function built around a case statement.
    if (marker == "ARCHIVES") {
        out << "_obrinex_archives=" << quoted(join(kArchiveSuffixes, "|")) << '\n';
    } else if (marker == "COMMANDS") {
        out << "_obrinex_commands=" << quoted(join(commandNames(program), " ")) << '\n';
        out << "_obrinex_program_options=" << quoted(join(optionNames(program.options), " ")) << '\n';
    } else if (marker == "OPTIONS") {
        out << "_obrinex_options() {\n    case $1 in\n";
        for (const CommandDoc& command : program.commands) {
            out << "    " << command.name << ") echo " << quoted(join(optionNames(command.options), " "))
                << " ;;\n";
        }
        out << "    esac\n}\n";
    } else if (marker == "VALUES") {
        // Matches "COMMAND OPTION" as one word. Each name of a value-taking option gets its own
        // branch, so -x and --xyz of one command answer alike.
        out << "_obrinex_value() {\n    case \"$1 $2\" in\n";
        for (const CommandDoc& command : program.commands) {
            for (const OptionDoc& option : command.options) {
                if (option.positional || option.kind == ValueKind::None) {
                    continue;
                }
                for (const std::string& name : option.names) {
                    out << "    " << quoted(command.name + " " + name) << ") echo "
                        << quoted(kindWord(option)) << " ;;\n";
                }
            }
        }
        out << "    esac\n}\n";
    } else if (marker == "ARGUMENTS") {
        out << "_obrinex_argument() {\n    case $1 in\n";
        for (const CommandDoc& command : program.commands) {
            for (const OptionDoc& option : command.options) {
                if (option.positional) {
                    out << "    " << command.name << ") echo " << quoted(kindWord(option)) << " ;;\n";
                    // Only the first positional argument of a command is described; any later one
                    // gets no branch.
                    break;
                }
            }
        }
        out << "    esac\n}\n";
    } else {
        throw std::runtime_error("unknown marker @" + marker + "@");
    }
}

// A description inside zsh's _arguments brackets.
std::string zshDescription(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Builds the ":MESSAGE:ACTION" tail of a spec. For Text, the action is a single space, which makes
// zsh show the message but offer nothing.
std::string zshAction(const OptionDoc& option) {
    switch (option.kind) {
    case ValueKind::None:
        return "";
    case ValueKind::Choice:
        return ":" + option.valueName + ":(" + join(option.choices, " ") + ")";
    case ValueKind::Car:
        return ":" + option.valueName + ":_obrinex_cars";
    case ValueKind::Folder:
        return ":" + option.valueName + ":_files -/";
    case ValueKind::Package:
        return ":" + option.valueName + ":_obrinex_packages";
    case ValueKind::Text:
        return ":" + option.valueName + ": ";
    }
    return "";
}

// One _arguments line for each option and argument of a command.
std::vector<std::string> zshArgumentLines(const std::vector<OptionDoc>& options) {
    std::vector<std::string> lines;
    // Positionals are numbered 1, 2, … in the order they were added.
    int position = 0;
    for (const OptionDoc& option : options) {
        if (option.positional) {
            lines.push_back(std::to_string(++position) + zshAction(option));
            continue;
        }
        // --help and --version end the line: nothing else goes with them.
        const bool alone = option.names.back() == "--help" || option.names.back() == "--version";
        // "(- *)" excludes every other option and argument; "*" lets a repeatable option be given
        // again. A repeatable text option -x becomes "*-x=[help]:VALUE: ".
        const std::string exclusions = alone ? "(- *)" : option.repeatable ? "*" : "";
        const std::string value = option.kind == ValueKind::None ? "" : "=";
        for (const std::string& name : option.names) {
            // Short and long names each get their own spec line with the same description and
            // action.
            lines.push_back(exclusions + name + value + "[" + zshDescription(option.help) + "]" +
                            zshAction(option));
        }
    }
    return lines;
}

// PROGRAM_OPTIONS lines and OPTIONS lines end in a backslash, so the template's command continues
// on the next line.
void zshTables(std::ostream& out, const std::string& marker, const ProgramDoc& program) {
    if (marker == "ARCHIVES") {
        // A zsh glob such as *.(zip|7z|...|tar.zst).
        out << "_obrinex_archives=" << quoted("*.(" + join(kArchiveSuffixes, "|") + ")") << '\n';
    } else if (marker == "COMMANDS") {
        out << "    local -a commands=(\n";
        for (const CommandDoc& command : program.commands) {
            out << "        " << quoted(command.name + ":" + command.description) << '\n';
        }
        out << "    )\n";
    } else if (marker == "PROGRAM_OPTIONS") {
        for (const std::string& line : zshArgumentLines(program.options)) {
            out << "        " << quoted(line) << " \\\n";
        }
    } else if (marker == "OPTIONS") {
        for (const CommandDoc& command : program.commands) {
            // One case branch per command. -s lets single-letter options be stacked, and -S makes
            // -- end the options.
            out << "    (" << command.name << ")\n        _arguments -s -S \\\n";
            for (const std::string& line : zshArgumentLines(command.options)) {
                out << "            " << quoted(line) << " \\\n";
            }
            // Closes the last continued line, so the command's _arguments call ends there.
            out << "            && return 0\n        ;;\n";
        }
    } else {
        throw std::runtime_error("unknown marker @" + marker + "@");
    }
}

// fish takes option names without their dashes: "--help" becomes "-l help" and "-h" becomes "-s
// h".
void fishTables(std::ostream& out, const std::string& marker, const ProgramDoc& program) {
    if (marker == "ARCHIVES") {
        out << "set -g __obrinex_archives " << join(kArchiveSuffixes, " ") << '\n';
    } else if (marker == "COMMANDS") {
        const std::string all = join(commandNames(program), " ");
        for (const OptionDoc& option : program.options) {
            // Program options and command names are offered only while no command has been typed
            // yet.
            out << "complete -c obrinex -n " << fishQuoted("not __fish_seen_subcommand_from " + all);
            for (const std::string& name : option.names) {
                out << (name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1));
            }
            out << " -d " << fishQuoted(option.help) << '\n';
        }
        for (const CommandDoc& command : program.commands) {
            out << "complete -c obrinex -n " << fishQuoted("not __fish_seen_subcommand_from " + all) << " -a "
                << command.name << " -d " << fishQuoted(command.description) << '\n';
        }
    } else if (marker == "OPTIONS") {
        for (const CommandDoc& command : program.commands) {
            const std::string condition = fishQuoted("__fish_seen_subcommand_from " + command.name);
            for (const OptionDoc& option : command.options) {
                std::string values;
                // Text and flags get no -a list. Text differs from a flag only by the -x written
                // below.
                switch (option.kind) {
                case ValueKind::None:
                case ValueKind::Text:
                    break;
                case ValueKind::Choice:
                    values = " -a " + fishQuoted(join(option.choices, " "));
                    break;
                case ValueKind::Car:
                    values = " -a '(__obrinex_cars)'";
                    break;
                case ValueKind::Folder:
                    values = " -a '(__fish_complete_directories)'";
                    break;
                case ValueKind::Package:
                    values = " -a '(__obrinex_packages)'";
                    break;
                }
                // A positional with values gets a line without option names, so fish offers those
                // values as plain arguments. A positional without values gets no line.
                if (option.positional) {
                    if (!values.empty()) {
                        out << "complete -c obrinex -n " << condition << values << '\n';
                    }
                    continue;
                }
                out << "complete -c obrinex -n " << condition;
                for (const std::string& name : option.names) {
                    out << (name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1));
                }
                // -x: the option takes a value, and only the values offered.
                out << (option.kind == ValueKind::None ? "" : " -x") << values << " -d "
                    << fishQuoted(option.help) << '\n';
            }
        }
    } else {
        throw std::runtime_error("unknown marker @" + marker + "@");
    }
}

} // namespace

int main(int argc, char** argv) {
    // Any other argument count prints the usage and exits with 2.
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: obrinex-docs man|bash|zsh|fish TEMPLATE OUTPUT DATE [de|cs|fr]\n";
        return 2;
    }
    // The language of the texts taken from the parser: English unless named.
    if (argc == 6) {
        // The language must be set before describeProgram, because the parser's texts are
        // translated while the parser is built.
        const std::map<std::string, obrinex::Language> languages = {{"de", obrinex::Language::German},
                                                                    {"cs", obrinex::Language::Czech},
                                                                    {"fr", obrinex::Language::French}};
        const auto language = languages.find(argv[5]);
        if (language == languages.end()) {
            std::cerr << "obrinex-docs: no language " << argv[5] << '\n';
            return 2;
        }
        obrinex::cli::setTextLanguage(language->second);
    }
    using Writer = void (*)(std::ostream&, const std::string&, const ProgramDoc&);
    // Every writer takes the marker name without its @ signs and writes what stands in that line's
    // place.
    const std::map<std::string, Writer> writers = {
        {"man", manPage}, {"bash", bashTables}, {"zsh", zshTables}, {"fish", fishTables}};
    const auto writer = writers.find(argv[1]);
    // An unknown format and an unreadable template are reported together, in one message.
    std::ifstream in(argv[2]);
    if (writer == writers.end() || !in) {
        std::cerr << "obrinex-docs: no format " << argv[1] << " or no template " << argv[2] << '\n';
        return 2;
    }
    try {
        // Building the parser happens inside the try, so its exceptions are reported the same way
        // as unknown markers.
        const ProgramDoc program = describeProgram();
        // Output is collected in memory. OUTPUT is opened only after the whole template has gone
        // through, so an error leaves an existing OUTPUT untouched.
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            // A marker must fill the whole line and be longer than "@@". A line holding only
            // @DATE@ or @VERSION@ also counts as a marker and goes to the writer, which throws for
            // those names.
            if (line.size() > 2 && line.front() == '@' && line.back() == '@') {
                writer->second(out, line.substr(1, line.size() - 2), program);
                continue;
            }
            // The version and the date may stand anywhere in a line.
            for (const auto& [marker, value] :
                 {std::pair<std::string, std::string>{"@VERSION@", OBRINEX_VERSION}, {"@DATE@", argv[4]}}) {
                // Every occurrence in the line is replaced, not just the first.
                for (std::size_t at; (at = line.find(marker)) != std::string::npos;) {
                    line.replace(at, marker.size(), value);
                }
            }
            out << line << '\n';
        }
        // Binary mode writes '\n' as it is, with no line-end translation.
        std::ofstream file(argv[3], std::ios::binary);
        file << out.str();
        // If the file could not be opened, writing and flushing fail too, so both cases end here
        // with exit code 1.
        if (!file.flush()) {
            std::cerr << "obrinex-docs: cannot write " << argv[3] << '\n';
            return 1;
        }
    } catch (const std::exception& error) {
        // Errors name the template, since markers and parser errors both come from working through
        // it.
        std::cerr << "obrinex-docs: " << argv[2] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
