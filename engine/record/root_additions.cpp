/*
 * Builds the text of the properties added to a root node. Each property starts with CR LF and is
 * skipped when the root already holds its tag. Typed option texts are transcoded to the record's
 * character set, then escaped as SGF values. Lead bytes are followed in the record's code page so
 * that escaping never splits a character.
 */
#include "record/root_additions.h"

#include "text/code_page.h"
#include "text/typed_text.h"

namespace tervanil {
namespace {

void appendSgfEscaped(std::string& out, std::string_view text, CodePage codePage) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The lead byte and its trail byte are copied together, unescaped, so a trail byte equal
        // to "\" or "]" takes no escape.
        if (isLeadByte(codePage, static_cast<unsigned char>(c))) {
            // A lead byte that ends the text is half a character: it would
            // take the value's closing "]" along, so it is left out.
            if (i + 1 < text.size()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c == '\\' || c == ']')
            out += '\\';
        out += c;
    }
}

} // namespace

std::string rootAdditions(const RootTags& present, const ConversionOptions& options,
                          std::string_view recordCharset) {
    // Typed texts go in the record's own character set.
    const auto typed = [&](const std::string& text) {
        return transcoded(text, options.typedTextCharset, recordCharset).bytes;
    };
    std::string additions;
    if (!present.go) {
        additions += "\r\nGO[";
        // GO's digit is built up from '0': plus 2 when numbering is off, plus 1 with advancemoves.
        // For example, numbering off with advancemoves on gives GO[3].
        additions +=
            static_cast<char>('0' + (options.number ? 0 : 2) + (options.advancemoves ? 1 : 0));
        additions += ']';
    }
    const bool interactive = options.applet == Applet::Quillamy && options.clickable;
    if (interactive && !present.cl)
        additions += options.freeclick ? "\r\nCL[1]" : "\r\nCL[2]";
    if (interactive && !present.qs && options.askstyle)
        additions += "\r\nQS[1]";
    if (interactive && options.nextWhite && !present.ne)
        additions += "\r\nNE[W]";
    // AS is added when either startup value differs from "1" and "0". Its value is the moves, then
    // the number.
    if ((options.startupNumber != "1" || options.startupMoves != "0") && !present.as) {
        additions += "\r\nAS[";
        appendSgfEscaped(additions, typed(options.startupMoves), options.codePage);
        additions += ',';
        appendSgfEscaped(additions, typed(options.startupNumber), options.codePage);
        additions += ']';
    }
    // C is added whenever a message is set, because no tag of the root is checked for it.
    if (!options.startupMessage.empty()) {
        additions += "\r\nC[";
        appendSgfEscaped(additions, typed(options.startupMessage), options.codePage);
        additions += ']';
    }
    return additions;
}

} // namespace tervanil
