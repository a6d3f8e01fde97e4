#pragma once
// A record's whole way into its page, chained in one place: the record's
// stages -> (add-ons see the record) -> HTML-escaped -> the page's lines
// around it.

#include "page/page.h"
#include "record/record_pipeline.h"
#include "stream/byte_sink.h"
#include "tervanil/options.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tervanil {

/// Shows the add-ons a record's bytes on their way to the page.
class AddOnsTap : public ByteSink {
  public:
    AddOnsTap(PageAddOns& addOns, ByteSink& next) : m_addOns(addOns), m_next(next) {}
    void feed(std::string_view bytes) override {
        m_addOns.recordBytes(bytes);
        m_next.feed(bytes);
    }
    void finish() override {
        m_addOns.recordEnds();
        m_next.finish();
    }

  private:
    PageAddOns& m_addOns;
    ByteSink& m_next;
};

/// From a source file's bytes to its whole page, pushed to `out`. The add-ons
/// see the record on its way. With `secondThread`, the reflow and the stages
/// after it run on a thread of their own; the add-ons' hooks are then called
/// on either thread, one at a time.
class PagePipeline : public ByteSink {
  public:
    PagePipeline(std::string_view sourceName, const ConversionOptions& options,
                 std::string_view tag, PageAddOns* addOns, ByteSink& out,
                 bool secondThread = false);
    /// The second thread ends before the stages it works in go.
    ~PagePipeline() override;
    void feed(std::string_view bytes) override { m_record.feed(bytes); }
    void finish() override;
    bool wantsMore() const noexcept { return m_record.wantsMore(); }
    bool cutAtNul() const noexcept { return m_record.cutAtNul(); }
    const RecordFacts& facts() noexcept { return m_record.rework().facts(); }

  private:
    PageAssembler m_page;
    HtmlEscaper m_escaper;
    std::optional<AddOnsTap> m_tap;
    std::unique_ptr<ThreadHandoff> m_handoff;
    RecordPipeline m_record;
};

} // namespace tervanil
