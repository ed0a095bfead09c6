#include "tools/discbuilder/synthetic_library.h"

#include "tools/discbuilder/sample_catalogue.h"

namespace tavorin::disc {

Vocabulary defaultVocabulary() {
    throw BuildError("", "", "not built yet");
}

SyntheticSummary writeSyntheticLibrary(const Vocabulary& vocabulary, int books, int chapters, uint64_t bytes,
                                       const std::filesystem::path& out, uint64_t seed) {
    throw BuildError("", "", "not built yet");
}

SyntheticSummary writeSyntheticLibrary(int books, int chapters, uint64_t bytes,
                                       const std::filesystem::path& out, uint64_t seed) {
    return writeSyntheticLibrary(defaultVocabulary(), books, chapters, bytes, out, seed);
}

} // namespace tavorin::disc
