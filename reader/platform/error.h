#pragma once
// Reader failures carry one of the reader's run-time error codes; the error trap answers them by code.

#include <stdexcept>
#include <string>

namespace tavorin {

namespace errc {
inline constexpr int FileInUse = 3;
inline constexpr int EndOfFile = 4;
inline constexpr int RecordOutOfRange = 5;
inline constexpr int OutOfMemoryShort = 8;
inline constexpr int NoIndexOrder = 26;
inline constexpr int DiskFull = 29;
inline constexpr int OutOfMemory = 43;
inline constexpr int ExpressionFailed = 67;
inline constexpr int FileInUseByOther = 108;
inline constexpr int RecordInUseByOther = 109;
inline constexpr int NeedsExclusive = 110;
inline constexpr int IndexMismatch = 114;
inline constexpr int PrinterNotReady = 125;
inline constexpr int IoFailed = 1002;
inline constexpr int StructuralIndexMissing = 1707;
inline constexpr int PlatformCancel = 1907;
// Not one the trap treats specially: a file that is not there at all (takes the trap's last row).
inline constexpr int FileNotFound = 1;
// A table file whose bytes contradict its own header, or a record whose text cannot be read (takes the
// trap's last row).
inline constexpr int TableCorrupt = 2091;
// A text longer than the reader takes into a page (takes the trap's last row).
inline constexpr int StringTooLong = 1903;
} // namespace errc

class ReaderError : public std::runtime_error {
public:
    ReaderError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace tavorin
