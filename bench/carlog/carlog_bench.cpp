// Loading and saving a replacement log of 65535 rows, the most the car list file holds: the
// codec and the file, as the wizard does it (the save through the platform's atomic write).
#include "carlog/car_list.h"
#include "platform/posix/posix_files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace obrinex;

// A row ID cycles 0 to 207 and every row shares one name with a non-ASCII character, so the
// encoder meets more than plain ASCII.
std::vector<CarListRow> fullLog() {
    std::vector<CarListRow> rows;
    for (int i = 0; i < 65535; ++i) {
        rows.push_back({"Racer " + std::to_string(i), {"Bolt Ace Coupe (grün)", std::to_string(i % 208)}, 0});
    }
    return rows;
}

std::string scratchFile() {
    // The folder is made once per process, mkdtemp replacing the XXXXXX; both benchmarks use the
    // same file.
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "obrinex-carlog-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    return folder + "/carlist.sav";
}

void SaveCarList(benchmark::State& state) {
    PosixFileSystem files;
    const auto rows = fullLog();
    const std::string path = scratchFile();
    for (auto _ : state) {
        // Encoding happens inside the loop, so the timing covers both the codec and the write.
        if (files.writeFile(path, encodeCarList(rows)) != 0) {
            state.SkipWithError("the write failed");
        }
    }
}

void LoadCarList(benchmark::State& state) {
    PosixFileSystem files;
    const std::string path = scratchFile();
    // Written once before the timed loop, so each iteration only reads and decodes.
    files.writeFile(path, encodeCarList(fullLog()));
    for (auto _ : state) {
        std::string bytes;
        if (files.readFile(path, bytes, FileSharing::Exclusive) != 0) {
            state.SkipWithError("the read failed");
        }
        auto list = decodeCarList(bytes);
        if (!list || list->rows.size() != 65535) {
            state.SkipWithError("the log did not read back whole");
        }
        benchmark::DoNotOptimize(list);
    }
}

// Ten repetitions, reporting only their aggregates.
BENCHMARK(SaveCarList)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(LoadCarList)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
