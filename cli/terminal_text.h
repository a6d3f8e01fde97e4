#pragma once
// Text that came from records and file names, made safe for a terminal.

#include <string>
#include <string_view>

/// `text` with each control byte (below 0x20, and 0x7F) written as \xHH, so
/// that no escape sequence in a record or a file name reaches the terminal:
/// it cannot clear the screen, set the window title or break a line. Every
/// other byte stays as it is.
std::string shownOnTerminal(std::string_view text);
