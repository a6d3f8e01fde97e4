#pragma once
// What the fuzz targets share: reading an input (fuzz_input.h gives its
// layout), feeding a stage in chunks of a size the input picks, and the checks
// beyond "no crash" that hold each part of a record's road to the whole-buffer
// reference, read by the tests' own SGF reader. A broken check prints what it
// found and aborts, which libFuzzer and the replay both report.

#include "block_check.h"
#include "fuzz_input.h"
#include "record/record_rework.h"
#include "reference/plain_conversion.h"
#include "sgf_reference.h"
#include "stream/byte_sink.h"
#include "text/charset_names.h"
#include "text/typed_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <string_view>

namespace fuzzing {

using namespace testing_support;
using tervanil::CodePage;
using tervanil::ConversionOptions;

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "  near: %.*s\n",
                     static_cast<int>(std::min<size_t>(detail.size(), 400)), detail.data());
    std::abort();
}

inline void check(bool condition, const char* what, std::string_view detail = {}) {
    if (!condition)
        fail(what, detail);
}

// Fails with where the two texts part when they differ.
inline void checkSame(std::string_view got, std::string_view expected, const char* what) {
    if (got == expected)
        return;
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    std::fprintf(stderr, "at byte %zu of %zu, %zu expected\n", at, got.size(), expected.size());
    fail(what, got.substr(at > 40 ? at - 40 : 0, 80));
}

inline std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// How an input is fed to the stages: the byte in its middle picks the chunk
// size, 1 to 64, and the choices of the targets that have one.
struct Feeding {
    size_t chunkSize = 1;
    bool secondThread = false;
    bool viewer = false; // the viewer fallback rather than the diagram
};

inline Feeding feedingOf(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const auto picks = static_cast<unsigned char>(bytes[bytes.size() / 2]);
    return {1 + picks % 64u, (picks & 64) != 0, (picks & 128) != 0};
}

// Feeds a stage `bytes` in chunks of `chunkSize`, then ends its stream.
inline void feedInChunks(tervanil::ByteSink& stage, std::string_view bytes, size_t chunkSize) {
    for (size_t at = 0; at < bytes.size(); at += chunkSize)
        stage.feed(bytes.substr(at, std::min(chunkSize, bytes.size() - at)));
    stage.finish();
}

// A typed text in the character set of a record read in `codePage` that names
// `charset`: its transcoding has a table of its own; here it only has to close.
inline std::string typedInRecord(const std::string& text, const ConversionOptions& o,
                                 std::string_view charset, CodePage codePage) {
    return tervanil::transcoded(text, o.typedTextCharset,
                                tervanil::recordCharset(charset, codePage))
        .bytes;
}

// The additions the options call for at a root node holding `tags`, typed
// texts in the record's character set, escaped for `codePage`.
inline std::string expectedAdditions(const std::vector<std::string>& tags,
                                     const ConversionOptions& o, std::string_view charset,
                                     CodePage codePage) {
    const auto typed = [&](const std::string& text) {
        return typedInRecord(text, o, charset, codePage);
    };
    const auto has = [&tags](std::string_view tag) {
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    std::string additions;
    if (!has("GO"))
        additions += std::string("\r\nGO[") +
                     char('0' + (o.number ? 0 : 2) + (o.advancemoves ? 1 : 0)) + "]";
    const bool interactive = o.applet == tervanil::Applet::Quillamy && o.clickable;
    if (interactive && !has("CL"))
        additions += o.freeclick ? "\r\nCL[1]" : "\r\nCL[2]";
    if (interactive && o.askstyle && !has("QS"))
        additions += "\r\nQS[1]";
    if (interactive && o.nextWhite && !has("NE"))
        additions += "\r\nNE[W]";
    if ((o.startupNumber != "1" || o.startupMoves != "0") && !has("AS"))
        additions += "\r\nAS[" + escapedValue(typed(o.startupMoves), codePage) + "," +
                     escapedValue(typed(o.startupNumber), codePage) + "]";
    if (!o.startupMessage.empty())
        additions += "\r\nC[" + escapedValue(typed(o.startupMessage), codePage) + "]";
    return additions;
}

// The root node as the rework finds it, and the code page the record is read
// in: the options', then the one the record names, if it names another. The
// CA that chose the code page names the typed texts' character set.
struct RootReading {
    CodePage codePage;
    std::optional<RootNode> root;
    std::string charset;
};

inline RootReading rootReading(std::string_view loaded, const ConversionOptions& options) {
    RootReading reading{options.codePage, rootNodeOf(loaded, options.codePage), {}};
    if (reading.root && reading.root->charset) {
        reading.charset = *reading.root->charset;
        const std::optional<CodePage> named = tervanil::codePageNamed(*reading.root->charset);
        if (named && *named != reading.codePage) {
            reading.codePage = *named;
            reading.root = rootNodeOf(loaded, reading.codePage);
        }
    }
    return reading;
}

inline void checkRework(std::string_view loaded, std::string_view reworked, bool replaced,
                        const ConversionOptions& options) {
    // A rework needs a second node behind the root node.
    const auto [codePage, root, charset] = rootReading(loaded, options);
    const bool splits = root && root->end;
    check(replaced == splits, "the rework replaced the text exactly when it splits", loaded);
    if (!splits) {
        check(reworked == loaded, "a text without a root node stays as loaded", loaded);
        return;
    }
    check(reworked.ends_with("\r\n"), "a reworked record ends with CR LF", reworked);

    // The opening stays byte for byte and the additions follow right behind it.
    const size_t afterOpening = root->opening + 1;
    check(reworked.substr(0, afterOpening) == loaded.substr(0, afterOpening),
          "the text up to the opening \";\" is unchanged", reworked);
    const std::string additions = expectedAdditions(root->tags, options, charset, codePage);
    check(reworked.substr(afterOpening, additions.size()) == additions,
          "the additions stand right behind the opening", reworked.substr(afterOpening));

    // The additions are whole properties whose values are the typed texts.
    const std::optional<std::vector<std::string>> values = valuesOf(additions, codePage);
    check(values.has_value(), "every added value is closed", additions);
    if (!options.startupMessage.empty())
        check(!values->empty() && values->back() == typedInRecord(options.startupMessage, options,
                                                                  charset, codePage),
              "the added comment reads back as the typed message", additions);

    // Take the additions out, then compare without the line breaks outside
    // values: the rework adds and removes nothing else, inside values nothing.
    // The final CR LF is the record's line end, not a byte of its last value.
    std::string withoutAdditions(reworked.substr(0, afterOpening));
    withoutAdditions.append(reworked.substr(afterOpening + additions.size()));
    withoutAdditions.resize(withoutAdditions.size() - 2);
    const std::string flatReworked = withoutOutsideBreaks(withoutAdditions, afterOpening, codePage);
    const std::string flatLoaded = withoutOutsideBreaks(loaded, afterOpening, codePage);
    if (flatReworked != flatLoaded) {
        size_t at = 0;
        while (at < flatReworked.size() && at < flatLoaded.size() &&
               flatReworked[at] == flatLoaded[at])
            ++at;
        fail("the reworked record is the loaded one with line breaks outside values moved only",
             flatReworked.substr(at > 40 ? at - 40 : 0));
    }

    // The root header keeps its line breaks; every break behind it was put by
    // the reflow at a safe spot: outside values, not behind a letter.
    const size_t headerEnd = *root->end + additions.size();
    check(withoutAdditions.substr(0, *root->end) == loaded.substr(0, *root->end),
          "the root header is unchanged", reworked);
    ValueTracker tracker(codePage);
    for (size_t i = afterOpening + additions.size(); i < reworked.size(); ++i) {
        const bool settled = tracker.settled();
        if (i >= headerEnd && settled && reworked[i] == '\r' && i + 1 < reworked.size() &&
            reworked[i + 1] == '\n' && i + 4 < reworked.size())
            check(!isLetter(reworked[i - 1]), "a reflow break does not follow a letter",
                  reworked.substr(i > 20 ? i - 20 : 0, 40));
        tracker.step(static_cast<unsigned char>(reworked[i]));
    }
}

inline std::string expectedPageStart(const Input& input) {
    const ConversionOptions& o = input.options;
    return "<HTML>\r\n<HEAD>\r\n<TITLE>" + escapedHtml(input.sourceName) +
           "</TITLE>\r\n</HEAD>\r\n" + "<BODY BGCOLOR=\"#" + escapedHtml(o.backgroundColour) +
           "\">\r\n" + "<APPLET CODEBASE=\"" + escapedHtml(o.codebase) + "\" CODE=\"" +
           escapedHtml(o.appletClass) + "\"WIDTH=" + escapedHtml(o.width) +
           " HEIGHT=" + escapedHtml(o.height) + ">\r\n<PARAM NAME=\"moves\" VALUE=\"\r\n";
}

inline constexpr std::string_view pageEnd = "\r\n\">\r\n</APPLET>\r\n</BODY>\r\n</HTML>\r\n";

inline void checkPage(const std::string& page, const Input& input, std::string_view record) {
    const std::string start = expectedPageStart(input);
    check(page.starts_with(start), "the page's first seven lines follow the layout", page);
    check(page.ends_with(pageEnd), "the page's last four lines follow the layout", page);
    check(page.size() >= start.size() + pageEnd.size(), "the page holds its layout", page);
    const std::string_view line8 =
        std::string_view(page).substr(start.size(), page.size() - start.size() - pageEnd.size());
    const std::optional<std::string> decoded = decodedHtml(line8);
    check(decoded.has_value(), "the record in the page is HTML-escaped", line8);
    check(*decoded == record, "line 8, decoded, is the record buffer's text", line8);
}

// A page with the diagram or the viewer against the same page without: every
// line of the plain page stays, in order and byte for byte, with head lines
// added after "<HEAD>" and a block before "</APPLET>" in which nothing of the
// record or its name is markup. Gives that block.
inline std::string_view checkFallbackPage(std::string_view page, std::string_view plainPage) {
    const std::string_view opening = "<HTML>\r\n<HEAD>\r\n";
    const std::string_view closing = "</APPLET>\r\n</BODY>\r\n</HTML>\r\n";
    check(page.starts_with(opening) && page.ends_with(closing), "the page opens and closes as ever",
          page);
    const std::string viewport =
        "<META name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
    // The charset META names a set by a plain token of our own table (one
    // found from the record's bytes among them), or is not there.
    size_t headLinesEnd = 0;
    std::string head(opening);
    const std::string_view meta = "<META charset=\"";
    if (page.substr(opening.size()).starts_with(meta)) {
        const size_t nameStart = opening.size() + meta.size();
        const size_t nameEnd = page.find("\">\r\n", nameStart);
        const std::string_view name = nameEnd == std::string_view::npos
                                          ? std::string_view()
                                          : page.substr(nameStart, nameEnd - nameStart);
        const bool plain =
            !name.empty() && name.size() < 20 && std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
            });
        if (plain)
            head = page.substr(0, nameEnd + 4);
    }
    head += viewport;
    if (page.starts_with(head))
        headLinesEnd = head.size();
    check(headLinesEnd > 0, "the head lines are the charset and the viewport", page);
    const std::string_view middle =
        plainPage.substr(opening.size(), plainPage.size() - opening.size() - closing.size());
    check(page.substr(headLinesEnd, middle.size()) == middle,
          "every line of the plain page stays, in order", page);
    const std::string_view block = page.substr(
        headLinesEnd + middle.size(), page.size() - headLinesEnd - middle.size() - closing.size());
    const std::string fault = blockFault(block);
    check(fault.empty(), "nothing of the record reaches the fallback block unescaped", fault);
    return block;
}

// A folder for one input, in memory where the system has such a folder,
// removed with its contents when the input is done.
class WorkFolder {
  public:
    WorkFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tervanil-fuzz-XXXXXX").native();
        check(::mkdtemp(pattern.data()) != nullptr, "the fuzzer makes its work folder");
        m_path = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(file.good(), "the fuzzer writes its source file");
}

} // namespace fuzzing
