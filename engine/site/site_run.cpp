#include "tervanil/site.h"

#include "files/changed_file.h"
#include "page/diagram.h"
#include "page/page_fallback.h"
#include "page/viewer_script.h"
#include "run/conversion_run.h"
#include "site/index_script.h"
#include "site/site_list.h"
#include "tervanil/run_index.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tervanil {
namespace {

constexpr size_t copyChunk = 256 * 1024;

// "../" for each folder between a page in `folder` and the site's top.
std::string upToTop(std::string_view folder) {
    if (folder.empty())
        return {};
    std::string up = "../";
    for (char c : folder)
        if (c == '/')
            up += "../";
    return up;
}

std::string pagePath(const SiteRecord& record) {
    const std::string path = record.path();
    return pageName(path);
}

// What shapes every page besides its record and neighbours: the program
// that makes them (a rebuilt or upgraded one makes them again) and every
// option. A new option must join this key, or a changed value of it would
// leave the pages of the run before.
std::string pagesKeyOf(const ConversionOptions& options) {
    std::string key = "program ";
    if (const std::optional<FileStamp> program = stampOf("/proc/self/exe", true))
        key += std::to_string(program->size) + " " + std::to_string(program->modified);
    const auto add = [&key](std::string_view value) {
        key += '\0';
        key += value;
    };
    for (const int value :
         {static_cast<int>(options.applet), static_cast<int>(options.fallback),
          static_cast<int>(options.clickable), static_cast<int>(options.freeclick),
          static_cast<int>(options.nextWhite), static_cast<int>(options.askstyle),
          static_cast<int>(options.advancemoves), static_cast<int>(options.number),
          static_cast<int>(options.codePage)})
        add(std::to_string(value));
    for (const std::string* text :
         {&options.width, &options.height, &options.codebase, &options.appletClass,
          &options.backgroundColour, &options.startupNumber, &options.startupMoves,
          &options.startupMessage, &options.typedTextCharset})
        add(*text);
    return key;
}

// The links of a page that name other pages: what its neighbours change.
std::string neighboursOf(const SiteLinks& links) {
    return links.previous + '\0' + links.next;
}

// Passes a page's bytes to a file that is only written where they change.
class ChangedFileSink : public ByteSink {
  public:
    explicit ChangedFileSink(ChangedFileWriter& file) : m_file(file) {}
    void feed(std::string_view bytes) override { m_file.write(bytes); }
    void finish() override {}

  private:
    ChangedFileWriter& m_file;
};

class SiteRun {
  public:
    SiteRun(const std::filesystem::path& folder, const SiteSources& sources,
            const std::filesystem::path& outputFolder, const ConversionOptions& options,
            SiteObserver* observer)
        : m_folder(folder.native().empty() ? std::string(".") : folder.native()),
          m_records(sources.records), m_output(outputFolder.native()), m_options(options),
          m_observer(observer), m_tag(appletTag(options)) {}
    ~SiteRun() {
        if (m_lock >= 0)
            ::close(m_lock);
    }
    SiteRun(const SiteRun&) = delete;
    SiteRun& operator=(const SiteRun&) = delete;

    void run() {
        // Before any record is read: a record changed after it may still
        // show this time, and its memo is not trusted (site_list.h).
        const std::int64_t started = coarseNow();
        makeOutputFolder();
        lock();
        planFiles();
        SiteList earlier = readSiteList(inOutput(siteListName));
        // Until the run has ended, the list names what it may write as well
        // as what earlier runs wrote, so that a run cut short leaves nothing
        // the next one would not know to remove. The earlier memos stay true
        // meanwhile: a page or copy this run writes no longer has its stamp.
        const std::vector<std::string> earlierFiles = std::move(earlier.files);
        earlier.files = withStale(m_planned, earlierFiles);
        writeSiteList(earlier);
        if (earlier.pagesKey == m_pagesKey)
            m_earlier = std::move(earlier.memos);
        m_earlierStarted = earlier.started;
        makeFolders();
        if (m_options.fallback == Fallback::Viewer)
            writeWhole(viewerScriptName, viewerScript());
        writeWhole(siteIndexScriptName, siteIndexScript());
        writePages();
        writeWhole(indexPageName, siteIndexPage(m_index));
        SiteList done;
        done.files = removeStale(earlierFiles);
        // The memos that held keep their trust under the earlier start; a
        // page made anew needs this run's.
        const bool madeAny = std::find(m_made.begin(), m_made.end(), true) != m_made.end();
        done.started = madeAny ? started : m_earlierStarted;
        done.pagesKey = m_pagesKey;
        done.memos = madeMemos();
        writeSiteList(done);
    }

  private:
    std::string inOutput(std::string_view path) const { return m_output + "/" + std::string(path); }

    std::string sourcePath(const SiteRecord& record) const {
        return m_folder + "/" + record.path();
    }

    void makeOutputFolder() {
        std::error_code error;
        std::filesystem::create_directories(m_output, error);
        if (error)
            throw EFCreateError(m_output, error.value());
    }

    // One run at a time: the lock is the system's, held by the open file, so
    // it ends with the process however that ends.
    void lock() {
        const std::string path = inOutput(siteLockName);
        m_lock = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_lock < 0)
            throw EFCreateError(path, errno);
        if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(m_lock);
            m_lock = -1;
            if (error == EWOULDBLOCK)
                throw ESiteBusy(m_output);
            throw EFCreateError(path, error);
        }
    }

    // Every file the run writes, the site's own first; two records whose pages
    // would have one name stop the run before anything is written.
    void planFiles() {
        m_planned = {indexPageName, siteIndexScriptName};
        if (m_options.fallback == Fallback::Viewer)
            m_planned.emplace_back(viewerScriptName);
        std::unordered_set<std::string> taken(m_planned.begin(), m_planned.end());
        std::unordered_map<std::string, std::string> pageOwners;
        for (const SiteRecord& record : m_records) {
            const std::string page = pagePath(record);
            const auto owner = pageOwners.find(page);
            if (owner != pageOwners.end())
                throw ESiteClash("The records " + owner->second + " and " + record.path() +
                                 " would both have the page " + page);
            if (taken.count(page) != 0)
                throw ESiteClash("The page of the record " + record.path() +
                                 " would take the place of the site's " + page);
            pageOwners.emplace(page, record.path());
            taken.insert(page);
            taken.insert(record.path());
            m_planned.push_back(page);
            m_planned.push_back(record.path());
        }
    }

    static std::vector<std::string> withStale(const std::vector<std::string>& planned,
                                              const std::vector<std::string>& earlier) {
        std::vector<std::string> all = planned;
        const std::unordered_set<std::string> known(planned.begin(), planned.end());
        for (const std::string& path : earlier)
            if (known.count(path) == 0)
                all.push_back(path);
        return all;
    }

    void makeFolders() {
        std::string made;
        for (const SiteRecord& record : m_records) {
            if (record.folder.empty() || record.folder == made)
                continue;
            // Each folder on the way, the site's order giving parents first.
            for (size_t slash = 0; slash != std::string::npos;) {
                slash = record.folder.find('/', slash + 1);
                const std::string path = inOutput(record.folder.substr(0, slash));
                if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
                    throw EFCreateError(path, errno);
            }
            made = record.folder;
        }
    }

    // Writes a file of the site from bytes in memory, where they change.
    void writeWhole(std::string_view path, std::string_view bytes) {
        ChangedFileWriter file(inOutput(path), inOutput(path));
        file.write(bytes);
        if (std::optional<AtomicFileWriter> changed = file.finish())
            changed->commit();
    }

    void writeSiteList(const SiteList& list) { writeWhole(siteListName, encodedSiteList(list)); }

    SiteLinks linksOf(size_t index) const {
        const SiteRecord& record = m_records[index];
        const std::string up = upToTop(record.folder);
        SiteLinks links;
        links.index = up + indexPageName;
        if (index > 0)
            links.previous = up + encodedPath(pagePath(m_records[index - 1]));
        if (index + 1 < m_records.size())
            links.next = up + encodedPath(pagePath(m_records[index + 1]));
        links.record = percentEncoded(record.name);
        links.script = up + viewerScriptName;
        return links;
    }

    // The record's copy beside its page, byte for byte, where it changed.
    std::optional<AtomicFileWriter> copyRecord(const SiteRecord& record) {
        RegularFileReader source = openSource(sourcePath(record), record.path());
        ChangedFileWriter copy(inOutput(record.path()), inOutput(record.path()));
        const std::unique_ptr<char[]> chunk(new char[copyChunk]);
        for (;;) {
            const std::optional<size_t> got = source.read(chunk.get(), copyChunk);
            if (!got)
                throw EFOpenError(record.path(), source.error());
            if (*got == 0)
                break;
            copy.write(std::string_view(chunk.get(), *got));
        }
        return copy.finish();
    }

    // The memo of the page at `index` from the run before, where it stands
    // for the page as it would be made now.
    const PageMemo* heldMemo(size_t index, const std::string& page, const SiteLinks& links) const {
        const SiteRecord& record = m_records[index];
        const auto memo = m_earlier.find(record.path());
        if (memo == m_earlier.end() ||
            !memoHolds(memo->second, m_earlierStarted, neighboursOf(links), m_recordStamps[index],
                       stampOf(inOutput(page), false), stampOf(inOutput(record.path()), false)))
            return nullptr;
        return &memo->second;
    }

    PreparedPage preparePage(size_t index) {
        const SiteRecord& record = m_records[index];
        const std::string page = pagePath(record);
        // Taken before the record is read: a change while it is read shows
        // in the next run's stamp.
        m_recordStamps[index] = stampOf(sourcePath(record), true);
        const SiteLinks links = linksOf(index);
        const PageMemo* memo = heldMemo(index, page, links);
        m_made[index] = memo == nullptr;
        if (memo) {
            PreparedPage prepared;
            prepared.report = memo->report;
            return prepared;
        }
        try {
            PreparedPage prepared;
            RegularFileReader source = openSource(sourcePath(record), record.path());
            FallbackAddOns addOns(sourcePath(record), record.name, m_options.fallback, true,
                                  m_options.askstyle, links);
            ChangedFileWriter file(inOutput(page), inOutput(page));
            ChangedFileSink out(file);
            prepared.report = streamPage(source, record.name, m_tag, m_options, &addOns, out);
            prepared.report.sourceName = record.path();
            prepared.report.pageName = page;
            if (std::optional<AtomicFileWriter> changed = file.finish())
                prepared.files.push_back(std::move(*changed));
            if (std::optional<AtomicFileWriter> changed = copyRecord(record))
                prepared.files.push_back(std::move(*changed));
            return prepared;
        } catch (const std::bad_alloc&) {
            throw EInvalidOperation();
        } catch (const std::length_error&) {
            throw EInvalidOperation();
        }
    }

    // The memos of this run's pages, for the next: each page and copy as it
    // now lies in the site, the record as it was before it was read.
    std::unordered_map<std::string, PageMemo> madeMemos() {
        std::unordered_map<std::string, PageMemo> memos;
        memos.reserve(m_records.size());
        for (size_t index = 0; index < m_records.size(); ++index) {
            const SiteRecord& record = m_records[index];
            // A held page's files are as its memo found them a moment ago.
            const PageMemo* held = m_made[index] ? nullptr : &m_earlier.at(record.path());
            const std::optional<FileStamp> page =
                held ? held->page : stampOf(inOutput(pagePath(record)), false);
            const std::optional<FileStamp> copy =
                held ? held->copy : stampOf(inOutput(record.path()), false);
            if (!m_recordStamps[index] || !page || !copy)
                continue;
            PageMemo memo{neighboursOf(linksOf(index)), *m_recordStamps[index], *page, *copy,
                          std::move(m_index[index])};
            memos.emplace(record.path(), std::move(memo));
        }
        return memos;
    }

    void writePages() {
        m_index.reserve(m_records.size());
        m_recordStamps.assign(m_records.size(), std::nullopt);
        m_made.assign(m_records.size(), false);
        size_t done = 0;
        prepareInOrder(
            m_records.size(), [this](size_t index) { return preparePage(index); },
            [this, &done](PreparedPage& page) {
                for (AtomicFileWriter& file : page.files)
                    file.commit();
                // The index shows no comment: no need to hold one per record.
                if (page.report.card)
                    page.report.card->rootComment.clear();
                for (GameCard& card : page.report.laterCards)
                    card.rootComment.clear();
                ++done;
                if (m_observer)
                    m_observer->pageDone(page.report, !page.files.empty(), done, m_records.size());
                m_index.push_back(std::move(page.report));
            });
    }

    // Removes what earlier runs wrote and this one did not; the list keeps
    // what could not be removed, for the next run to try again.
    std::vector<std::string> removeStale(const std::vector<std::string>& earlier) {
        std::vector<std::string> kept = m_planned;
        const std::unordered_set<std::string> planned(m_planned.begin(), m_planned.end());
        for (const std::string& path : earlier) {
            if (planned.count(path) != 0)
                continue;
            if (::unlink(inOutput(path).c_str()) == 0) {
                if (m_observer)
                    m_observer->fileRemoved(path);
            } else if (errno != ENOENT) {
                kept.push_back(path);
            }
        }
        return kept;
    }

    std::string m_folder;
    const std::vector<SiteRecord>& m_records;
    std::string m_output;
    const ConversionOptions& m_options;
    SiteObserver* m_observer;
    std::string m_tag;
    int m_lock = -1;
    std::vector<std::string> m_planned;
    std::vector<PageReport> m_index;
    std::string m_pagesKey = pagesKeyOf(m_options);
    // The memos of the run before, where its pages were made as this run's are.
    std::unordered_map<std::string, PageMemo> m_earlier;
    std::int64_t m_earlierStarted = 0;
    // By the record's index; each written by the thread that prepares its page.
    std::vector<std::optional<FileStamp>> m_recordStamps;
    std::vector<char> m_made; // made anew, not held by its memo
};

} // namespace

ESiteBusy::ESiteBusy(std::string_view outputFolder)
    : Exception("Another run is writing into " + std::string(outputFolder)) {}

void RunSite(const std::filesystem::path& folder, const SiteSources& sources,
             const std::filesystem::path& outputFolder, const ConversionOptions& options,
             SiteObserver* observer) {
    SiteRun(folder, sources, outputFolder, options, observer).run();
}

} // namespace tervanil
