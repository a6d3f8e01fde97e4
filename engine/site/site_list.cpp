/*
 * Reads and writes the site list file: a header line, then the written files' paths each ended by
 * a NUL with an empty path closing them, then the run's start time, the pages key and one memo per
 * record as counted fields. readSiteList accepts either header, keeps only plain paths, and keeps
 * every memo read before the first that fails. encodedSiteList writes the memos sorted by path, so
 * that equal lists give equal bytes. stampOf, coarseNow and memoHolds let a run decide, from file
 * stamps and the earlier run's start, whether a memo may stand for its page.
 */
#include "site/site_list.h"

#include "files/file_access.h"

#include <algorithm>
#include <charconv>
#include <sys/stat.h>

namespace tervanil {
namespace {

// Version 1 held the paths alone; its files are still read for them.
constexpr std::string_view listHeader = "tervanil-site 2\n";
// Both headers are the same length, so readSiteList skips either one with listHeader.size().
constexpr std::string_view firstListHeader = "tervanil-site 1\n";

// A path that names a file below the top, and nothing above or beside it.
bool isPlainPath(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
    // Checks each name between slashes; at the last name find gives npos, and substr takes the
    // rest. "a//b", "a/./b", "a/../b" and "a/b/" each hold an empty, "." or ".." name and are
    // refused.
    for (size_t start = 0;;) {
        const size_t slash = path.find('/', start);
        const std::string_view name = path.substr(start, slash - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::int64_t nanoseconds(const struct timespec& time) {
    // For example, tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Memos are fields one after another: a number as "N;", a text as "N:" and
// its N bytes, so that a text may hold any byte.
class FieldWriter {
  public:
    // 42 is written as "42;".
    void number(std::uint64_t value) {
        m_out += std::to_string(value);
        m_out += ';';
    }
    // Goes through the unsigned form: -1 is written as 18446744073709551615, and signedNumber's
    // cast on reading gives -1 back.
    void signedNumber(std::int64_t value) { number(static_cast<std::uint64_t>(value)); }
    void flag(bool value) { number(value ? 1 : 0); }
    // "a;b" is written as "3:a;b"; the count, not a terminator, ends the text.
    void text(std::string_view value) {
        m_out += std::to_string(value.size());
        m_out += ':';
        m_out += value;
    }
    std::string& out() { return m_out; }

  private:
    std::string m_out;
};

// Reads fields back; the first one that is not what it should be stops it.
class FieldReader {
  public:
    explicit FieldReader(std::string_view in) : m_in(in) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_in.empty(); }

    std::uint64_t number() { return counted(';'); }
    std::int64_t signedNumber() { return static_cast<std::int64_t>(number()); }
    bool flag() { return number() != 0; }
    // A size beyond the bytes left fails the reader rather than taking a short text.
    std::string text() {
        const std::uint64_t size = counted(':');
        if (!m_ok || size > m_in.size()) {
            m_ok = false;
            return {};
        }
        std::string value(m_in.substr(0, size));
        m_in.remove_prefix(size);
        return value;
    }

  private:
    // Digits followed at once by `end`: "12;x" gives 12 and leaves "x". A sign, no digits, a value
    // beyond 64 bits or a missing `end` fail; the input is then dropped, so atEnd turns true and
    // read loops stop.
    std::uint64_t counted(char end) {
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(m_in.data(), m_in.data() + m_in.size(), value);
        const size_t used = static_cast<size_t>(stop - m_in.data());
        if (error != std::errc() || used == m_in.size() || m_in[used] != end) {
            m_ok = false;
            m_in = {};
            return 0;
        }
        m_in.remove_prefix(used + 1);
        return value;
    }

    std::string_view m_in;
    bool m_ok = true;
};

// readStamp takes the same five fields in this order; the two must change together.
void writeStamp(FieldWriter& out, const FileStamp& stamp) {
    out.number(stamp.device);
    out.number(stamp.inode);
    out.number(stamp.size);
    out.signedNumber(stamp.modified);
    out.signedNumber(stamp.changed);
}

FileStamp readStamp(FieldReader& in) {
    FileStamp stamp;
    stamp.device = in.number();
    stamp.inode = in.number();
    stamp.size = in.number();
    stamp.modified = in.signedNumber();
    stamp.changed = in.signedNumber();
    return stamp;
}

// The card as the index shows it: the root comment is not kept.
void writeCard(FieldWriter& out, const GameCard& card) {
    // The same ten texts in the same order as readCard, then the move count.
    for (const std::string* text :
         {&card.event, &card.gameName, &card.black, &card.blackRank, &card.white, &card.whiteRank,
          &card.result, &card.date, &card.komi, &card.handicap})
        out.text(*text);
    out.number(card.moves);
}

GameCard readCard(FieldReader& in) {
    GameCard card;
    for (std::string* text :
         {&card.event, &card.gameName, &card.black, &card.blackRank, &card.white, &card.whiteRank,
          &card.result, &card.date, &card.komi, &card.handicap})
        *text = in.text();
    card.moves = in.number();
    return card;
}

// readMemo reads these fields in this order; any field added here must be added there at the same
// place.
void writeMemo(FieldWriter& out, const std::string& recordPath, const PageMemo& memo) {
    out.text(recordPath);
    out.text(memo.neighbours);
    writeStamp(out, memo.record);
    writeStamp(out, memo.page);
    writeStamp(out, memo.copy);
    const PageReport& report = memo.report;
    out.text(report.sourceName);
    out.text(report.pageName);
    out.flag(report.embeddedAsLoaded);
    out.flag(report.cutAtNul);
    out.text(report.namedCharset);
    out.flag(report.readInNamedCodePage);
    // Written as the enum's number; readMemo refuses any above CodePage::ShiftJis.
    out.number(static_cast<std::uint64_t>(report.readIn));
    // The text is written even when there is no charset, as an empty one, so the fields that
    // follow are at the same place either way.
    out.flag(report.foundCharset.has_value());
    out.text(report.foundCharset.value_or(""));
    out.flag(report.card.has_value());
    if (report.card)
        writeCard(out, *report.card);
    out.number(report.games);
    out.number(report.laterCards.size());
    for (const GameCard& card : report.laterCards)
        writeCard(out, card);
}

// Reads every field without checking between them, since a failed read only gives zeros or empty
// texts; the check at the end discards the whole memo.
std::optional<std::pair<std::string, PageMemo>> readMemo(FieldReader& in) {
    std::string recordPath = in.text();
    PageMemo memo;
    memo.neighbours = in.text();
    memo.record = readStamp(in);
    memo.page = readStamp(in);
    memo.copy = readStamp(in);
    PageReport& report = memo.report;
    report.sourceName = in.text();
    report.pageName = in.text();
    report.embeddedAsLoaded = in.flag();
    report.cutAtNul = in.flag();
    report.namedCharset = in.text();
    report.readInNamedCodePage = in.flag();
    const std::uint64_t readIn = in.number();
    if (readIn > static_cast<std::uint64_t>(CodePage::ShiftJis))
        return std::nullopt;
    report.readIn = static_cast<CodePage>(readIn);
    const bool found = in.flag();
    std::string foundCharset = in.text();
    if (found)
        report.foundCharset = std::move(foundCharset);
    if (in.flag())
        report.card = readCard(in);
    report.games = in.number();
    // A count beyond what is left stops at the first card that is not there.
    const std::uint64_t laterCards = in.number();
    for (std::uint64_t i = 0; i < laterCards && in.ok(); ++i)
        report.laterCards.push_back(readCard(in));
    if (!in.ok())
        return std::nullopt;
    return std::pair{std::move(recordPath), std::move(memo)};
}

// Empty where the file cannot be opened; a read error ends it with the bytes read so far.
std::string wholeFile(const std::string& path) {
    std::string text;
    RegularFileReader file(path);
    if (!file.isOpen())
        return text;
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        const std::optional<size_t> got = file.read(chunk.data(), chunk.size());
        if (!got || *got == 0)
            break;
        text.append(chunk, 0, *got);
    }
    return text;
}

} // namespace

std::optional<FileStamp> stampOf(const std::string& path, bool followLinks) {
    struct stat status {};
    // With lstat a symbolic link is not a regular file, so it has no stamp.
    if ((followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

SiteList readSiteList(const std::string& path) {
    SiteList list;
    const std::string text = wholeFile(path);
    // A version 1 list yields its paths only, with no start, key or memos.
    const bool first = text.starts_with(firstListHeader);
    if (!first && !text.starts_with(listHeader))
        return list;
    std::string_view rest = std::string_view(text).substr(listHeader.size());
    // The paths, each ended by a NUL; an empty one ends them.
    for (size_t end; (end = rest.find('\0')) != std::string_view::npos;) {
        const std::string_view file = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (file.empty())
            break;
        if (isPlainPath(file))
            list.files.emplace_back(file);
    }
    if (first)
        return list;
    FieldReader in(rest);
    list.started = in.signedNumber();
    list.pagesKey = in.text();
    // When the start or key cannot be read the reader has failed and no memo is read. A later memo
    // for the same path replaces an earlier one.
    while (in.ok() && !in.atEnd()) {
        std::optional<std::pair<std::string, PageMemo>> memo = readMemo(in);
        if (!memo)
            break;
        list.memos.insert_or_assign(std::move(memo->first), std::move(memo->second));
    }
    return list;
}

std::string encodedSiteList(const SiteList& list) {
    FieldWriter out;
    // Starts the text with the header, so every field follows it.
    out.out() = listHeader;
    for (const std::string& file : list.files) {
        out.out() += file;
        out.out() += '\0';
    }
    // The empty path that ends the paths for readSiteList.
    out.out() += '\0';
    out.signedNumber(list.started);
    out.text(list.pagesKey);
    // In the records' order by path, so that an unchanged list has the same bytes.
    std::vector<const std::pair<const std::string, PageMemo>*> memos;
    memos.reserve(list.memos.size());
    for (const auto& memo : list.memos)
        memos.push_back(&memo);
    // The memos' map has no order of its own; sorting by path gives the same bytes for the same
    // memos.
    std::sort(memos.begin(), memos.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* memo : memos)
        writeMemo(out, memo->first, memo->second);
    return std::move(out.out());
}

// Any missing stamp fails the memo. With started 1000, a record modified at 1000 fails, as the
// time is not older than the start; at 999 it may hold.
bool memoHolds(const PageMemo& memo, std::int64_t started, std::string_view neighbours,
               const std::optional<FileStamp>& record, const std::optional<FileStamp>& page,
               const std::optional<FileStamp>& copy) {
    // A record changed within the clock's tick in which the run began may
    // show a time no later than an earlier change: only older ones count.
    return memo.neighbours == neighbours && record && page && copy && *record == memo.record &&
           *page == memo.page && *copy == memo.copy && record->modified < started &&
           record->changed < started;
}

// Reads the coarse real-time clock, the one the header counts on for stamping files, so that its
// time compares with the stamps' times.
std::int64_t coarseNow() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

} // namespace tervanil
