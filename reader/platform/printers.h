#pragma once
// The system's printers (CUPS on Linux): the queues with their ports, the default, and a queue's paper
// sources. Every query runs over a connection of its own with a bounded wait, so that a printing
// server that accepts but never answers cannot hold the reader.

#include <chrono>
#include <string>
#include <vector>

namespace tavorin {

inline constexpr std::chrono::milliseconds kPrinterQueryLimit{800};

struct SystemPrinter {
    std::string name;
    std::string port; // the queue's device address (device-uri)
};

struct PrinterList {
    bool answered = false; // false: the printing system could not be reached in time
    std::vector<SystemPrinter> printers;
    std::string defaultName; // empty when the system has none
};
PrinterList queryPrinters(std::chrono::milliseconds limit = kPrinterQueryLimit);

// A queue's paper sources (trays) in the driver's order, with the default one; names as the driver
// shows them. answered is false when the queue's description could not be read.
struct PaperSources {
    bool answered = false;
    std::vector<std::string> names;
    int defaultIndex = -1;
};
PaperSources queryPaperSources(const std::string& printer,
                               std::chrono::milliseconds limit = kPrinterQueryLimit);

} // namespace tavorin
