/*
 * Runs a cupsd child process for the lifetime of one PrivateCups object and drives it with the
 * CUPS command-line tools. The constructor lays out the folders, writes the configuration and the
 * printer descriptions from testPpd, points this process and its children at the socket, then
 * starts the server. It returns even when the server does not come up, so a test checks running()
 * before addQueues(). After printing, idle() waits for the jobs to end, and output() gives the
 * path of a file queue's result.
 */
#pragma once
// A private printing server for the print window's tests: cupsd with its own server root in a
// scratch folder, listening only on a socket there, with three queues: "PDF" (cups-pdf), and "Office"
// and "Trays" (the default), file queues whose small description passes PDF through, so that what is
// printed keeps its text. The machine's own printing is not touched.

#include "reader/platform/programs.h"
#include "reader/platform/test_support.h"

#include <cups/cups.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace tavorin::test {

namespace fs = std::filesystem;

// A PPD with five sizes (Ledger numbered 4 by Windows) and, when trays is set, three input slots.
inline std::string testPpd(const char* model, bool trays) {
    // The dash in the cupsFilter line names no filter program, which is how PDF reaches the
    // queue's device unconverted.
    std::string ppd = std::string("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                                  "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n"
                                  "*Manufacturer: \"Tavorin\"\n*Product: \"(") +
                      model + ")\"\n*ModelName: \"" + model + "\"\n*ShortNickName: \"" + model + "\"\n*NickName: \"" +
                      model +
                      "\"\n*PSVersion: \"(3010) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
                      "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
                      "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                      "*cupsFilter: \"application/vnd.cups-pdf 0 -\"\n";
    // Option keyword, readable name, then width and height in points; Ledger is the Tabloid sheet
    // turned on its side.
    const char* sizes[][3] = {{"Letter", "US Letter", "612 792"}, {"A4", "A4", "595 842"}, {"A5", "A5", "420 595"},
                              {"Tabloid", "Tabloid", "792 1224"}, {"Ledger", "Ledger", "1224 792"}};
    // A PPD offers its sizes under both keywords, so the two lists are built from the same table.
    for (const char* ui : {"PageSize", "PageRegion"}) {
        ppd += std::string("*OpenUI *") + ui + ": PickOne\n*Default" + ui + ": A4\n";
        for (auto& s : sizes)
            ppd += std::string("*") + ui + " " + s[0] + "/" + s[1] + ": \"<</PageSize[" + s[2] + "]>>setpagedevice\"\n";
        ppd += std::string("*CloseUI: *") + ui + "\n";
    }
    ppd += "*DefaultImageableArea: A4\n*DefaultPaperDimension: A4\n";
    for (auto& s : sizes) {
        const std::string dim = s[2];
        const auto space = dim.find(' ');
        // The printable area leaves 18 points on each side. For A4, "595 842", stoi stops at the
        // space and reads 595, the part after it gives 842, and the result is "18 18 577 824".
        ppd += std::string("*ImageableArea ") + s[0] + ": \"18 18 " + std::to_string(std::stoi(dim) - 18) + " " +
               std::to_string(std::stoi(dim.substr(space + 1)) - 18) + "\"\n";
        ppd += std::string("*PaperDimension ") + s[0] + ": \"" + dim + "\"\n";
    }
    if (trays)
        ppd += "*OpenUI *InputSlot/Paper Source: PickOne\n*DefaultInputSlot: Lower\n"
               "*InputSlot Upper/Upper Tray: \"<</MediaPosition 1>>setpagedevice\"\n"
               "*InputSlot Lower/Lower Tray: \"<</MediaPosition 2>>setpagedevice\"\n"
               "*InputSlot Manual/Manual Feed: \"<</MediaPosition 3>>setpagedevice\"\n*CloseUI: *InputSlot\n";
    ppd += "*DefaultFont: Courier\n*Font Courier: Standard \"(1.05)\" Standard ROM\n";
    return ppd;
}

// Owns the server process and the process-wide CUPS server setting, so only one object should be
// alive at a time.
class PrivateCups {
public:
    PrivateCups() {
        const fs::path d = dir_.path();
        // cupsd runs the queues' work as the printing user, who must reach the output folder.
        fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
        for (const char* sub : {"spool", "cache", "log", "state", "ppd", "out"})
            fs::create_directories(d / sub);
        fs::permissions(d / "out", fs::perms::all);
        // The path of a Unix socket is limited to about a hundred bytes, so the scratch folder
        // must not lie too deep.
        socket_ = d / "cups.sock";
        // The policy's limit asks for no login, which lets lpadmin add and remove queues without a
        // password prompt.
        dir_.write("cupsd.conf", "Listen " + socket_.string() + "\nServerRoot " + d.string() +
                                     "\nLogLevel warn\n<Location />\n  Order allow,deny\n  Allow all\n"
                                     "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                     "  </Limit>\n</Policy>\n");
        // Everything the server writes is directed into the scratch folder. FileDevice is needed
        // because cupsd otherwise refuses the file: addresses that addQueues() gives to Office and
        // Trays.
        dir_.write("cups-files.conf", "ServerRoot " + d.string() + "\nRequestRoot " + (d / "spool").string() +
                                          "\nCacheDir " + (d / "cache").string() + "\nStateDir " +
                                          (d / "state").string() + "\nTempDir " + (d / "spool").string() +
                                          "\nErrorLog " + (d / "log/error_log").string() + "\nAccessLog " +
                                          (d / "log/access_log").string() + "\nPageLog " +
                                          (d / "log/page_log").string() + "\nFileDevice Yes\nSandboxing Relaxed\n");
        dir_.write("ppd/office.ppd", testPpd("Office Sizes", false));
        dir_.write("ppd/trays.ppd", testPpd("Three Trays", true));
        ::setenv("CUPS_SERVER", socket_.c_str(), 1);
        // The environment variable serves the programs started from here, which inherit it; this
        // call sets the server for CUPS calls made inside this process, such as those in idle().
        cupsSetServer(socket_.c_str());
        pid_ = ::fork();
        // The -f option keeps cupsd in the foreground, so pid_ stays the process to stop later. If
        // exec fails, _exit ends the child without running the exit handlers it shares with the
        // test.
        if (pid_ == 0) {
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d / "cupsd.conf").c_str(), "-s",
                    (d / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Sleeps at most 100 times 50 ms, 5 s in all, besides the time the checks themselves take.
        for (int i = 0; i < 100 && !running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~PrivateCups() {
        // A failed fork leaves -1 here, and kill(-1) would signal every process this user may
        // signal. The wait reaps the child and ensures the server has ended before dir_ is
        // destroyed.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        cupsSetServer(nullptr);
        ::unsetenv("CUPS_SERVER");
    }
    // A copy would stop the same process a second time.
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // The socket is looked for first, so lpstat is not started while there is nothing to connect
    // to.
    bool running() const { return fs::exists(socket_) && run("/usr/bin/lpstat", {"-r"}); }
    const fs::path& dir() const { return dir_.path(); }
    const fs::path& socket() const { return socket_; }
    fs::path output(const std::string& queue) const { return dir() / "out" / (queue + ".pdf"); }

    // The three queues, Trays the default.
    bool addQueues() const {
        // The chain stops at the first failure, and Trays must exist before it can become the
        // default. The -E after -p enables the queue and lets it accept jobs.
        return run("/usr/sbin/lpadmin", {"-p", "PDF", "-E", "-v", "cups-pdf:/", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"}) &&
               run("/usr/sbin/lpadmin", {"-p", "Office", "-E", "-v", "file://" + output("office").string(), "-P",
                                         (dir() / "ppd/office.ppd").string()}) &&
               run("/usr/sbin/lpadmin", {"-p", "Trays", "-E", "-v", "file://" + output("trays").string(), "-P",
                                         (dir() / "ppd/trays.ppd").string()}) &&
               run("/usr/sbin/lpadmin", {"-d", "Trays"});
    }
    bool removeQueues() const {
        // A failed removal leaves the queues after it in place.
        return run("/usr/sbin/lpadmin", {"-x", "PDF"}) && run("/usr/sbin/lpadmin", {"-x", "Office"}) &&
               run("/usr/sbin/lpadmin", {"-x", "Trays"});
    }
    // Waits until the server has no job left (at most 30 s).
    bool idle() const {
        for (int i = 0; i < 300; ++i) {
            cups_job_t* jobs = nullptr;
            // Asks for the active jobs of all queues and all users. A failed query returns -1, not
            // 0, so an unreachable server never counts as idle.
            const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(n, jobs);
            if (n == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static bool run(const std::string& program, const std::vector<std::string>& args) {
        // Only exit code 0 counts as success; callers learn nothing else about the outcome.
        const RunOutcome r = runProgram(program, args, std::chrono::seconds(20));
        return r.exitCode == 0;
    }

private:
    // Declared first, so it exists before the other members and is destroyed after them.
    ScratchDir dir_;
    fs::path socket_;
    pid_t pid_ = -1;
};

} // namespace tavorin::test
