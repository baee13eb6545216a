// The progress line of install and restore on standard error: files and bytes done of the
// whole and the file being written, redrawn in place a few times a second, cleared at the end.
// Drawn only when standard error is a terminal and the output is not JSON or quiet.
#pragma once

#include "frontends/cli/cli.h"
#include "install/run_plan.h"

#include <chrono>
#include <string>

namespace obrinex::cli {

class Progress {
  public:
    enum class Shown { OnTerminal, Never };
    Progress(Context& context, Shown shown);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() { finish(); }

    // The report to hand to a run; nothing when no progress is shown.
    ProgressReport report();
    // The same for an archive unpacked before the run.
    UnpackingReport unpacking();
    // Clears the line.
    void finish();

  private:
    void draw(const RunProgress& progress);

    Context& context_;
    bool shown_ = false;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// The line for one state of a run, at most `width` columns (UTF-8 text).
std::string progressLine(const RunProgress& progress, const std::string& current, std::size_t width);

} // namespace obrinex::cli
