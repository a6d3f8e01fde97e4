#include "page/page.h"

#include "stream/byte_set.h"
#include "text/html_escape.h"

namespace tervanil {
namespace {

// The bytes that HTML needs escaped in the page's lines.
const ByteSet& htmlSpecials() {
    static const ByteSet specials(doubleQuotedSpecials, CodePage::SingleByte);
    return specials;
}

} // namespace

std::string appletTag(const ConversionOptions& options) {
    return "<APPLET CODEBASE=\"" + htmlEscapedForDoubleQuotes(options.codebase) + "\" CODE=\"" +
           htmlEscapedForDoubleQuotes(options.appletClass) +
           "\"WIDTH=" + htmlEscapedForDoubleQuotes(options.width) +
           " HEIGHT=" + htmlEscapedForDoubleQuotes(options.height) + ">";
}

std::string pageLinesBeforeRecord(std::string_view sourceName, const ConversionOptions& options,
                                  std::string_view tag, std::string_view headLines) {
    std::string lines = "<HTML>\r\n<HEAD>\r\n";
    lines.append(headLines);
    lines += "<TITLE>" + htmlEscapedForDoubleQuotes(sourceName) + "</TITLE>\r\n";
    lines += "</HEAD>\r\n";
    lines += "<BODY BGCOLOR=\"#" + htmlEscapedForDoubleQuotes(options.backgroundColour) + "\">\r\n";
    lines.append(tag).append("\r\n");
    lines += "<PARAM NAME=\"moves\" VALUE=\"\r\n";
    return lines;
}

std::string pageLinesAfterRecord(std::string_view block) {
    // The record is one line of the page: CR LF follows it, whether or not it
    // ends with one itself.
    std::string lines = "\r\n\">\r\n";
    lines.append(block);
    lines += "</APPLET>\r\n</BODY>\r\n</HTML>\r\n";
    return lines;
}

void HtmlEscaper::feed(std::string_view bytes) {
    const ByteSet& specials = htmlSpecials();
    size_t special = specials.find(bytes, 0);
    // A chunk without any goes on as it came, without a copy.
    if (special == bytes.size()) {
        if (!bytes.empty())
            m_next.feed(bytes);
        return;
    }
    // The output has room for the rest of the chunk and some references; when
    // that is used up, what is written goes on and the room is made again.
    const auto makeRoom = [&](size_t from) { m_out.start(bytes.size() - from + referenceRoom); };
    makeRoom(0);
    size_t runStart = 0;
    for (; special < bytes.size(); special = specials.find(bytes, special + 1)) {
        const std::string_view reference = htmlReference(bytes[special]);
        if (m_out.room() < bytes.size() - runStart + reference.size()) {
            m_next.feed(m_out.text());
            makeRoom(runStart);
        }
        m_out.copyRun(bytes, runStart, special);
        m_out.add(reference);
        runStart = special + 1;
    }
    m_out.copyRun(bytes, runStart, bytes.size());
    m_next.feed(m_out.text());
}

PageAssembler::PageAssembler(std::string_view sourceName, const ConversionOptions& options,
                             std::string_view tag, PageAddOns* addOns, ByteSink& out)
    : m_sourceName(sourceName), m_options(options), m_tag(tag), m_addOns(addOns), m_out(out) {}

void PageAssembler::start() {
    if (m_headWritten)
        return;
    m_headWritten = true;
    const std::string headLines = m_addOns ? m_addOns->headLines() : std::string();
    m_out.feed(pageLinesBeforeRecord(m_sourceName, m_options, m_tag, headLines));
}

void PageAssembler::feed(std::string_view bytes) {
    start();
    m_out.feed(bytes);
}

void PageAssembler::finish() {
    start();
    const std::string block = m_addOns ? m_addOns->blockBeforeAppletEnd() : std::string();
    m_out.feed(pageLinesAfterRecord(block));
    m_out.finish();
}

} // namespace tervanil
