// How far a run that writes the game folder is (an installation, a restore), told to the front
// end that shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace obrinex {

// How far a run is, told before each copy and once at the end.
struct RunProgress {
    std::size_t filesDone = 0;
    std::size_t files = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytes = 0; // of the files whose size could be told
    std::string current;     // the target being written, "" at the end
};
using ProgressReport = std::function<void(const RunProgress&)>;

} // namespace obrinex
