// Fuzzes the game reader and the fallback that browsers without applets get:
// the page with the diagram, or the viewer as the input picks, keeps every
// line of the plain page and adds a block in which nothing of the record is
// markup; that block, read while the record streams into the page in chunks,
// is the one a reader given the whole record at once makes.

#include "fuzzer_common.h"
#include "game_reading.h"
#include "page/diagram.h"
#include "page/page_fallback.h"
#include "sgf/game_trees.h"
#include "streamed_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzing;
    const std::string_view bytes = bytesOf(data, size);
    const Input input = decodeInput(bytes);
    const Feeding feeding = feedingOf(bytes);
    ConversionOptions options = input.options;
    options.fallback = feeding.viewer ? tervanil::Fallback::Viewer : tervanil::Fallback::Diagram;

    const std::string loaded = plain::loadedText(input.record, options.codePage);
    const std::optional<std::string> reworked = plain::reworkedRecord(loaded, options);
    const std::string& record = reworked ? *reworked : loaded;
    const std::string plainPage = plain::page(input.sourceName, input.record, input.options);

    // No source file here: the head names a charset by the record alone.
    tervanil::FallbackAddOns addOns("", input.sourceName, options.fallback, false);
    const std::string page =
        streamedPage(input.sourceName, input.record, options, feeding.chunkSize, false, &addOns);
    const std::string_view block = checkFallbackPage(page, plainPage);

    // The reader's chunks do not matter: whole, or byte by byte. A collection's
    // block also says how many games the record holds.
    const CodePage readIn = rootReading(loaded, options).codePage;
    tervanil::GameTrees games(readIn, false);
    games.feed(record);
    games.finish();
    for (const size_t chunk : {size_t(0), size_t(1)})
        checkSame(block,
                  tervanil::fallbackBlock(readInChunks(record, chunk, readIn), input.sourceName,
                                          options.fallback, games.count()),
                  "the block is the one the record read at once or byte by byte gives");
    return 0;
}
