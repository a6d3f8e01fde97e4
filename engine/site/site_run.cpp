#include "tervanil/site.h"

#include "files/changed_file.h"
#include "page/diagram.h"
#include "page/page_fallback.h"
#include "page/viewer_script.h"
#include "run/conversion_run.h"
#include "site/index_script.h"
#include "tervanil/run_index.h"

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

constexpr std::string_view listHeader = "tervanil-site 1\n";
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

// A path from the list that names a file below the top, and nothing above or
// beside it: an edited list cannot make a run remove anything else.
bool isPlainPath(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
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

// The files that an earlier run wrote, from the list in the output folder;
// none where it is missing or not the site's.
std::vector<std::string> readSiteList(const std::string& listPath) {
    std::vector<std::string> paths;
    RegularFileReader list(listPath);
    if (!list.isOpen())
        return paths;
    std::string text;
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        const std::optional<size_t> got = list.read(chunk.data(), chunk.size());
        if (!got || *got == 0)
            break;
        text.append(chunk, 0, *got);
    }
    if (!text.starts_with(listHeader))
        return paths;
    std::string_view rest = std::string_view(text).substr(listHeader.size());
    for (size_t end; (end = rest.find('\0')) != std::string_view::npos;) {
        const std::string_view path = rest.substr(0, end);
        if (isPlainPath(path))
            paths.emplace_back(path);
        rest.remove_prefix(end + 1);
    }
    return paths;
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
        makeOutputFolder();
        lock();
        planFiles();
        const std::vector<std::string> earlier = readSiteList(inOutput(siteListName));
        // Until the run has ended, the list names what it may write as well
        // as what earlier runs wrote, so that a run cut short leaves nothing
        // the next one would not know to remove.
        writeSiteList(withStale(m_planned, earlier));
        makeFolders();
        if (m_options.fallback == Fallback::Viewer)
            writeWhole(viewerScriptName, viewerScript());
        writeWhole(siteIndexScriptName, siteIndexScript());
        writePages();
        writeWhole(indexPageName, siteIndexPage(m_index));
        writeSiteList(removeStale(earlier));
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

    void writeSiteList(const std::vector<std::string>& paths) {
        std::string list(listHeader);
        for (const std::string& path : paths) {
            list += path;
            list += '\0';
        }
        writeWhole(siteListName, list);
    }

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

    PreparedPage preparePage(size_t index) {
        const SiteRecord& record = m_records[index];
        try {
            PreparedPage prepared;
            RegularFileReader source = openSource(sourcePath(record), record.path());
            FallbackAddOns addOns(sourcePath(record), record.name, m_options.fallback, true,
                                  m_options.askstyle, linksOf(index));
            const std::string page = pagePath(record);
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

    void writePages() {
        m_index.reserve(m_records.size());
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
