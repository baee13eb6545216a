// The commands of obrinex, in the order --help lists them, and the program's own options. A new
// command is a file of its own with an add function, declared in cli.h and listed here.
#include "frontends/cli/cli.h"

namespace obrinex::cli {

const std::vector<AddCommand>& commandTable() {
    static const std::vector<AddCommand> table = {
        addCarsCommand, addInspectCommand, addGamesCommand,  addInstallCommand,
        addLogCommand,  addRestoreCommand, addVerifyCommand, addListCommand,
    };
    return table;
}

std::vector<Command> addProgram(CLI::App& app, Context& context) {
    app.name("obrinex");
    app.description(tr("Installs car mod packages into the game Zarvo, without a window."));
    app.set_help_flag("-h,--help", tr("Print this help message and exit"));
    app.set_version_flag("--version", "obrinex " OBRINEX_VERSION,
                         tr("Display program version information and exit"));
    app.require_subcommand(1, 1);
    // A host path such as /home/me/pkg is an argument, not a Windows-style option; sub-commands
    // take this over from the parser when they are added.
    app.allow_windows_style_options(false);
    app.footer(tr("Run 'obrinex COMMAND --help' for the options and an example of each command."));

    std::vector<Command> commands;
    for (AddCommand add : commandTable()) {
        commands.push_back(add(app, context));
    }
    for (Command& command : commands) {
        const std::string& name = command.parser->get_name();
        if (name == "install" || name == "restore") {
            addTraceOption(*command.parser, context);
        }
    }
    translateParser(app);
    return commands;
}

} // namespace obrinex::cli
