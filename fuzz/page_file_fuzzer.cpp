// Fuzzes the file road: a source written to a folder and converted by
// `WritePage` leaves the reference's page in the output folder and nothing
// else there; with the diagram, or the viewer as the input picks, the page on
// file is the one the same add-ons make in memory, which reads the source
// file's bytes for the charset it names.

#include "fuzzer_common.h"
#include "page/page_fallback.h"
#include "run/conversion_run.h"
#include "streamed_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzing;
    const std::string_view bytes = bytesOf(data, size);
    const Input input = decodeInput(bytes);
    const ConversionOptions& options = input.options;
    const std::string page = plain::page(input.sourceName, input.record, options);
    const std::string pageName = tervanil::pageName(input.sourceName);

    const WorkFolder work;
    const std::filesystem::path output = work.path() / "out";
    std::filesystem::create_directory(output);
    writeFile(work.path() / input.sourceName, input.record);
    tervanil::WritePage(work.path(), input.sourceName, tervanil::appletTag(options), output,
                        options);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(output))
        written.push_back(entry.path().filename().native());
    check(written == std::vector<std::string>{pageName}, "a save leaves the page and nothing else");
    checkSame(readFile(output / pageName), page, "the page file is the reference's page");

    ConversionOptions withFallback = options;
    withFallback.fallback =
        feedingOf(bytes).viewer ? tervanil::Fallback::Viewer : tervanil::Fallback::Diagram;
    const std::string sourcePath = (work.path() / input.sourceName).native();
    tervanil::FallbackAddOns onFile(sourcePath, input.sourceName, withFallback.fallback, true);
    tervanil::WritePage(work.path(), input.sourceName, tervanil::appletTag(withFallback), output,
                        withFallback, &onFile);
    const std::string fallbackPage = readFile(output / pageName);
    tervanil::FallbackAddOns inMemory(sourcePath, input.sourceName, withFallback.fallback, true);
    checkSame(
        fallbackPage,
        streamedPage(input.sourceName, input.record, withFallback, 64 * 1024, false, &inMemory),
        "the page with the fallback on file is the one made in memory");
    checkFallbackPage(fallbackPage, page);
    return 0;
}
