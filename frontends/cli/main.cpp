// obrinex: the wizard's work from a terminal. Parses the command line, runs the one command
// given and returns its status; the commands themselves live in a file each.
#include "frontends/cli/cli.h"

#include <algorithm>
#include <iostream>

int main(int argc, char** argv) {
    using namespace obrinex::cli;
    prepareConsole();
    setTextLanguage(hostLanguage());
    auto host = makeHost();
    Context context{*host, std::cout, std::cerr, std::nullopt, obrinex::kWindows1252, std::nullopt};

    CLI::App app;
    std::vector<Command> commands = addProgram(app, context);

    std::vector<std::string> arguments = commandLineArguments(argc, argv);
    if (arguments.empty()) {
        std::cerr << "obrinex: " << tr("a command is needed (obrinex --help lists the commands)") << '\n';
        return kUsage;
    }
    // CLI11 would take an unknown command for a stray argument and ask for a command instead.
    if (!arguments.front().starts_with("-") &&
        app.get_subcommands([&](CLI::App* command) { return command->get_name() == arguments.front(); })
            .empty()) {
        std::cerr << "obrinex: "
                  << tr("unknown command {1} (obrinex --help lists the commands)", {arguments.front()})
                  << '\n';
        return kUsage;
    }
    std::reverse(arguments.begin(), arguments.end());
    try {
        app.parse(arguments);
    } catch (const CLI::Success& success) {
        // --help and --version.
        return app.exit(success, std::cout, std::cerr);
    } catch (const CLI::ParseError& error) {
        std::cerr << "obrinex: " << tr("{1} (obrinex --help lists the commands)", {parseErrorText(error)})
                  << '\n';
        return kUsage;
    }

    for (const Command& command : commands) {
        if (!command.parser->parsed()) {
            continue;
        }
        try {
            return command.run();
        } catch (const UsageError& error) {
            std::cerr << "obrinex: " << error.message << '\n';
            // Past the options, --json always gets its one object.
            if (command.json && command.json() && command.failureJson) {
                printJson(std::cout, command.failureJson(error.message));
            }
            return kUsage;
        } catch (const PackageRefused& refused) {
            if (command.parser->count("--json") > 0 && !refused.json.is_null()) {
                printJson(std::cout, refused.json);
            }
            for (const std::string& problem : refused.problems) {
                std::cerr << "obrinex: " << problem << '\n';
            }
            std::cerr << "obrinex: " << tr("the package cannot be installed") << '\n';
            return kProblems;
        }
    }
    return kUsage;
}
