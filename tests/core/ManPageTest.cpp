/*
 * Checks the roff text made for manual pages, first the escaping of single strings, then a whole
 * rendered page. Escaping has to keep dashes, backslashes, characters beyond ASCII and a leading
 * dot or quote from being read as roff syntax. The page test fills a ManPage, renders it once and
 * goes over the result twice: for the expected blocks in their order, and for lines beginning with
 * a dot.
 */
#include <gtest/gtest.h>

#include "core/ManPage.h"

namespace {

TEST(RoffEscape, KeepsTextLiteralForRoff) {
    // A dot or quote is special only at the start of a line, so the one after a newline gets the
    // \& prefix and the one in mid.dle does not. UTF-8 sequences become code points: C2 B2 is
    // U+00B2. A lead byte with nothing after it becomes U+FFFD.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text", "plain text"},
        {"--data FILE", "\\-\\-data FILE"},
        {"a\\b", "a\\eb"},
        {".TH at a line start", "\\&.TH at a line start"},
        {"'quote at a line start", "\\&'quote at a line start"},
        {"one\n.two", "one\n\\&.two"},
        {"mid.dle and it's", "mid.dle and it's"},
        {"d\xC2\xB2 and \xE2\x80\x94", "d\\[u00B2] and \\[u2014]"},
        {"broken \xC2", "broken \\[uFFFD]"},
        {"tab\there", "tab here"},
    };
    for (const auto& c : cases) EXPECT_EQ(vek::RoffEscape(c.in), c.out) << c.in;
}

TEST(RenderManPage, HasTheSectionsInOrderWithOptionsAndKeptBlocks) {
    vek::ManPage page;
    page.name = "tool";
    page.source = "Suite 1.2.3";
    page.manual = "User Commands";
    page.summary = "does things";
    page.synopsis = "tool [OPTION]...";
    page.description = "First paragraph\ngoes on.\n\nSecond paragraph.";
    page.options = {{{"-h", "--help"}, "", "Show the help."}, {{"--out"}, "FILE", "Where to write."}};
    // The line indented by four blanks must come out as an unfilled block without its indent, and
    // the text after it as a new paragraph.
    page.sections = {{"Examples", "Run it:\n    tool --out x.txt\nThen look.", {}},
                     {"Files", "", {{"~/.config/tool.ini", "The settings."}}}};
    const std::string roff = vek::RenderManPage(page);

    const char* const inOrder[] = {
        ".TH \"TOOL\" \"1\" \"\" \"Suite 1.2.3\" \"User Commands\"\n",
        ".SH NAME\ntool \\- does things\n",
        ".SH SYNOPSIS\ntool [OPTION]...\n",
        ".SH DESCRIPTION\nFirst paragraph\ngoes on.\n.PP\nSecond paragraph.\n",
        ".SH OPTIONS\n.TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nShow the help.\n",
        ".TP\n\\fB\\-\\-out\\fR \\fIFILE\\fR\nWhere to write.\n",
        ".SH EXAMPLES\nRun it:\n.RS 4\n.nf\ntool \\-\\-out x.txt\n.fi\n.RE\n.PP\nThen look.\n",
        ".SH FILES\n.TP\n\\fB~/.config/tool.ini\\fR\nThe settings.\n",
    };
    std::size_t at = 0;
    for (const char* part : inOrder) {
        const std::size_t found = roff.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order:\n" << part << "\nin:\n" << roff;
        // Searching on from the end of the last match is what enforces the order.
        at = found + std::string(part).size();
    }
    // Every request starts a line; no text line may be taken for one.
    std::size_t line = 0;
    while (line < roff.size()) {
        const std::size_t end = roff.find('\n', line);
        const std::string text = roff.substr(line, end - line);
        if (!text.empty() && text[0] == '.') {
            // With position 0, rfind can match only at the start, which makes it a prefix test.
            EXPECT_TRUE(text.rfind(".TH", 0) == 0 || text.rfind(".SH", 0) == 0 || text == ".TP" || text == ".PP" ||
                        text == ".RS 4" || text == ".RE" || text == ".nf" || text == ".fi" ||
                        text.rfind(".\\\"", 0) == 0)
                << text;
        }
        line = end + 1;
    }
}

}  // namespace
