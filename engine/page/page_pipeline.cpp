/*
 * Chains a record's way into its page: the record pipeline feeds the add-ons tap, or the escaper
 * directly, and the escaper feeds the assembler. Members are built in declaration order, so each
 * stage exists before the one that takes a reference to it.
 */
#include "page/page_pipeline.h"

namespace tervanil {
namespace {

ByteSink& tapOr(std::optional<AddOnsTap>& tap, PageAddOns* addOns, ByteSink& next) {
    if (!addOns)
        return next;
    tap.emplace(*addOns, next);
    return *tap;
}

} // namespace

PagePipeline::PagePipeline(std::string_view sourceName, const ConversionOptions& options,
                           std::string_view tag, PageAddOns* addOns, ByteSink& out,
                           bool secondThread)
    : m_page(sourceName, options, tag, addOns, out), m_escaper(m_page),
      m_handoff(secondThread ? std::make_unique<ThreadHandoff>() : nullptr),
      m_record(options, tapOr(m_tap, addOns, m_escaper), m_handoff.get()) {
    // The head goes out once the code page is known, before the record.
    if (addOns)
        m_record.rework().onSettled([this, addOns](const RecordFacts& facts) {
            // The add-ons learn the code page before the head goes out, so the head lines they
            // give can name it.
            addOns->recordStarts(facts.readIn, facts.namedCharset);
            m_page.start();
        });
}

PagePipeline::~PagePipeline() {
    if (m_handoff)
        m_handoff->abandon();
}

void PagePipeline::finish() {
    m_record.finish();
    if (m_handoff)
        m_handoff->finishAndWait();
}

} // namespace tervanil
