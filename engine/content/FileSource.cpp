// The folder content source, and the path rules every source shares.
#include "engine/content/FileSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/content/AssetParsers.h"

namespace engine {

namespace fs = std::filesystem;

// Turns relative content names into file reads that stay inside one folder. A name first passes
// textual rules and is normalised, then a folder source joins it to its root, resolves the links
// on disk and compares the result with the root again. Reading, testing and listing all go through
// that same resolution, so a new operation must too. The opening functions at the end pick the
// kind of source from what the location is on disk and hand the caller ownership. Failures are
// thrown as ContentError, prefixed with the name of the file or referrer at fault.
std::string contentPathProblem(const std::string& rel) {
    if (rel.empty() || rel.size() > 512) return "is not a usable file name";
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would compare as -61 and be
    // refused as a control character.
    for (char c : rel)
        if (static_cast<unsigned char>(c) < 0x20) return "has a control character in its name";
    if (rel.find('\\') != std::string::npos) return "has a backslash in its name (use '/' between folders)";
    fs::path p(rel);
    if (p.is_absolute() || rel[0] == '/') return "must be relative to the content folder";
    // Compares whole components, so "a..b" passes, while "a/../b" is refused even though it would
    // normalise to a name inside the folder.
    for (const auto& part : p)
        if (part == "..") return "leaves the content folder";
    return {};
}

// Gives different spellings of a path one form: "a/./b/" normalises to "a/b/" and then loses its
// slash to become "a/b". The rules run on the raw text first, because normalising would fold away
// a ".." they must see.
std::string checkContentPath(const std::string& rel, const std::string& referrer) {
    std::string problem = contentPathProblem(rel);
    if (!problem.empty()) throw ContentError(referrer + ": error: '" + rel + "' " + problem);
    std::string norm = fs::path(rel).lexically_normal().generic_string();
    while (norm.size() > 1 && norm.back() == '/') norm.pop_back();
    return norm.empty() ? "." : norm;
}

namespace {

class FolderSource final : public FileSource {
public:
    // Expects root to be canonical already, as resolve compares canonical paths with its text. The
    // location is kept as the caller wrote it, for messages.
    FolderSource(std::string location, fs::path root) : m_location(std::move(location)), m_root(std::move(root)) {
        m_rootText = m_root.string();
        if (m_rootText.empty() || m_rootText.back() != '/') m_rootText += '/';
    }

    std::string read(const std::string& rel, const std::string& display, size_t maxBytes) const override {
        fs::path real = resolve(rel, display);
        if (real.empty())
            throw ContentError(display + ": error: cannot open file (no such file in " + m_location + ")");
        std::error_code ec;
        if (fs::is_directory(real, ec)) throw ContentError(display + ": error: is a folder, not a file");
        // No symbolic link is left in the real path; O_NOFOLLOW keeps one swapped in from being
        // followed, O_NONBLOCK keeps a FIFO from hanging the open.
        int fd = ::open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) throw ContentError(display + ": error: cannot open file (" + std::strerror(errno) + ")");
        struct stat st {};
        // Checks the opened descriptor rather than the path, so type and size belong to the very
        // file being read. The descriptor has no owning object, so it is closed before each throw
        // from here on.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw ContentError(display + ": error: not a regular file");
        }
        // Tested before the buffer is allocated, so an oversized file costs no memory.
        if (uint64_t(st.st_size) > maxBytes) {
            ::close(fd);
            throw ContentError(display + ": error: file is larger than " + std::to_string(maxBytes) + " bytes");
        }
        std::string text(size_t(st.st_size), '\0');
        size_t got = 0;
        // One read may return fewer bytes than asked, so this continues from got until the buffer
        // is full. An interrupted call is retried; an error or early end of file leaves got short,
        // which is thrown below.
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        ::close(fd);
        if (got != text.size()) throw ContentError(display + ": error: cannot read file");
        return text;
    }

    // A missing file gives false, but a name that breaks the path rules or resolves outside the
    // root still throws.
    bool isFile(const std::string& rel) const override {
        fs::path real = resolve(rel, rel);
        std::error_code ec;
        return !real.empty() && fs::is_regular_file(real, ec);
    }

    std::vector<std::string> list(const std::string& rel, const std::string& referrer) const override {
        fs::path real = resolve(rel, referrer);
        std::vector<std::string> names;
        std::error_code ec;
        if (real.empty() || !fs::is_directory(real, ec))
            throw ContentError(referrer + ": error: '" + rel + "' is not a folder");
        for (const auto& de : fs::directory_iterator(real, ec))
            if (de.is_regular_file(ec)) names.push_back(de.path().filename().string());
        // Directory iteration order is unspecified; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string& location() const override { return m_location; }

private:
    // The real path of rel, every link resolved; empty when nothing is there. A path that
    // resolves outside the root is refused.
    fs::path resolve(const std::string& rel, const std::string& referrer) const {
        std::string norm = checkContentPath(rel, referrer);
        std::error_code ec;
        fs::path real = fs::canonical(m_root / norm, ec);
        if (ec) return {};
        std::string text = real.string();
        // The trailing slash stops a sibling from matching by prefix: with root "/data/content/",
        // "/data/content-old/x" is refused. The first comparison admits the root itself, whose
        // text has no slash.
        if (text + '/' != m_rootText && text.compare(0, m_rootText.size(), m_rootText) != 0)
            throw ContentError(referrer + ": error: '" + rel + "' resolves outside the content folder");
        return real;
    }

    std::string m_location;
    fs::path m_root;
    std::string m_rootText; // the real root with a trailing '/'
};

} // namespace

std::unique_ptr<FileSource> openFolderSource(const std::string& dir) {
    std::error_code ec;
    fs::path root = fs::canonical(dir, ec);
    if (ec) throw ContentError(dir + ": error: no such content folder");
    if (!fs::is_directory(root, ec)) throw ContentError(dir + ": error: not a folder");
    return std::make_unique<FolderSource>(dir, root);
}

std::unique_ptr<FileSource> openContentSource(const std::string& location) {
    // Decided by what the path is: a folder, or a regular file named .zip.
    std::error_code ec;
    auto status = fs::status(location, ec);
    // The length test demands something before the extension, so a bare ".zip" does not count.
    bool zipName = location.size() > 4 && location.compare(location.size() - 4, 4, ".zip") == 0;
    if (fs::is_directory(status)) return openFolderSource(location);
    if (zipName && fs::is_regular_file(status)) return openZipSource(location);
    if (zipName && !fs::exists(status)) throw ContentError(location + ": error: no such content archive");
    if (fs::exists(status)) throw ContentError(location + ": error: not a folder or a .zip archive");
    // Reached when nothing was found at the location, so openFolderSource reports the missing
    // folder.
    return openFolderSource(location);
}

} // namespace engine
