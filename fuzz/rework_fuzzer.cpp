// Fuzzes the rework, over arbitrary records and typed option texts: the
// reference's rework keeps what it promises (the additions behind the opening,
// the typed texts closed in their values, line breaks moved only outside
// values), the streamed rework fed in chunks of a size the input picks gives
// the same record, and so does the record buffer's `ReworkRecord`.

#include "fuzzer_common.h"
#include "record/root_stage.h"
#include "record/text_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzing;
    const std::string_view bytes = bytesOf(data, size);
    const Input input = decodeInput(bytes);
    const ConversionOptions& options = input.options;

    const std::string loaded = plain::loadedText(input.record, options.codePage);
    const std::optional<std::string> reworked = plain::reworkedRecord(loaded, options);
    const std::string& record = reworked ? *reworked : loaded;
    checkRework(loaded, record, reworked.has_value(), options);

    tervanil::StringSink out;
    tervanil::RootCollector rework(options, out);
    feedInChunks(rework, loaded, feedingOf(bytes).chunkSize);
    checkSame(out.text(), record, "the streamed rework gives the reference's record");
    check(rework.facts().reworked == reworked.has_value(),
          "the rework says it reworked exactly when the reference does");

    tervanil::TextBuffer buffer;
    buffer.loadFromBytes(input.record, options.codePage);
    tervanil::ReworkRecord(buffer, options);
    checkSame(buffer.text(), record, "the record buffer's rework gives the reference's record");
    return 0;
}
