/*
 * Stores JSON objects stamped with a format name and a version, and gives them back only when both
 * stamps match. Writing stamps the members, then replaces the file; reading parses and checks the
 * text, and a text that fails is set aside with the reason parseStateText gave.
 */
#include "reader/helpers/state_file.h"

#include "reader/platform/user_state.h"

namespace tavorin {

std::optional<json::Object> parseStateText(std::string_view text, std::string_view format, int version,
                                           std::string* why) {
    const auto fail = [&](const char* reason) -> std::optional<json::Object> {
        if (why) *why = reason;
        return std::nullopt;
    };
    std::optional<json::Value> v = json::parse(text);
    if (!v || !v->object()) return fail("not JSON");
    const json::Value* f = v->get("format");
    if (!f || !f->string() || *f->string() != format) return fail("another format");
    const json::Value* n = v->get("version");
    // The match is exact, so a lower version is refused just as a higher one is.
    if (!n || n->integer() != version) return fail("a version this reader does not know");
    return *v->object();
}

std::optional<json::Object> readStateFile(const std::filesystem::path& folder, std::string_view name,
                                          std::string_view format, int version) {
    const std::optional<std::string> bytes = readUserState(folder, name);
    // No bytes means there is nothing to set aside, unlike a text that fails the check below.
    if (!bytes) return std::nullopt;
    std::string why;
    std::optional<json::Object> members = parseStateText(*bytes, format, version, &why);
    if (!members) setAsideUserState(folder, name, why);
    return members;
}

std::string stateFileText(json::Object members, std::string_view format, int version) {
    // These two names are reserved: a caller's own member called format or version is overwritten
    // here.
    members["format"] = std::string(format);
    members["version"] = version;
    return json::write(std::move(members), true);
}

bool writeStateFile(const std::filesystem::path& folder, std::string_view name, json::Object members,
                    std::string_view format, int version) {
    return writeUserState(folder, name, stateFileText(std::move(members), format, version));
}

} // namespace tavorin
