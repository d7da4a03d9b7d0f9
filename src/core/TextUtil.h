#pragma once
#include <string>
#include <string_view>

namespace vek {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Trims blanks and control characters at both ends (as the file readers do).
std::string_view Trim(std::string_view s);
// Upper-cased extension with its dot (".VEK"), empty when there is none.
std::string UpperExtension(const std::string& fileName);
// The name with its extension, without the folder.
std::string NamePart(const std::string& fileName);
// Text from a file or a user, safe to show on a terminal or in a message:
// control characters (a CR, a NUL, the escape that starts a terminal's
// command, and their 8-bit kin in UTF-8) are written as \r, \t, \n or
// \xHH; line breaks stay when keepLineBreaks. Other bytes are kept.
std::string Printable(std::string_view text, bool keepLineBreaks = false);

}  // namespace vek

namespace vek {

// Splits a coordinate line: control characters count as blanks, runs of
// blanks separate fields, and text in double quotes is one field (without
// the quotes). Stores up to maxTokens fields and returns how many there are.
int SplitCoordinateLine(std::string_view line, std::string_view* tokens, int maxTokens);

}  // namespace vek
