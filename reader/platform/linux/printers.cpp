#include "reader/platform/printers.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

// The queue's description (PPD) is the one place that names its trays as the driver does.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace tavorin {

namespace {

struct HttpClose {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* r) const { ippDelete(r); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

int giveUp(http_t*, void*) {
    return 0;
}

// A connection to the printing server that gives up at the limit, both connecting and waiting for
// answers.
Http connect(std::chrono::milliseconds limit) {
    int cancel = 0;
    Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                           int(limit.count()), &cancel));
    if (http) httpSetTimeout(http.get(), double(limit.count()) / 1000.0, giveUp, nullptr);
    return http;
}

std::string text(ipp_attribute_t* a) {
    const char* s = a ? ippGetString(a, 0, nullptr) : nullptr;
    return s ? s : "";
}

} // namespace

PrinterList queryPrinters(std::chrono::milliseconds limit) {
    PrinterList out;
    Http http = connect(limit);
    if (!http) return out;

    static const char* const wanted[] = {"printer-name", "device-uri"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    Ipp answer(cupsDoRequest(http.get(), request, "/"));
    if (!answer) {
        // A server without queues answers "not found"; one that did not answer leaves no status.
        out.answered = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
        return out;
    }
    out.answered = true;
    SystemPrinter p;
    for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a; a = ippNextAttribute(answer.get())) {
        const char* name = ippGetName(a);
        if (!name) { // the end of one printer's group
            if (!p.name.empty()) out.printers.push_back(p);
            p = {};
            continue;
        }
        if (std::string_view(name) == "printer-name") p.name = text(a);
        if (std::string_view(name) == "device-uri") p.port = text(a);
    }
    if (!p.name.empty()) out.printers.push_back(p);

    Ipp def(cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    if (def) out.defaultName = text(ippFindAttribute(def.get(), "printer-name", IPP_TAG_NAME));
    return out;
}

PaperSources queryPaperSources(const std::string& printer, std::chrono::milliseconds limit) {
    PaperSources out;
    Http http = connect(limit);
    if (!http) return out;
    char file[1024] = "";
    time_t modified = 0;
    const http_status_t got = cupsGetPPD3(http.get(), printer.c_str(), &modified, file, sizeof file);
    if (got != HTTP_STATUS_OK) {
        // A queue without a description (a driverless one) has no trays to name.
        out.answered = got == HTTP_STATUS_NOT_FOUND;
        return out;
    }
    ppd_file_t* ppd = ppdOpenFile(file);
    ::unlink(file);
    if (!ppd) return out;
    out.answered = true;
    if (ppd_option_t* slot = ppdFindOption(ppd, "InputSlot")) {
        for (int i = 0; i < slot->num_choices; ++i) {
            const ppd_choice_t& c = slot->choices[i];
            out.names.emplace_back(c.text[0] ? c.text : c.choice);
            if (std::string_view(c.choice) == slot->defchoice) out.defaultIndex = i;
        }
    }
    ppdClose(ppd);
    return out;
}

} // namespace tavorin
