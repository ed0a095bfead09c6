#pragma once
// The office suite (LibreOffice) for the notes' spreadsheet and word-processor files. Conversions run
// headless with a scratch user profile of their own, so that a LibreOffice the user has open does not
// take the call, and with a bounded wait; the result replaces the target whole.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// soffice along PATH; nothing when the suite is not installed.
std::optional<std::filesystem::path> findOfficeSuite();

struct OfficeJob {
    OfficeJob(std::filesystem::path program = {}, std::chrono::milliseconds wait = std::chrono::milliseconds(60000),
              std::function<void()> painting = {})
        : soffice(std::move(program)), limit(wait), whileWaiting(std::move(painting)) {}
    std::filesystem::path soffice;
    std::chrono::milliseconds limit;
    std::function<void()> whileWaiting; // called every few milliseconds while the suite works
};

// A real .xls (Excel 97) with the lines (cp1256) one per row in column A, as text.
// Throws ReaderError (IoFailed, naming the file) when the suite fails or the file cannot be written.
void writeSpreadsheet(const OfficeJob& job, const std::vector<std::string>& lines,
                      const std::filesystem::path& target);
// A real .doc (Word 97) holding the text (cp1256; line breaks end paragraphs).
void writeDocument(const OfficeJob& job, std::string_view text, const std::filesystem::path& target);
// The text of a document (cp1256, CR LF line ends). Throws ReaderError when it cannot be read.
std::string readDocumentText(const OfficeJob& job, const std::filesystem::path& document);

// Converts a file headless: filters are the suite's arguments before --convert-to, to the target
// format (e.g. "csv:Text - txt - csv (StarCalc):44,34,76"); the bytes of the result.
std::string convertWithOffice(const OfficeJob& job, const std::filesystem::path& input,
                              const std::vector<std::string>& filters, const std::string& convertTo);

// Shows the file in the suite's own window ("--calc" or "--writer"), under the user's own profile.
bool showInOffice(const std::filesystem::path& soffice, const char* module, const std::filesystem::path& file);

} // namespace tavorin
