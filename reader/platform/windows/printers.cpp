// The system's printers on Windows: the spooler's list with each printer's port, the default printer,
// and a printer's paper sources as its driver names them (DeviceCapabilities). The spooler answers
// locally; the limit is for the printing server on Linux.
#include "reader/platform/printers.h"

#include "reader/platform/windows/wide_text.h"

#include <windows.h>

namespace tavorin {

PrinterList queryPrinters(std::chrono::milliseconds) {
    PrinterList out;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed, &count)) {
        out.answered = needed == 0; // no printers at all
        return out;
    }
    out.answered = true;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        out.printers.push_back({utf8FromWide(info[i].pPrinterName ? info[i].pPrinterName : L""),
                                utf8FromWide(info[i].pPortName ? info[i].pPortName : L"")});
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    std::wstring name(size, L'\0');
    if (size && GetDefaultPrinterW(name.data(), &size)) out.defaultName = utf8FromWide(name.c_str());
    return out;
}

PaperSources queryPaperSources(const std::string& printer, std::chrono::milliseconds) {
    PaperSources out;
    const std::wstring name = wideFromUtf8(printer);
    HANDLE h = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &h, nullptr)) return out;
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::wstring port;
    DEVMODEW* defaults = nullptr;
    if (GetPrinterW(h, 2, buffer.data(), DWORD(buffer.size()), &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        if (info->pPortName) port = info->pPortName;
        defaults = info->pDevMode;
    }
    ClosePrinter(h);
    // Each name takes 24 characters, not always ended by a NUL.
    const int n = DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_BINNAMES, nullptr, nullptr);
    if (n < 0) return out;
    out.answered = true;
    std::vector<wchar_t> names(size_t(n) * 24 + 1, L'\0');
    std::vector<WORD> bins(size_t(n) + 1, 0);
    DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_BINNAMES, names.data(), nullptr);
    DeviceCapabilitiesW(name.c_str(), port.c_str(), DC_BINS, reinterpret_cast<wchar_t*>(bins.data()),
                        nullptr);
    for (int i = 0; i < n; ++i) {
        out.names.push_back(utf8FromWide(std::wstring(names.data() + i * 24, 24).c_str()));
        if (defaults && (defaults->dmFields & DM_DEFAULTSOURCE) &&
            bins[size_t(i)] == WORD(defaults->dmDefaultSource))
            out.defaultIndex = i;
    }
    return out;
}

} // namespace tavorin
