// Fuzzes the page: the reference's page follows the twelve-line layout with
// the record, HTML-escaped, as its eighth line; the engine's stages, fed the
// source in chunks of a size the input picks, down to one byte, and on one
// thread or two as it picks, give that page byte for byte.

#include "fuzzer_common.h"
#include "streamed_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzing;
    const std::string_view bytes = bytesOf(data, size);
    const Input input = decodeInput(bytes);
    const ConversionOptions& options = input.options;

    const std::string loaded = plain::loadedText(input.record, options.codePage);
    const std::optional<std::string> reworked = plain::reworkedRecord(loaded, options);
    const std::string page = plain::page(input.sourceName, input.record, options);
    checkPage(page, input, reworked ? *reworked : loaded);

    const Feeding feeding = feedingOf(bytes);
    checkSame(streamedPage(input.sourceName, input.record, options, feeding.chunkSize,
                           feeding.secondThread),
              page, "the streamed page is the reference's");
    return 0;
}
