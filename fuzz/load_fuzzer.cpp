// Fuzzes the load: the cut at the first NUL and the line-break rule, streamed
// in chunks of a size the input picks, down to one byte, must give the
// reference's loaded text, as must the record buffer's whole-text load.

#include "fuzzer_common.h"
#include "record/load_stages.h"
#include "record/text_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzzing;
    const std::string_view bytes = bytesOf(data, size);
    const Input input = decodeInput(bytes);
    const CodePage codePage = input.options.codePage;
    const std::string loaded = plain::loadedText(input.record, codePage);

    tervanil::StringSink out;
    tervanil::LineBreakNormaliser normaliser(codePage, out);
    tervanil::NulCut cut(normaliser);
    feedInChunks(cut, input.record, feedingOf(bytes).chunkSize);
    checkSame(out.text(), loaded, "the streamed load gives the reference's text");
    check(cut.cut() == (input.record.find('\0') != std::string_view::npos),
          "the load is cut exactly where the record holds a NUL");

    // The text is what the load promises: no NUL, every line break CR LF.
    check(loaded.find('\0') == std::string::npos, "a loaded text holds no NUL", loaded);
    for (size_t at = 0; at < loaded.size(); ++at) {
        if (leadByte(codePage, static_cast<unsigned char>(loaded[at])))
            ++at;
        else if (loaded[at] == '\r')
            check(loaded.compare(at, 2, "\r\n") == 0, "a CR is followed by LF", loaded.substr(at));
        else if (loaded[at] == '\n')
            check(at > 0 && loaded[at - 1] == '\r', "an LF follows a CR", loaded.substr(at));
    }

    tervanil::TextBuffer buffer;
    buffer.loadFromBytes(input.record, codePage);
    checkSame(buffer.text(), loaded, "the record buffer's load gives the reference's text");
    return 0;
}
