// Installing a disc: setup's engine run against `cp -r` of the same CAB folder, taking turns in one run,
// on the sample disc and on a 1 GiB synthetic disc. Prints the median of each: the whole run (with the
// system files and fonts), the run over CAB alone, cp -r, and the throughput ratio (goal: >= 0.9).
// Each side is timed to its end, as a user waits for it, not for the system writing the data back
// (the data of the side before is written back before the next starts).
//
// Usage: install_bench [--scratch DIR] [--runs N]
//   DIR holds the synthetic disc (written once by `discbuilder --synthetic`, kept for later runs) and
//   the scratch installations; default: the system's temporary folder.

#include "installkit/test_home.h"
#include "setup/form3_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tavorin::installkit::linuxos::shellQuoted;

namespace {

// Swallows the engine's progress callbacks, so the timed run spends nothing on drawing or on
// handling user events.
struct QuietView : tavorin::setup::EngineView {
    void processEvents() override {}
    void hideStartButtons() override {}
    void showProgress(int64_t) override {}
    void setGaugePosition(int64_t) override {}
    void setFileName(const std::string&) override {}
    void showEndScreen(bool) override {}
};

double seconds(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Takes the vector by value, so sorting leaves the caller's samples in run order. An even count
// averages the two middle values: {4, 1, 3, 2} gives 2.5. The vector must not be empty; main keeps
// runs at 1 or more for that reason.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Adds to the caller's totals without resetting them, so both must start at zero. A file that
// can't be opened still counts in files but adds no bytes.
void readAll(const fs::path& dir, uint64_t& bytes, size_t& files) {
    std::vector<char> buffer(1 << 20);
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        ++files;
        FILE* f = std::fopen(e.path().c_str(), "rb");
        if (!f) continue;
        while (size_t n = std::fread(buffer.data(), 1, buffer.size(), f))
            bytes += n;
        std::fclose(f);
    }
}

// Returns the shell's exit code, or -1 when the command was ended by a signal or could not be
// started. Callers need only compare with 0.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double timeSetup(const fs::path& disc, const fs::path& target) {
    tavorin::test::ScratchHome home;
    auto platform = home.platform();
    tavorin::setup::Installer engine(platform, disc.string());
    QuietView view;
    const auto t = Clock::now();
    engine.run((target / "Tavorin").string(), view);
    return seconds(t);
}

double timeCopy(const fs::path& disc, const fs::path& target) {
    fs::create_directories(target);
    const auto t = Clock::now();
    if (run("cp -r " + shellQuoted((disc / "CAB").string()) + " " +
            shellQuoted((target / "Tavorin").string())) != 0)
        throw std::runtime_error("cp -r failed");
    return seconds(t);
}

// Times up to three sides per round: 0 is setup on the full disc, 1 is setup on the CAB-only disc,
// 2 is cp -r. An exception leaves the working folders behind, and the next run's remove_all clears
// them.
void bench(const std::string& name, const fs::path& disc, const fs::path& scratch, int runs) {
    uint64_t bytes = 0;
    size_t files = 0;
    readAll(disc / "CAB", bytes, files); // every side reads from the page cache
    // The same CAB on a disc without System and Fonts: the engine's copy without the system steps.
    const fs::path cabOnly = scratch / ("cab-only-" + disc.filename().string());
    fs::remove_all(cabOnly);
    fs::create_directories(cabOnly);
    // The link target has to be absolute, since a relative one would be resolved from the link's
    // own folder. remove_all deletes the link without following it, so the real CAB survives the
    // cleanup.
    fs::create_directory_symlink(fs::absolute(disc / "CAB"), cabOnly / "CAB");
    const bool systemSteps = fs::exists(disc / "Fonts") || fs::exists(disc / "System");
    std::vector<double> whole, copy, cp;
    for (int i = 0; i < runs; ++i) {
        // Each round starts with another side, so that none always meets another's write-back.
        for (int k = 0; k < 3; ++k) {
            // With three sides the order is 0, 1, 2 in round 0, then 1, 2, 0, then 2, 0, 1, after
            // which it repeats.
            const int side = (i + k) % 3;
            // Without either folder, side 0 would repeat side 1's work, so it is left out and
            // whole stays empty.
            if (side == 0 && !systemSteps) continue;
            const fs::path target = scratch / ("target-" + std::to_string(side));
            // Leftovers are removed and synced before the clock starts, so the cost of deleting
            // isn't charged to the next side.
            fs::remove_all(target);
            ::sync();
            if (side == 0) whole.push_back(timeSetup(disc, target));
            if (side == 1) copy.push_back(timeSetup(cabOnly, target));
            if (side == 2) cp.push_back(timeCopy(disc, target));
            fs::remove_all(target);
        }
    }
    fs::remove_all(cabOnly);
    const double mib = bytes / 1048576.0;
    const double c = median(cp), s = median(copy);
    char wholeText[64] = "same as CAB only";
    if (!whole.empty()) std::snprintf(wholeText, sizeof wholeText, "%.3f s", median(whole));
    // Both sides move the same bytes, so the throughput ratio (mib / s) / (mib / c) shrinks to c /
    // s. With cp at 2.0 s and setup at 2.5 s it is 0.80, below the goal.
    std::printf("| %-16s | %8.1f | %5zu | %-16s | %7.3f s (%6.1f MiB/s) | %7.3f s (%6.1f MiB/s) | %5.2f |\n",
                name.c_str(), mib, files, wholeText, s, mib / s, c, mib / c, c / s);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    fs::path scratch = fs::temp_directory_path() / "tavorin-install-bench";
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scratch" && i + 1 < argc)
            scratch = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: install_bench [--scratch DIR] [--runs N]\n");
            return 2;
        }
    }
    try {
        const fs::path build = TAVORIN_BUILD_DIR;
        const fs::path sample = build / "disc";
        if (!fs::is_directory(sample / "CAB"))
            throw std::runtime_error("no sample disc in " + sample.string());
        fs::create_directories(scratch);
        const fs::path synthetic = scratch / "synthetic-disc";
        if (!fs::exists(synthetic / "complete")) {
            fs::remove_all(synthetic);
            std::printf("writing the 1 GiB synthetic disc into %s ...\n", synthetic.c_str());
            std::fflush(stdout);
            if (run(shellQuoted((build / "bin/discbuilder").string()) +
                    " --synthetic 2000 200000 1073741824 " + shellQuoted((synthetic / "CAB").string()) +
                    " > /dev/null") != 0)
                throw std::runtime_error("discbuilder --synthetic failed");
            std::FILE* stamp = std::fopen((synthetic / "complete").c_str(), "w");
            if (stamp) std::fclose(stamp);
        }
        std::printf(
            "install throughput, %d runs each, medians (setup and cp -r alternating, sync between)\n\n",
            runs);
        std::printf("| disc             |  CAB MiB | files | setup, whole run | setup, CAB only          | "
                    "cp -r of CAB             | ratio |\n");
        std::printf("|------------------|---------:|------:|------------------|--------------------------|---"
                    "-----------------------|------:|\n");
        bench("sample disc", sample, scratch, runs);
        bench("synthetic 1 GiB", synthetic, scratch, runs);
        std::printf(
            "\nwhole run: scan, space check, copy, system files, fonts, INSTALL.CFG, launchers and key;\n"
            "CAB only: the same run on a disc without System and Fonts;\n"
            "ratio: the CAB-only run's throughput / cp -r's (goal >= 0.9)\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install_bench: %s\n", e.what());
        return 1;
    }
}
