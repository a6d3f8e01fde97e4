#include "record/record_rework.h"

#include "record/root_stage.h"

namespace tervanil {

std::optional<std::string> detail::reworkedRecord(std::string_view record,
                                                  const ConversionOptions& options) {
    StringSink out;
    RootCollector rework(options, out);
    rework.feed(record);
    rework.finish();
    if (!rework.facts().reworked)
        return std::nullopt;
    return std::move(out.text());
}

bool ReworkRecord(TextBuffer& recordBuffer, const ConversionOptions& options) {
    std::optional<std::string> reworked = detail::reworkedRecord(recordBuffer.text(), options);
    if (!reworked)
        return false;
    // The buffer gets the record as one added line, which brings the final CR LF.
    reworked->resize(reworked->size() - 2);
    recordBuffer.clear();
    recordBuffer.addLine(std::move(*reworked));
    return true;
}

} // namespace tervanil
