#pragma once
// Manual pages in roff (man macros), written from the programs' own option
// tables and help texts so that the page and --help never disagree.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vek {

struct ManOption {
    std::vector<std::string> names;  // as typed: "-E", "--help"
    std::string valueName;           // empty for a switch
    std::string help;
};

// A section's text is plain text: blank lines part paragraphs, and lines
// indented by four spaces or more are kept as they are (commands, tables).
struct ManSection {
    std::string title;
    std::string text;
    // Terms with their explanation, after the text (files, exit statuses).
    std::vector<std::pair<std::string, std::string>> items = {};
};

struct ManPage {
    std::string name;  // "vekwarp-cli"
    int section = 1;
    std::string source;   // "vekWarp 0.1.0"
    std::string manual;   // "User Commands"
    std::string summary;  // the NAME line after the dash
    std::string synopsis;
    std::string description;
    std::vector<ManOption> options;
    std::vector<ManSection> sections;  // after OPTIONS, in order
};

// Text for roff: backslashes, minus signs, control characters at line
// starts and characters outside ASCII (as \[uXXXX]) escaped.
std::string RoffEscape(std::string_view text);

std::string RenderManPage(const ManPage& page);

}  // namespace vek
