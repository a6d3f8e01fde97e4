// The conversion of one record, step by step as its rules say, over whole
// texts. Speed plays no part here: each step makes a new text, and every rule
// is written once, in the function named for it.

#include "plain_conversion.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace plain {
namespace {

using tervanil::Applet;
using tervanil::CodePage;
using tervanil::ConversionOptions;

const std::string crlf = "\r\n";

// The move layout: a line ends after every tenth node, and a move node is six
// bytes, ";B[pd]". The layout looks six bytes behind a node's ";" for the ")"
// that ends the game and for where to break the line.
constexpr int nodesPerLine = 10;
constexpr size_t nodeLength = 6;
// After the tenth node of a line the count goes on three bytes behind its ";":
// the layout reckons on the colour and the "[" there, so a ";" in their place
// (an empty node) counts no node.
constexpr size_t countAgainAfter = 3;

// ---------------------------------------------------------------------------
// Bytes and characters

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(std::string_view text) {
    std::string out;
    for (char c : text)
        out += asciiUpper(c);
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// In Shift-JIS these bytes begin a double-byte character, and the byte after
// one is its second byte whatever it is: never a line break, a bracket or an
// escape of its own. A single-byte code page has none.
bool isLeadByte(CodePage codePage, char c) {
    const auto byte = static_cast<unsigned char>(c);
    return codePage == CodePage::ShiftJis &&
           ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

// ---------------------------------------------------------------------------
// Reading SGF text: where values run and where characters begin

// A value runs from a "[" outside values to the next "]" that is not escaped;
// inside it "\" escapes the next character. A lead byte takes the byte after
// it along, in values and out.
class SgfReader {
  public:
    enum class Role {
        Plain,       // outside values, a character of one byte other than "["
        ValueOpen,   // the "[" that opens a value
        InValue,     // a byte of a value, its closing "]" too
        InCharacter, // a byte of a double-byte character outside values
    };

    explicit SgfReader(CodePage codePage) : m_codePage(codePage) {}

    Role read(char c) {
        if (m_trailDue) {
            m_trailDue = false;
            return m_inValue ? Role::InValue : Role::InCharacter;
        }
        const bool lead = isLeadByte(m_codePage, c);
        m_trailDue = lead;
        if (m_inValue) {
            if (m_escaped)
                m_escaped = false;
            else if (c == '\\')
                m_escaped = true;
            else if (c == ']')
                m_inValue = false;
            return Role::InValue;
        }
        if (lead)
            return Role::InCharacter;
        if (c == '[') {
            m_inValue = true;
            return Role::ValueOpen;
        }
        return Role::Plain;
    }

    /// Outside values and between characters: what comes next is structure.
    bool atRest() const { return !m_inValue && !m_trailDue; }

  private:
    CodePage m_codePage;
    bool m_inValue = false;
    bool m_escaped = false;
    bool m_trailDue = false;
};

// ---------------------------------------------------------------------------
// The load

std::string cutAtFirstNul(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

// CR LF stays, a lone CR or LF becomes CR LF; a double-byte character is
// copied whole, even when its second byte is a CR or an LF.
std::string withNormalisedLineBreaks(std::string_view text, CodePage codePage) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isLeadByte(codePage, c)) {
            out += text.substr(i, 2);
            ++i;
        } else if (c == '\r' || c == '\n') {
            out += crlf;
            if (text.substr(i, 2) == crlf)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Character sets: which one a record names, and the names iconv knows them by

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return upperCase(a) == upperCase(b);
}

// The code page of a character set this system knows by name, any case.
std::optional<CodePage> codePageNamed(std::string_view name) {
    for (std::string_view shiftJis :
         {"Shift_JIS", "SHIFT-JIS", "SJIS", "CP932", "Windows-31J", "MS932"})
        if (equalsIgnoringCase(name, shiftJis))
            return CodePage::ShiftJis;
    for (std::string_view singleByte : {"UTF-8", "UTF8", "US-ASCII", "ASCII", "ANSI_X3.4-1968"})
        if (equalsIgnoringCase(name, singleByte))
            return CodePage::SingleByte;
    const std::string upper = upperCase(name);
    if (upper.starts_with("ISO-8859-") || upper.starts_with("ISO8859-"))
        return CodePage::SingleByte;
    return std::nullopt;
}

// The codeset of the user's locale, as the environment sets LC_CTYPE.
std::string readSystemCharset() {
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return "ASCII";
    const char* codeset = ::nl_langinfo_l(CODESET, locale);
    std::string charset = codeset != nullptr && *codeset != '\0' ? codeset : "ASCII";
    ::freelocale(locale);
    return charset;
}

// Read once: the environment stays as it is while the program runs.
const std::string& systemCharset() {
    static const std::string charset = readSystemCharset();
    return charset;
}

// One name for each character set, the one handed to iconv: every Shift-JIS
// name is CP932 (whose 0x5C is the backslash), and two names of one set are
// the same name, so that a text is known to stay in its set. Empty: the
// system's.
std::string iconvName(std::string_view charset) {
    const std::string name = charset.empty() ? systemCharset() : std::string(charset);
    if (codePageNamed(name) == CodePage::ShiftJis)
        return "CP932";
    const std::string upper = upperCase(name);
    if (upper == "UTF8")
        return "UTF-8";
    if (upper == "US-ASCII" || upper == "ANSI_X3.4-1968")
        return "ASCII";
    if (upper.starts_with("ISO8859-"))
        return "ISO-" + upper.substr(3);
    return upper;
}

// The character set of a record that names none this system knows: the
// system's when its code page is the one the record is read in, else the
// common set of that code page.
std::string charsetReadIn(CodePage codePage) {
    const std::string system = iconvName("");
    const CodePage systemPage =
        codePageNamed(system) == CodePage::ShiftJis ? CodePage::ShiftJis : CodePage::SingleByte;
    if (codePage == systemPage)
        return system;
    return codePage == CodePage::ShiftJis ? "CP932" : "UTF-8";
}

// ---------------------------------------------------------------------------
// Typed texts carried into the record's character set with iconv. A byte that
// begins no character, a character cut off by the end of the text, and a
// character the record's set lacks each become "?": nothing is dropped, and no
// half character can take the value's closing "]" along.

constexpr const char* codePoints = "UTF-32LE";
const std::string questionMarkPoint("?\0\0\0", 4);

class Iconv {
  public:
    Iconv(const std::string& to, const std::string& from)
        : m_handle(::iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (opened())
            ::iconv_close(m_handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool opened() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    /// Converts what it can; false, with errno telling why, where it stops.
    bool convert(char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
        return ::iconv(m_handle, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
    }
    /// Back to the initial state after a stop.
    void reset() { ::iconv(m_handle, nullptr, nullptr, nullptr, nullptr); }

  private:
    iconv_t m_handle;
};

// A text as its set reads it: runs of whole characters, each with the code
// points it stands for, and between them the spots that are no character.
struct Piece {
    bool valid;
    std::string bytes;  // a run of whole characters, as written
    std::string points; // their code points, UTF-32LE
};

std::vector<Piece> readCharacters(std::string_view text, Iconv& decoder) {
    std::vector<Piece> pieces;
    std::string input(text);
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* const runStart = in;
        std::string points(4 * inLeft + 16, '\0');
        char* out = points.data();
        size_t outLeft = points.size();
        const bool finished = decoder.convert(in, inLeft, out, outLeft);
        const int error = errno;
        points.resize(points.size() - outLeft);
        pieces.push_back({true, std::string(runStart, in), points});
        if (finished || error == E2BIG)
            continue;
        pieces.push_back({false, {}, {}});
        if (error == EINVAL) // a character cut off by the end
            break;
        ++in; // a byte that begins no character
        --inLeft;
        decoder.reset();
    }
    return pieces;
}

// Code points written in the encoder's set; a point the set lacks is written
// as "?".
std::string writtenCharacters(std::string points, Iconv& encoder) {
    std::string out;
    char* in = points.data();
    size_t inLeft = points.size();
    while (inLeft > 0) {
        char buffer[1024];
        char* written = buffer;
        size_t room = sizeof buffer;
        const bool finished = encoder.convert(in, inLeft, written, room);
        const int error = errno;
        out.append(buffer, static_cast<size_t>(written - buffer));
        if (finished || error == E2BIG)
            continue;
        std::copy(questionMarkPoint.begin(), questionMarkPoint.end(), in);
        encoder.reset();
    }
    return out;
}

// `text`, typed in the set `from`, as the set `to` writes it. Within one set
// the valid bytes stay exactly as typed. A set iconv does not know leaves the
// text as it is.
std::string inCharset(std::string_view text, std::string_view from, std::string_view to) {
    const std::string source = iconvName(from);
    const std::string target = iconvName(to);
    Iconv decoder(codePoints, source);
    if (!decoder.opened())
        return std::string(text);
    const std::vector<Piece> pieces = readCharacters(text, decoder);
    if (source == target) {
        std::string out;
        for (const Piece& piece : pieces)
            out += piece.valid ? piece.bytes : "?";
        return out;
    }
    Iconv encoder(target, codePoints);
    if (!encoder.opened())
        return std::string(text);
    std::string points;
    for (const Piece& piece : pieces)
        points += piece.valid ? piece.points : questionMarkPoint;
    return writtenCharacters(points, encoder);
}

// `text` as the content of an SGF value: "\" and "]" escaped. A double-byte
// character goes in whole, unescaped, since its second byte is no escape or
// bracket; a lead byte that ends the text is half a character that would take
// the closing "]" along, so it is left out.
std::string sgfEscaped(std::string_view text, CodePage codePage) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isLeadByte(codePage, c)) {
            if (i + 1 < text.size())
                out += text.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '\\' || c == ']')
            out += '\\';
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The root node

// The ";" of the first "(" whose next byte other than a blank is ";". Only
// characters are told apart here, not values.
std::optional<size_t> openingSemicolon(std::string_view text, CodePage codePage) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (isLeadByte(codePage, text[i])) {
            ++i;
            continue;
        }
        if (text[i] != '(')
            continue;
        size_t next = i + 1;
        while (next < text.size() && isBlank(text[next]))
            ++next;
        if (next < text.size() && text[next] == ';')
            return next;
    }
    return std::nullopt;
}

// The content of the value whose "[" is at `open`, up to its closing "]";
// nothing when the text ends first.
std::optional<std::string> valueAt(std::string_view text, size_t open, CodePage codePage) {
    SgfReader reader(codePage);
    reader.read(text[open]);
    for (size_t i = open + 1; i < text.size(); ++i) {
        reader.read(text[i]);
        if (reader.atRest())
            return std::string(text.substr(open + 1, i - open - 1));
    }
    return std::nullopt;
}

// The character set a CA value names: its backslashes dropped, blanks around
// it trimmed.
std::string charsetNameIn(std::string_view value) {
    std::string name;
    for (char c : value)
        if (c != '\\')
            name += c;
    return std::string(trimmed(name));
}

struct RootNode {
    size_t opening = 0;                     // the ";" that opens it
    std::optional<size_t> end;              // the ";" that opens the second node
    std::vector<std::string> tags;          // the properties it holds
    std::optional<std::string> charsetName; // what its first CA names, when that value closes

    bool holds(std::string_view tag) const {
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    }
};

// The root node as read in `codePage`: it ends at the first ";" outside values.
// A property's tag is the two bytes right before the "[" of its first value,
// when both are outside values, single characters and behind the opening; a
// longer identifier counts by its last two letters.
std::optional<RootNode> rootNode(std::string_view text, CodePage codePage) {
    const std::optional<size_t> opening = openingSemicolon(text, codePage);
    if (!opening)
        return std::nullopt;
    RootNode root;
    root.opening = *opening;
    bool charsetSeen = false;
    SgfReader reader(codePage);
    using Role = SgfReader::Role;
    Role before = Role::InValue, twoBefore = Role::InValue; // nothing behind the opening
    for (size_t i = *opening + 1; i < text.size(); ++i) {
        const Role role = reader.read(text[i]);
        if (role == Role::Plain && text[i] == ';') {
            root.end = i;
            break;
        }
        if (role == Role::ValueOpen && before == Role::Plain && twoBefore == Role::Plain) {
            const std::string tag(text.substr(i - 2, 2));
            root.tags.push_back(tag);
            if (tag == "CA" && !charsetSeen) {
                charsetSeen = true;
                if (const std::optional<std::string> value = valueAt(text, i, codePage))
                    root.charsetName = charsetNameIn(*value);
            }
        }
        twoBefore = before;
        before = role;
    }
    return root;
}

// How a record is read: in the options' code page, unless its root node, read
// so, names another in its first CA; then the record is read in that one. The
// CA that chose the code page also names the character set the typed texts go
// in, so that they are escaped by the rules of the set they are written in.
struct RecordReading {
    CodePage codePage;
    std::string charset; // iconv's name
    RootNode root;
};

std::optional<RecordReading> readRecord(std::string_view text, CodePage loadedIn) {
    const std::optional<RootNode> asLoaded = rootNode(text, loadedIn);
    if (!asLoaded)
        return std::nullopt;
    const std::optional<std::string>& named = asLoaded->charsetName;
    const std::optional<CodePage> namedPage = named ? codePageNamed(*named) : std::nullopt;
    if (!namedPage)
        return RecordReading{loadedIn, charsetReadIn(loadedIn), *asLoaded};
    const std::optional<RootNode> asNamed =
        *namedPage == loadedIn ? asLoaded : rootNode(text, *namedPage);
    if (!asNamed)
        return std::nullopt;
    return RecordReading{*namedPage, iconvName(*named), *asNamed};
}

// ---------------------------------------------------------------------------
// The root additions: the options as properties, each on a line of its own,
// each but the comment only where the root node lacks it.

char goDigit(const ConversionOptions& options) {
    return static_cast<char>('0' + (options.number ? 0 : 2) + (options.advancemoves ? 1 : 0));
}

std::string rootAdditions(const RecordReading& reading, const ConversionOptions& options) {
    const RootNode& root = reading.root;
    const auto typed = [&](const std::string& text) {
        return sgfEscaped(inCharset(text, options.typedTextCharset, reading.charset),
                          reading.codePage);
    };
    const bool clickable = options.applet == Applet::Quillamy && options.clickable;
    const bool startsElsewhere = options.startupNumber != "1" || options.startupMoves != "0";

    std::string additions;
    if (!root.holds("GO"))
        additions += crlf + "GO[" + goDigit(options) + "]";
    if (clickable && !root.holds("CL"))
        additions += crlf + (options.freeclick ? "CL[1]" : "CL[2]");
    if (clickable && options.askstyle && !root.holds("QS"))
        additions += crlf + "QS[1]";
    if (clickable && options.nextWhite && !root.holds("NE"))
        additions += crlf + "NE[W]";
    if (startsElsewhere && !root.holds("AS"))
        additions +=
            crlf + "AS[" + typed(options.startupMoves) + "," + typed(options.startupNumber) + "]";
    if (!options.startupMessage.empty())
        additions += crlf + "C[" + typed(options.startupMessage) + "]";
    return additions;
}

// ---------------------------------------------------------------------------
// The move part: its line breaks dropped, its nodes laid out ten to a line

// Drops each CR LF and each lone LF that stands outside values between
// characters; those inside values are part of the value and stay.
std::string withoutLineBreaks(std::string_view moves, CodePage codePage) {
    std::string out;
    SgfReader reader(codePage);
    for (size_t i = 0; i < moves.size(); ++i) {
        if (reader.atRest() && moves[i] == '\n')
            continue;
        if (reader.atRest() && moves.substr(i, 2) == crlf) {
            ++i;
            continue;
        }
        reader.read(moves[i]);
        out += moves[i];
    }
    return out;
}

// Whether the node whose ";" is at `node` is the game's last: the byte six
// places on is a ")" outside values.
bool closesSixBytesOn(std::string_view moves, size_t node, CodePage codePage) {
    if (node + nodeLength >= moves.size())
        return false;
    SgfReader reader(codePage);
    SgfReader::Role role = reader.read(moves[node]);
    for (size_t i = node + 1; i <= node + nodeLength; ++i)
        role = reader.read(moves[i]);
    return moves[node + nodeLength] == ')' && role == SgfReader::Role::Plain;
}

// Where the line break after the node at `node` goes: six bytes behind its
// ";", or the first place after that where a break changes no value, splits no
// character and parts no letter from what follows; the end of the moves when
// there is none, unless they end inside a value or a character, which would
// take the break in.
std::optional<size_t> breakPlaceAfter(std::string_view moves, size_t node, CodePage codePage) {
    SgfReader reader(codePage);
    for (size_t i = node; i < moves.size(); ++i) {
        reader.read(moves[i]);
        if (i + 1 >= node + nodeLength && reader.atRest() && !isAsciiLetter(moves[i]))
            return i + 1;
    }
    if (!reader.atRest())
        return std::nullopt;
    return moves.size();
}

// A line break after every tenth node, counting each ";" outside values, until
// the node that a ")" six bytes on shows to be the last. Each break goes in as
// soon as its node is counted, so that the looks six bytes on from the nodes
// after it see it, as they would in the laid-out text.
std::string laidOutTenToALine(std::string moves, CodePage codePage) {
    SgfReader reader(codePage);
    int nodes = 0;
    size_t countFrom = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        const bool structure = reader.atRest();
        reader.read(moves[i]);
        if (!structure || moves[i] != ';' || i < countFrom)
            continue;
        if (closesSixBytesOn(moves, i, codePage))
            break;
        if (++nodes < nodesPerLine)
            continue;
        nodes = 0;
        countFrom = i + countAgainAfter;
        if (const std::optional<size_t> place = breakPlaceAfter(moves, i, codePage))
            moves.insert(*place, crlf);
    }
    return moves;
}

// ---------------------------------------------------------------------------
// The page

// The record and the option texts stand in attribute values and text: these
// four bytes would end or open markup there.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The applet tag, as the applets' pages have always written it: no blank
// before WIDTH, the width and height unquoted.
std::string appletTag(const ConversionOptions& options) {
    return "<APPLET CODEBASE=\"" + htmlEscaped(options.codebase) + "\" CODE=\"" +
           htmlEscaped(options.appletClass) + "\"WIDTH=" + htmlEscaped(options.width) +
           " HEIGHT=" + htmlEscaped(options.height) + ">";
}

} // namespace

std::string loadedText(std::string_view bytes, CodePage codePage) {
    return withNormalisedLineBreaks(cutAtFirstNul(bytes), codePage);
}

std::optional<std::string> reworkedRecord(std::string_view record,
                                          const ConversionOptions& options) {
    const std::optional<RecordReading> reading = readRecord(record, options.codePage);
    if (!reading || !reading->root.end)
        return std::nullopt;
    const size_t afterOpening = reading->root.opening + 1;
    const size_t headerEnd = *reading->root.end;
    const std::string_view moves = record.substr(headerEnd);
    return std::string(record.substr(0, afterOpening)) + rootAdditions(*reading, options) +
           std::string(record.substr(afterOpening, headerEnd - afterOpening)) +
           laidOutTenToALine(withoutLineBreaks(moves, reading->codePage), reading->codePage) + crlf;
}

// Twelve lines, each ending in CR LF; the eighth is the record, which ends in
// CR LF itself when reworked.
std::string page(std::string_view sourceName, std::string_view sourceBytes,
                 const ConversionOptions& options) {
    const std::string loaded = loadedText(sourceBytes, options.codePage);
    const std::string record = reworkedRecord(loaded, options).value_or(loaded);
    const std::string lines[] = {
        "<HTML>",
        "<HEAD>",
        "<TITLE>" + htmlEscaped(sourceName) + "</TITLE>",
        "</HEAD>",
        "<BODY BGCOLOR=\"#" + htmlEscaped(options.backgroundColour) + "\">",
        appletTag(options),
        "<PARAM NAME=\"moves\" VALUE=\"",
        htmlEscaped(record),
        "\">",
        "</APPLET>",
        "</BODY>",
        "</HTML>",
    };
    std::string out;
    for (const std::string& line : lines)
        out += line + crlf;
    return out;
}

} // namespace plain
