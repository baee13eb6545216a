/*
 * Builds and draws the one-line progress display on standard error, both for a run and for
 * unpacking an archive. Progress decides once, when it is constructed, whether anything is shown.
 * It then hands out callbacks that capture this object, so it must outlive the run they are given
 * to. Both callbacks share drawn_ and last_ to space redraws kRedraw apart, and finish clears the
 * line if anything was drawn.
 */
#include "frontends/cli/progress.h"

#include <cstdio>
#include <ostream>

namespace obrinex::cli {

namespace {

// A few redraws a second are readable and cost nothing next to the copies.
constexpr std::chrono::milliseconds kRedraw{200};
// Passed to progressLine as its width; sizes there are counted in bytes.
constexpr std::size_t kWidth = 79;

// Binary megabytes with one decimal: 1572864 bytes gives "1.5".
std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

std::string progressLine(const RunProgress& progress, const std::string& current, std::size_t width) {
    std::string line = tr("{1}/{2} files, {3} of {4} MB",
                          {std::to_string(progress.filesDone), std::to_string(progress.files),
                           megabytes(progress.bytesDone), megabytes(progress.bytes)});
    // The name is added only when at least four bytes remain after the counts. Example: a width of
    // 79 and a 26-byte count line leave a room of 51, so an 80-byte name keeps its last 48 bytes
    // behind "...", and the line ends at exactly 79.
    if (!current.empty() && line.size() + 3 < width) {
        // The end of a long name says most: the file, then its folder.
        std::string name = current;
        const std::size_t room = width - line.size() - 2;
        if (name.size() > room) {
            name = "..." + name.substr(name.size() - (room - 3));
            // Never start inside a UTF-8 sequence.
            std::size_t cut = 3;
            // UTF-8 continuation bytes have the form 10xxxxxx; skipping them after the dots makes
            // the kept text begin on a whole character.
            while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
                ++cut;
            }
            name = "..." + name.substr(cut);
        }
        line += "  " + name;
    }
    return line;
}

Progress::Progress(Context& context, Shown shown)
    : context_(context), shown_(shown == Shown::OnTerminal && context.host.errorIsTerminal()) {}

ProgressReport Progress::report() {
    if (!shown_) {
        return {};
    }
    // The callback holds this, which is why Progress cannot be copied.
    return [this](const RunProgress& progress) { draw(progress); };
}

UnpackingReport Progress::unpacking() {
    if (!shown_) {
        return {};
    }
    return [this](std::uint64_t read, std::uint64_t size) {
        const auto now = std::chrono::steady_clock::now();
        // Unpacking reports that arrive within kRedraw of the last drawing are dropped.
        if (drawn_ && now - last_ < kRedraw) {
            return;
        }
        last_ = now;
        drawn_ = true;
        context_.err << "\r\033[K" << tr("unpacking the archive: {1} of {2} MB", {megabytes(read), megabytes(size)})
                     << std::flush;
    };
}

void Progress::draw(const RunProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    // A report with no current file is drawn whatever the interval, so the throttle cannot swallow
    // it.
    if (drawn_ && now - last_ < kRedraw && !progress.current.empty()) {
        return;
    }
    last_ = now;
    drawn_ = true;
    const std::string current =
        progress.current.empty() ? std::string() : shownPath(context_, progress.current);
    context_.err << "\r\033[K" << progressLine(progress, current, kWidth) << std::flush;
}

void Progress::finish() {
    if (drawn_) {
        // \r returns to the start of the line and ESC[K erases to its end. drawn_ is reset, so the
        // destructor's call does nothing after an explicit finish.
        context_.err << "\r\033[K" << std::flush;
        drawn_ = false;
    }
}

} // namespace obrinex::cli
