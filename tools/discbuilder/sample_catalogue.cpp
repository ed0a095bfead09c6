#include "tools/discbuilder/sample_catalogue.h"

namespace tavorin::disc {

Manifest loadManifest(const std::filesystem::path& file) {
    throw BuildError("", "manifest", "not built yet");
}

std::vector<BookWritten> buildSampleCatalogue(const Manifest& manifest,
                                              const std::filesystem::path& dataDir) {
    throw BuildError("", "", "not built yet");
}

} // namespace tavorin::disc
