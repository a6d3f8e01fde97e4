/*
 * Walks a site folder depth first and collects its SGF records, each as its folder relative to the
 * top plus its name, in name order within a folder. run takes folders off a stack and hands each
 * to read, which lists the folder's entries and passes each to classify. classify sorts an entry
 * into a record, a subfolder to visit later, or a link not shown to lead inside the top. The
 * output folder is matched by device and inode and never descended into. run moves its result out,
 * so each SiteScan serves one run.
 */
#include "tervanil/site.h"

#include "run/conversion_run.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tervanil {
namespace {

// With known false, the id matches no folder, as the check in classify requires it.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

FolderId folderId(const std::filesystem::path& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    return {status.st_dev, status.st_ino, true};
}

// The real path of `path`, links resolved; empty where it has none.
std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : std::string();
}

// For folder "/a/b", "/a/b/c" lies inside, while "/a/bc" and "/a/b" itself do not; under "/" any
// longer absolute path does.
bool liesInside(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && path.starts_with(folder) &&
           path[folder.size()] == '/';
}

std::string below(const std::string& relative, std::string_view name) {
    return relative.empty() ? std::string(name) : relative + "/" + std::string(name);
}

// What one folder holds: its records and subfolders, each in name order.
struct FolderEntries {
    std::vector<std::string> records;
    std::vector<std::string> folders;
};

class SiteScan {
  public:
    // An empty path scans "."; where the root cannot be resolved, m_realRoot stays empty and no
    // link counts as inside.
    SiteScan(const std::filesystem::path& folder, const std::filesystem::path& outputFolder)
        : m_root(folder.native().empty() ? std::string(".") : folder.native()),
          m_realRoot(realPath(m_root)), m_output(folderId(outputFolder)) {}

    SiteSources run() {
        // Depth first: a folder's subfolders wait on a stack, the first on top.
        std::vector<std::string> pending{""};
        while (!pending.empty()) {
            const std::string relative = std::move(pending.back());
            pending.pop_back();
            FolderEntries entries = read(relative);
            for (std::string& name : entries.records)
                m_found.records.push_back({relative, std::move(name)});
            // Pushing in reverse leaves the first name on top, so subfolders are visited in name
            // order.
            for (auto folder = entries.folders.rbegin(); folder != entries.folders.rend(); ++folder)
                pending.push_back(below(relative, *folder));
        }
        return std::move(m_found);
    }

  private:
    std::string pathOf(const std::string& relative) const {
        return relative.empty() ? m_root : m_root + "/" + relative;
    }

    FolderEntries read(const std::string& relative) {
        FolderEntries entries;
        // Below the top no link is followed, even one put in a folder's place
        // since it was listed.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (relative.empty() ? 0 : O_NOFOLLOW);
        const int fd = ::open(pathOf(relative).c_str(), flags);
        // A folder that cannot be opened yields no entries and the scan goes on without it.
        if (fd < 0)
            return entries;
        DIR* directory = ::fdopendir(fd);
        if (directory == nullptr) {
            ::close(fd);
            return entries;
        }
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view name = entry->d_name;
            // Passes over ".", "..", and every other name starting with a dot.
            if (name.front() == '.')
                continue;
            classify(directory, *entry, relative, entries);
        }
        ::closedir(directory);
        // Sorting here keeps the order independent of what readdir returns.
        std::sort(entries.records.begin(), entries.records.end(), listedBefore);
        std::sort(entries.folders.begin(), entries.folders.end(), listedBefore);
        return entries;
    }

    void classify(DIR* directory, const dirent& entry, const std::string& relative,
                  FolderEntries& entries) {
        const std::string_view name = entry.d_name;
        unsigned char type = entry.d_type;
        struct stat status {};
        // A folder is stat'd even when its type is known, since its device and inode are needed to
        // match the output folder; the type is then taken from lstat, not from readdir.
        if (type == DT_UNKNOWN || type == DT_DIR) {
            if (::fstatat(::dirfd(directory), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            type = S_ISDIR(status.st_mode)   ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                   : S_ISLNK(status.st_mode) ? DT_LNK
                                             : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            // status is filled here, because every DT_DIR went through the fstatat above.
            const bool isOutput = m_output.known && status.st_dev == m_output.device &&
                                  status.st_ino == m_output.inode;
            if (!isOutput)
                entries.folders.emplace_back(name);
            return;
        }
        if (!hasSgfExtension(name))
            return;
        if (type == DT_REG) {
            entries.records.emplace_back(name);
            return;
        }
        if (type != DT_LNK)
            return;
        // A link counts when it leads to a regular file inside the folder:
        // the site publishes nothing from outside it.
        if (::fstatat(::dirfd(directory), entry.d_name, &status, 0) != 0 ||
            !S_ISREG(status.st_mode))
            return;
        // realpath resolves the whole chain of links, so a link into the folder through one
        // outside it still counts as inside.
        const std::string target = realPath(pathOf(below(relative, name)));
        if (!m_realRoot.empty() && liesInside(target, m_realRoot))
            entries.records.emplace_back(name);
        else
            m_found.linksOutside.push_back(below(relative, name));
    }

    std::string m_root;
    std::string m_realRoot;
    FolderId m_output;
    SiteSources m_found;
};

} // namespace

// The path relative to the top, such as "sub/game.sgf", or the bare name at the top.
std::string SiteRecord::path() const {
    return below(folder, name);
}

SiteSources scanSiteSources(const std::filesystem::path& folder,
                            const std::filesystem::path& outputFolder) {
    return SiteScan(folder, outputFolder).run();
}

} // namespace tervanil
