/*
 * Turns caught exceptions into a code and a message, passes them to the installed trap handler and
 * carries out an end. The guard template calls classify and then callTrap for each failed run of
 * its step, while report enters callTrap directly with an error already in hand. The handlers and
 * the re-entry flag are plain process-wide variables without locking, which suits a reader that
 * handles its errors on one thread.
 */
#include "reader/startup/guard.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

namespace tavorin {

namespace {
TrapHandler handler = nullptr;
EndHandler endHandler = nullptr;
bool insideTrap = false;

int fileSystemCode(const std::error_code& ec) {
    if (ec == std::errc::no_space_on_device) return errc::DiskFull;
#ifdef EDQUOT
    // std::errc has no name for an exceeded quota, so the raw number is compared, together with
    // the category that gives it its meaning.
    if (ec.value() == EDQUOT && ec.category() == std::generic_category()) return errc::DiskFull;
#endif
    if (ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy ||
        ec == std::errc::resource_unavailable_try_again)
        return errc::FileInUse;
    if (ec == std::errc::no_such_file_or_directory) return errc::FileNotFound;
    return errc::IoFailed;
}
} // namespace

std::string routineName(std::string_view object, std::string_view event) {
    std::string name;
    name.reserve(object.size() + 1 + event.size());
    // Only a to z are changed, independent of the locale; digits, dots and other bytes pass as
    // they are.
    for (std::string_view part : {object, std::string_view("."), event})
        for (char c : part)
            name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
}

void setTrapHandler(TrapHandler h) {
    handler = h;
}
TrapHandler trapHandler() {
    return handler;
}
void setEndHandler(EndHandler h) {
    endHandler = h;
}

CaughtError classify(std::exception_ptr error) {
    // Messages name files as the system spells them; the log holds the reader's code page.
    try {
        // Rethrowing lets the catch clauses sort the error by type. Derived types must stay ahead
        // of their bases: filesystem_error is a system_error, and that is a std::exception.
        std::rethrow_exception(error);
    } catch (const ReaderError& e) {
        return {e.code(), readerTextOfSystemText(e.what())};
    } catch (const std::bad_alloc& e) {
        return {errc::OutOfMemory, "Not enough memory"};
    } catch (const std::filesystem::filesystem_error& e) {
        return {fileSystemCode(e.code()), readerTextOfSystemText(e.what())};
    } catch (const std::system_error& e) {
        return {fileSystemCode(e.code()), readerTextOfSystemText(e.what())};
    } catch (const std::exception& e) {
        return {kOtherError, readerTextOfSystemText(e.what())};
    } catch (...) {
        return {kOtherError, "Unknown error"};
    }
}

void report(const ReaderError& error, std::string_view routine, std::source_location where) {
    if (!handler) return;
    RetryPolicy retries;
    // There is no step to run again, so a Retry answer counts as going on.
    if (detail::callTrap({error.code(), readerTextOfSystemText(error.what())}, routine, int(where.line()),
                         retries) == TrapNext::End)
        detail::end(1);
}

namespace detail {

TrapNext callTrap(const CaughtError& error, std::string_view routine, int line, RetryPolicy& retries) {
    // An error raised while the handler runs, for example from a guard in a nested event loop, is
    // only printed and answered with GoOn.
    if (insideTrap || !handler) {
        std::fprintf(stderr, "error %d in %.*s line %d while handling an error: %s\n", error.code,
                     int(routine.size()), routine.data(), line, cp1256::toUtf8(error.message).c_str());
        return TrapNext::GoOn;
    }
    insideTrap = true;
    TrapNext next = TrapNext::GoOn;
    try {
        next = handler(error, routine, line, retries);
    } catch (...) {
        std::fprintf(stderr, "the error trap failed on error %d in %.*s line %d\n", error.code,
                     int(routine.size()), routine.data(), line);
        next = TrapNext::GoOn;
    }
    // Reached after a handler that threw as well; a flag left set would send later errors to
    // stderr only.
    insideTrap = false;
    return next;
}

void end(int status) {
    if (endHandler) {
        endHandler(status);
        return;
    }
    // std::_Exit runs no destructors or exit handlers and may leave buffered output unwritten, so
    // the C streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace detail
} // namespace tavorin
