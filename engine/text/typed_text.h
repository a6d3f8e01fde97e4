#pragma once
// Texts carried from one character set into another: the typed texts (startup
// message, moves and number) into the character set of each record, and the
// texts of records into UTF-8 for the run's index. A byte sequence that is not
// valid in the source set, and a character the target set cannot hold, each
// become "?": nothing is dropped, and no half character can take the byte
// after it (an SGF value's closing "]") along. `transcoded` is declared in the
// public face; the names of the sets are read in text/charset_names.h.

#include "tervanil/charsets.h"
