#pragma once
// The page around a record: the applet tag, the twelve lines, and the HTML
// escaping of everything put into them (text/html_escape.h).

#include "stream/byte_sink.h"
#include "stream/chunk_output.h"
#include "tervanil/options.h"
#include "tervanil/run_events.h"
#include "text/code_page.h"

#include <string>
#include <string_view>

namespace tervanil {

/// The opening tag of the applet, its values HTML-escaped.
std::string appletTag(const ConversionOptions& options);

/// What a caller adds to a page beyond its twelve lines, and what it sees of
/// the record on its way into the page. Every hook does nothing by default.
class PageAddOns {
  public:
    virtual ~PageAddOns() = default;
    /// Before the record's first byte: the code page it is read in, and the
    /// CA value of its root node (empty when there is none).
    virtual void recordStarts(CodePage /*readIn*/, std::string_view /*namedCharset*/) {}
    /// The record's bytes as they go into the PARAM value, before HTML escaping.
    virtual void recordBytes(std::string_view /*bytes*/) {}
    virtual void recordEnds() {}
    /// Lines put right after "<HEAD>", each ending in CR LF. Asked after
    /// `recordStarts`, before the record's bytes.
    virtual std::string headLines() { return {}; }
    /// Lines put between the line that closes the PARAM and "</APPLET>", each
    /// ending in CR LF. Asked after `recordEnds`.
    virtual std::string blockBeforeAppletEnd() { return {}; }
    /// Once the page is written: adds what the add-ons learnt to its report.
    virtual void completeReport(PageReport& /*report*/) {}
};

/// Lines 1 to 7 of a page, each ending in CR LF, `headLines` after "<HEAD>".
std::string pageLinesBeforeRecord(std::string_view sourceName, const ConversionOptions& options,
                                  std::string_view tag, std::string_view headLines = {});

/// The CR LF that ends the record's line, then lines 9 to 12, `block` before
/// "</APPLET>".
std::string pageLinesAfterRecord(std::string_view block = {});

/// HTML-escapes a stream: & " < > become character references, all else goes
/// on unchanged. A chunk with any of them goes on as one piece, so that the
/// page's writer is not handed the runs between them one by one.
class HtmlEscaper : public ByteSink {
  public:
    explicit HtmlEscaper(ByteSink& next) : m_next(next) {}
    void feed(std::string_view bytes) override;
    void finish() override { m_next.finish(); }

  private:
    static constexpr size_t referenceRoom = 4096;
    ByteSink& m_next;
    ChunkOutput m_out;
};

/// The last stage of a page: the record, already escaped, goes out between
/// the page's lines before and after it. The lines before it go out at the
/// record's first byte (or at its end, when it is empty), once the add-ons
/// know the code page the record is read in.
class PageAssembler : public ByteSink {
  public:
    PageAssembler(std::string_view sourceName, const ConversionOptions& options,
                  std::string_view tag, PageAddOns* addOns, ByteSink& out);
    /// Writes the lines before the record, if not yet written.
    void start();
    void feed(std::string_view bytes) override;
    void finish() override;

  private:
    std::string_view m_sourceName;
    const ConversionOptions& m_options;
    std::string_view m_tag;
    PageAddOns* m_addOns;
    ByteSink& m_out;
    bool m_headWritten = false;
};

} // namespace tervanil
