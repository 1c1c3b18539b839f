// How every message shows what comes from outside the program: a file name,
// a name from a table (population, allele), a value from a file or an option,
// a place in a file, and the one text of a failed file operation. Whatever
// a terminal could take for a command is escaped, so a message never moves
// the cursor, changes the terminal or reorders the line: C0 and C1 controls,
// DEL, bytes that are not UTF-8 and the backslash become \xNN; the
// characters that change the direction of text (bidirectional marks,
// embeddings, overrides and isolates) and the invisible byte-order mark
// become \u{XXXX}. Every other UTF-8 character is kept as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// The text with every such byte or character escaped.
std::string Escaped(std::string_view text);

// A file name as a message shows it: escaped, between single quotes.
std::string ShownPath(std::string_view path);

// A name or a value as a message shows it: escaped, between double quotes,
// cut after about 60 bytes (before a character) with "..." where longer.
std::string ShownName(std::string_view text);

// Where in a file a message points: "file:line:column", as compilers write
// it, the file escaped; the column (and the line) left out when 0.
std::string PlaceText(std::string_view file, int64_t line, int64_t column = 0);

// The text of a failed operation on a file: "Cannot ACTION 'FILE': CAUSE",
// the cause being the system's text for the error code.
std::string CannotText(std::string_view action, std::string_view path, int errorCode);
// The same with a cause of the program's own.
std::string CannotText(std::string_view action, std::string_view path, std::string_view cause);

}  // namespace vantrel
