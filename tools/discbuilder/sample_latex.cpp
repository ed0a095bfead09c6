/*
 * Turns LaTeX source into HTML-ready text in one pass, with a cursor that moves through the source
 * and a buffer that collects the output. run() is the main loop: it handles plain characters
 * itself and passes a backslash to command(), which reads arguments through group(), optional()
 * and optionalText(). Chapter and section headings call flush(), which cuts the buffer into a
 * finished section. Titles, footnotes, captions and labels go through latexToText(), which starts
 * a fresh Converter, so nested text has a cursor, buffer and footnote list of its own and comes
 * back already escaped.
 */
#include "tools/discbuilder/sample_latex.h"

#include "tools/discbuilder/sample_text.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace tavorin::disc {
namespace {

// Titles come out of latexToText() escaped, while LatexSection::title is plain, so the entities
// are undone here. One left-to-right pass never looks at its own output: "&amp;lt;" gives "&lt;",
// not "<". Each skip is one less than the entity's length because the loop adds the last step.
std::string unescapeHtml(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 4, "&lt;") == 0) {
            out += '<';
            i += 3;
        } else if (s.compare(i, 4, "&gt;") == 0) {
            out += '>';
            i += 3;
        } else if (s.compare(i, 5, "&amp;") == 0) {
            out += '&';
            i += 4;
        } else if (s.compare(i, 6, "&nbsp;") == 0) {
            out += ' ';
            i += 5;
        } else {
            out += s[i];
        }
    }
    return out;
}

// ASCII only, whatever the locale: a UTF-8 byte of a Persian letter ends a command name instead of
// joining it.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Commands replaced by fixed text (their own names and symbols).
const std::map<std::string, std::string, std::less<>>& symbolCommands() {
    // command() looks here after its own special cases and before droppedCommands(). The texts are
    // appended without escaping, so an entry with '<', '>' or '&' would have to be written as an
    // entity.
    static const std::map<std::string, std::string, std::less<>> m = {
        {"LaTeX", "LaTeX"},
        {"LaTeXe", "LaTeX2e"},
        {"TeX", "TeX"},
        {"AmS", "AMS"},
        {"ldots", "..."},
        {"dots", "..."},
        {"bs", "\\"},
        {"backslash", "\\"},
        {"copyright", "©"},
        {"texteuro", "€"},
        {"quad", " "},
        {"qquad", " "},
        {"PSi", "پست‌اسکریپت"},
        {"EPSi", "کپسول پست‌اسکریپت"},
        {"Xy", "Xy"},
        {"MP", "MetaPost"},
        {"companion", "[companion]"},
        {"manual", "[manual]"},
        {"guide", "[local]"},
        {"i", "i"},
        {"par", "\n\n"},
        {"newline", "\n"},
        {"linebreak", "\n"},
        {"item", ""},
    };
    return m;
}

// Commands dropped together with this many brace arguments (optional [..] arguments always go).
const std::map<std::string, int, std::less<>>& droppedCommands() {
    // The count covers only the groups to throw away; later groups stay in the source and print as
    // ordinary text. So "href" with 1 loses its address and keeps the link text, and "makebox"
    // with 0 loses only a [..] argument.
    static const std::map<std::string, int, std::less<>> m = {
        {"label", 1},
        {"index", 1},
        {"ref", 1},
        {"pageref", 1},
        {"romanindex", 1},
        {"cih", 1},
        {"paih", 1},
        {"vspace", 1},
        {"hspace", 1},
        {"input", 1},
        {"include", 1},
        {"usepackage", 1},
        {"documentclass", 1},
        {"thispagestyle", 1},
        {"pagestyle", 1},
        {"enlargethispage", 1},
        {"includegraphics", 1},
        {"setlength", 2},
        {"addtolength", 2},
        {"setcounter", 2},
        {"addcontentsline", 3},
        {"rule", 2},
        {"stretch", 1},
        {"newcommand", 2},
        {"renewcommand", 2},
        {"newenvironment", 3},
        {"renewenvironment", 3},
        {"newtheorem", 2},
        {"theoremstyle", 1},
        {"fancyhead", 1},
        {"fancyfoot", 1},
        {"markboth", 2},
        {"markright", 1},
        {"bibliographystyle", 1},
        {"bibliography", 1},
        {"demowidth", 1},
        {"linethickness", 1},
        {"fontsize", 2},
        {"selectfont", 0},
        {"usebox", 1},
        {"raisebox", 1},
        {"makebox", 0},
        {"framebox", 0},
        {"texorpdfstring", 1},
        {"hyperref", 0},
        {"href", 1},
        {"mailto", 0},
        {"DeclareMathOperator", 2},
        {"secby", 2},
        {"contrib", 3},
        {"bibitem", 1},
        {"newblock", 0},
    };
    return m;
}

// Environments whose body is shown as it stands (code and examples), and those left out.
const std::set<std::string, std::less<>> kVerbatimEnvs = {
    "verbatim", "verbatim*", "example",   "lstlisting", "equation", "equation*", "displaymath", "align",
    "align*",   "eqnarray",  "eqnarray*", "gather",     "gather*",  "multline",  "multline*"};
// Commands of the symbol tables: their arguments are command names, shown as written.
const std::set<std::string, std::less<>> kRawArgCommands = {"X", "SC", "A", "Y", "BB", "W"};
// The bodies of these are skipped unread up to the closing tag, so headings and footnotes inside
// them have no effect.
const std::set<std::string, std::less<>> kDroppedEnvs = {"comment", "picture", "tikzpicture", "xy",
                                                         "figure*"};
// Environments that take one brace argument after \begin{..}.
const std::set<std::string, std::less<>> kEnvWithArg = {"tabular", "lined",           "symbols", "minipage",
                                                        "array",   "thebibliography", "tabularx"};

// Good for one conversion: call either sections() or inlineText(), once. The source is only
// viewed, so it must outlive the object.
class Converter {
public:
    explicit Converter(std::string_view src) : s_(src) {}

    // A section is normally stored when the next heading arrives. The last one has no successor,
    // hence the extra flush().
    std::vector<LatexSection> sections() {
        run(true);
        flush();
        return std::move(out_);
    }

    // With sectioning off, section() never opens a section, so the whole result is still in cur_.
    std::string inlineText() {
        run(false);
        return tidyLines(cur_);
    }

private:
    std::string_view s_;
    size_t p_ = 0;
    std::string cur_;
    // A note's number is the size of this list after it is added; flush() empties the list, so
    // numbering starts again at 1 in each section.
    std::vector<std::string> notes_;
    std::string title_;
    bool started_ = false; // inside a chapter or section
    std::vector<LatexSection> out_;

    // Stores what has gathered under title_. For "\chapter{A} x \section{B} y", the second heading
    // stores A with "x", and the final call from sections() stores B with "y".
    void flush() {
        std::string text = tidyLines(cur_);
        if (started_ && (!text.empty() || !notes_.empty()))
            out_.push_back({title_, std::move(text), std::move(notes_)});
        // Cleared even when nothing was stored; otherwise text and notes from before the first
        // heading would leak into the first section.
        cur_.clear();
        notes_.clear();
    }

    void skipSpaces() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
            ++p_;
    }

    // Balanced {...} at p_ (after blanks); returns its inside and moves past it. Empty when none.
    std::string_view group() {
        // The position is kept so that a missing group costs nothing: the blanks skipped in the
        // search are given back and still print.
        const size_t save = p_;
        skipSpaces();
        if (p_ >= s_.size() || s_[p_] != '{') {
            p_ = save;
            return {};
        }
        // Depth lets inner groups through whole: "{a{b}c}" gives "a{b}c".
        int depth = 0;
        const size_t start = p_ + 1;
        for (; p_ < s_.size(); ++p_) {
            const char c = s_[p_];
            // The character after a backslash is stepped over, so \{ and \} do not count as
            // braces.
            if (c == '\\') {
                ++p_;
                continue;
            }
            if (c == '{') ++depth;
            if (c == '}' && --depth == 0) {
                ++p_;
                return s_.substr(start, p_ - 1 - start);
            }
        }
        // No closing brace was found: the rest of the source counts as the argument.
        return s_.substr(start);
    }

    // Skips one [..] argument, counting nested brackets; an unclosed one runs to the end of the
    // source.
    void optional() {
        const size_t save = p_;
        skipSpaces();
        if (p_ < s_.size() && s_[p_] == '[') {
            int depth = 0;
            for (; p_ < s_.size(); ++p_) {
                if (s_[p_] == '[') ++depth;
                if (s_[p_] == ']' && --depth == 0) {
                    ++p_;
                    return;
                }
            }
            return;
        }
        // No bracket, so the blanks go back to run(); without this, the space after a command
        // would vanish and words would join.
        p_ = save;
    }

    // Like optional(), but keeps the inside and converts it. A missing argument and an empty one
    // both give an empty string.
    std::string optionalText() {
        const size_t save = p_;
        skipSpaces();
        if (p_ < s_.size() && s_[p_] == '[') {
            const size_t start = ++p_;
            int depth = 1;
            for (; p_ < s_.size(); ++p_) {
                if (s_[p_] == '[') ++depth;
                if (s_[p_] == ']' && --depth == 0) break;
            }
            std::string inner(s_.substr(start, p_ - start));
            if (p_ < s_.size()) ++p_;
            return latexToText(inner);
        }
        p_ = save;
        return {};
    }

    // Source characters must be escaped exactly once. Raw source goes through here; results of
    // latexToText() are already escaped and are appended directly, or "&lt;" would turn into
    // "&amp;lt;".
    void emitRaw(std::string_view raw) { cur_ += escapeHtml(raw); }

    // Body of a verbatim-like environment up to its \end{name}.
    std::string_view verbatimBody(const std::string& env) {
        // The tag is searched for literally and nothing in the body is interpreted, so percent
        // signs, braces and backslashes survive. Without a closing tag the body is the rest of the
        // source.
        const std::string endTag = "\\end{" + env + "}";
        const size_t end = s_.find(endTag, p_);
        std::string_view body =
            s_.substr(p_, end == std::string_view::npos ? std::string_view::npos : end - p_);
        p_ = end == std::string_view::npos ? s_.size() : end + endTag.size();
        return body;
    }

    void section(const std::string& name, bool sectioning) {
        optional();
        const std::string title = latexToText(group()); // HTML-ready
        // Only chapter and section cut the text; lower headings become bold lines within the
        // current section. In inline text every heading takes this path, and in a book those
        // before the first chapter or section print nothing.
        if (!sectioning || name == "subsection" || name == "subsubsection" || name == "paragraph") {
            if (started_ || !sectioning) cur_ += "\n<b>" + title + "</b>\n";
            return;
        }
        // Must come before title_ changes, because flush() files the gathered text under the old
        // title.
        flush();
        started_ = true;
        title_ = unescapeHtml(title);
    }

    // Handles one command at p_. Special cases are tried first, then the symbol table, then the
    // dropped commands; a name found nowhere prints nothing and leaves its arguments for run().
    void command(bool sectioning) {
        ++p_; // the backslash
        if (p_ >= s_.size()) return;
        const char c = s_[p_];
        if (!isLetter(c)) {
            ++p_;
            switch (c) {
            case '\\':
                // Both forms with extras, such as "\\*[2pt]", print a single line break; the star
                // and the spacing go.
                if (p_ < s_.size() && s_[p_] == '*') ++p_;
                optional();
                cur_ += '\n';
                return;
            case '%':
            case '&':
            case '_':
            case '#':
            case '$':
            case '{':
            case '}':
                emitRaw(std::string(1, c));
                return;
            case ' ':
            case ',':
            case ';':
            case ':':
                cur_ += ' ';
                return;
            default:
                return; // \- \/ \@ and the like print nothing
            }
        }
        const size_t start = p_;
        while (p_ < s_.size() && isLetter(s_[p_]))
            ++p_;
        std::string name(s_.substr(start, p_ - start));
        // The star is dropped, so "\section*" acts as "\section" and the delimiter of "\verb*" is
        // the character after the star. Environment names keep theirs, since it stands inside the
        // braces.
        if (p_ < s_.size() && s_[p_] == '*') ++p_;

        if (name == "chapter" || name == "section" || name == "subsection" || name == "subsubsection" ||
            name == "paragraph") {
            section(name, sectioning);
            return;
        }
        if (name == "footnote" || name == "Footnote") {
            optional();
            // Added before it is numbered, so the first note is "(1)". The note text is converted
            // by a separate Converter and cannot disturb this list.
            notes_.push_back(latexToText(group()));
            cur_ += " (" + std::to_string(notes_.size()) + ")";
            return;
        }
        if (name == "verb" || name == "CTAN" || name == "CTANref" ||
            (name == "url" && p_ < s_.size() && s_[p_] != '{')) {
            if (p_ >= s_.size()) return;
            // The first character after the name is the delimiter: in "\verb|a_b|" it is '|' and
            // "a_b" is printed as written. A missing second delimiter takes the rest of the
            // source.
            const char delim = s_[p_++];
            const size_t end = s_.find(delim, p_);
            const std::string_view body =
                s_.substr(p_, end == std::string_view::npos ? std::string_view::npos : end - p_);
            if (name == "CTAN") cur_ += "CTAN:/tex-archive/";
            emitRaw(body);
            p_ = end == std::string_view::npos ? s_.size() : end + 1;
            return;
        }
        if (name == "url") {
            emitRaw(group());
            return;
        }
        if (kRawArgCommands.count(name)) {
            emitRaw(group());
            if (name == "BB" || name == "W") {
                cur_ += ' ';
                emitRaw(group());
            }
            cur_ += ' ';
            return;
        }
        if (name == "begin") {
            const std::string env(group());
            optional();
            // Takes away the column layout or width, as in "\begin{tabular}{lrc}"; left in place,
            // "lrc" would print as text.
            if (kEnvWithArg.count(env)) group();
            if (kVerbatimEnvs.count(env)) {
                std::string_view body = verbatimBody(env);
                cur_ += '\n';
                // Each source line stays a line; leading blanks would be lost, so they become &nbsp;.
                size_t a = 0;
                // The test is <= so that the piece after the last line break is handled too. For
                // "x\n" the loop sees "x" and then an empty line, and stops when a reaches 3.
                while (a <= body.size()) {
                    size_t b = body.find('\n', a);
                    if (b == std::string_view::npos) b = body.size();
                    std::string_view line = body.substr(a, b - a);
                    size_t lead = 0;
                    while (lead < line.size() && line[lead] == ' ')
                        ++lead;
                    for (size_t k = 0; k < lead; ++k)
                        cur_ += "&nbsp;";
                    emitRaw(line.substr(lead));
                    cur_ += '\n';
                    a = b + 1;
                }
                return;
            }
            if (kDroppedEnvs.count(env)) {
                // Called only to move p_ past the closing tag; the body is not used.
                verbatimBody(env);
                return;
            }
            // For other environments the body is converted as normal text by run(), and only the
            // line breaks at \begin and \end mark its limits.
            cur_ += '\n';
            return;
        }
        if (name == "end") {
            group();
            cur_ += '\n';
            return;
        }
        if (name == "item") {
            // "\item[CPU] fast" starts a line with "CPU:", and an item without a label gets a
            // bullet.
            const std::string label = optionalText();
            cur_ += label.empty() ? "\n• " : "\n" + label + ": ";
            return;
        }
        if (name == "caption") {
            optional();
            cur_ += "\n" + latexToText(group()) + "\n";
            return;
        }
        if (name == "emp") {
            cur_ += "«" + latexToText(group()) + "»";
            return;
        }
        if (name == "ci" || name == "fni") {
            // The argument is a command name without its backslash, which is put back here:
            // "\ci{section}" prints "\section".
            cur_ += "\\";
            emitRaw(group());
            return;
        }
        if (name == "cite") {
            optional();
            cur_ += "[";
            emitRaw(group());
            cur_ += "]";
            return;
        }
        if (auto it = symbolCommands().find(name); it != symbolCommands().end()) {
            // A blank after the name is kept, unlike in TeX, so "\LaTeX is" and "\LaTeX{} is" both
            // give "LaTeX is".
            cur_ += it->second;
            // {} ends a control word explicitly; a backslash sign stands right before its command name.
            if (s_.substr(p_, 2) == "{}") p_ += 2;
            if (name == "bs" || name == "backslash")
                while (p_ < s_.size() && s_[p_] == ' ')
                    ++p_;
            return;
        }
        if (auto it = droppedCommands().find(name); it != droppedCommands().end()) {
            optional();
            // Optional arguments can stand between the groups. In "\newcommand{\x}[1]{..}" the
            // first round takes {\x} and [1], the second takes the body.
            for (int k = 0; k < it->second; ++k) {
                group();
                optional();
            }
            return;
        }
        // Anything else (\lr, \texttt, \emph, \bfseries, ...) prints nothing itself: its argument groups
        // follow as plain groups.
    }

    void run(bool sectioning) {
        while (p_ < s_.size()) {
            const char c = s_[p_];
            // The line break and the next line's indent go with the comment, so "foo%" followed by
            // "  bar" joins to "foobar".
            if (c == '%') {
                while (p_ < s_.size() && s_[p_] != '\n')
                    ++p_;
                if (p_ < s_.size()) ++p_;
                while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t'))
                    ++p_;
            } else if (c == '\\') {
                command(sectioning);
            } else if (c == '{' || c == '}') {
                // Bare braces only group, so dropping them is what lets "\textbf{word}" print
                // "word".
                ++p_;
            } else if (c == '$') {
                // Mathematics is shown as written, without its dollar signs.
                const bool display = s_.compare(p_, 2, "$$") == 0;
                // "$$" must be told apart first, or it would be read as an empty formula. The
                // formula is escaped but not converted: "$a<b$" gives "a&lt;b".
                p_ += display ? 2 : 1;
                const size_t end = s_.find(display ? "$$" : "$", p_);
                emitRaw(s_.substr(p_, end == std::string_view::npos ? std::string_view::npos : end - p_));
                p_ = end == std::string_view::npos ? s_.size() : end + (display ? 2 : 1);
            } else if (c == '~') {
                cur_ += ' ';
                ++p_;
            } else if (c == '&') {
                cur_ += ' ';
                ++p_;
            } else if (c == '\n') {
                // A blank line ends a paragraph; a single line break is a blank.
                size_t q = p_ + 1;
                // Blanks and '\r' may stand on an otherwise empty line, so CRLF sources break
                // paragraphs too.
                while (q < s_.size() && (s_[q] == ' ' || s_[q] == '\t' || s_[q] == '\r'))
                    ++q;
                if (q < s_.size() && s_[q] == '\n') {
                    cur_ += "\n\n";
                    p_ = q + 1;
                } else {
                    cur_ += ' ';
                    ++p_;
                }
            } else if (s_.compare(p_, 3, "---") == 0) {
                // Three hyphens are tested before two; the other way round an em dash would come
                // out as an en dash and a hyphen.
                cur_ += "—";
                p_ += 3;
            } else if (s_.compare(p_, 2, "--") == 0) {
                cur_ += "–";
                p_ += 2;
            } else if (s_.compare(p_, 2, "``") == 0 || s_.compare(p_, 2, "''") == 0) {
                cur_ += '"';
                p_ += 2;
            } else {
                // Copying byte by byte keeps UTF-8 whole, because no byte of a multi-byte
                // character equals one of the ASCII marks tested above.
                const char one[1] = {c};
                emitRaw(std::string_view(one, 1));
                ++p_;
            }
        }
    }
};

} // namespace

std::vector<LatexSection> latexToSections(std::string_view source) {
    return Converter(source).sections();
}

std::string latexToText(std::string_view fragment) {
    std::string text = Converter(fragment).inlineText();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return tidyLines(text);
}

} // namespace tavorin::disc
