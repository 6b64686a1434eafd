// The zip content source: one .zip archive (read with libzip) standing in for the content folder.
#include "engine/content/FileSource.h"

#include "engine/content/ContentError.h"

#if LR_HAVE_ZIP
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include <zip.h>
#endif

namespace engine {

#if LR_HAVE_ZIP

namespace {

// Nothing in the game's content comes near this; an entry claiming more is refused unread, so a
// small archive cannot make the game inflate gigabytes (a zip bomb).
constexpr uint64_t kMaxEntryBytes = 64u << 20;
constexpr zip_int64_t kMaxEntries = 1 << 16;
// The same for the whole archive: many entries just under the cap would still inflate for hours.
constexpr uint64_t kMaxTotalBytes = 256u << 20;

std::string zipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

class ZipSource final : public FileSource {
public:
    ZipSource(std::string location, zip_t* archive) : m_location(std::move(location)), m_zip(archive) { index(); }
    ~ZipSource() override { zip_discard(m_zip); }
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    std::string read(const std::string& rel, const std::string& display, size_t maxBytes) const override {
        std::string norm = checkContentPath(rel, display);
        auto it = m_files.find(norm);
        if (it == m_files.end()) {
            if (m_folders.count(norm)) throw ContentError(display + ": error: is a folder, not a file");
            throw ContentError(display + ": error: cannot open file (no such file in " + m_location + ")");
        }
        const auto [index, size] = it->second;
        if (size > maxBytes)
            throw ContentError(display + ": error: file is larger than " + std::to_string(maxBytes) + " bytes");
        // A zip_t is not safe to share between threads; the scene check reads on a worker.
        std::lock_guard<std::mutex> lock(m_mutex);
        zip_file_t* f = zip_fopen_index(m_zip, index, 0);
        if (!f)
            throw ContentError(display + ": error: cannot open file in " + m_location + " (" + zip_strerror(m_zip) +
                               ")");
        std::string text(size_t(size), '\0');
        size_t got = 0;
        bool failed = false;
        while (got < text.size()) {
            zip_int64_t n = zip_fread(f, text.data() + got, text.size() - got);
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += size_t(n);
        }
        // One more read reaches the end of the entry, where libzip checks its CRC; any byte still
        // there means the entry is longer than its header said.
        char extra = 0;
        zip_int64_t tail = failed || got != text.size() ? 0 : zip_fread(f, &extra, 1);
        std::string why = failed || tail < 0 ? zip_file_strerror(f) : "";
        zip_fclose(f);
        if (failed || tail < 0)
            throw ContentError(display + ": error: cannot read file in " + m_location + " (" + why + ")");
        if (got != text.size() || tail != 0)
            throw ContentError(display + ": error: damaged entry in " + m_location +
                               " (size does not match its header)");
        return text;
    }

    bool isFile(const std::string& rel) const override { return m_files.count(checkContentPath(rel, rel)) != 0; }

    std::vector<std::string> list(const std::string& rel, const std::string& referrer) const override {
        std::string norm = checkContentPath(rel, referrer);
        if (!m_folders.count(norm)) throw ContentError(referrer + ": error: '" + rel + "' is not a folder");
        const std::string prefix = norm == "." ? "" : norm + "/";
        std::vector<std::string> names;
        for (auto it = m_files.lower_bound(prefix); it != m_files.end(); ++it) {
            const std::string& name = it->first;
            if (name.compare(0, prefix.size(), prefix) != 0) break;
            std::string rest = name.substr(prefix.size());
            if (rest.find('/') == std::string::npos) names.push_back(rest);
        }
        return names; // the map is sorted, so is this
    }

    const std::string& location() const override { return m_location; }

private:
    // Reads the central directory once: every entry name checked by the content path rules,
    // every size checked against the cap, folders derived from the names. An archive whose
    // entries all sit in one top folder holding build.json is read from inside that folder.
    void index() {
        zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0 || count > kMaxEntries)
            fail("more than " + std::to_string(kMaxEntries) + " entries in the archive");
        struct Entry {
            std::string name, raw; // normalised, and as the archive spells it
            zip_uint64_t index, size;
            bool folder;
        };
        std::vector<Entry> entries;
        uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                fail(std::string("cannot read the archive's directory (") + zip_strerror(m_zip) + ")");
            std::string name = st.name;
            // The same rules as a requested path: relative, inside the root, no control characters.
            if (std::string problem = contentPathProblem(name); !problem.empty())
                fail("entry '" + name + "' " + problem);
            bool folder = name.back() == '/';
            std::string norm = checkContentPath(name, m_location);
            // Each entry's size is known before anything is inflated.
            if (!folder && (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxEntryBytes))
                fail("entry '" + name + "' is larger than " + std::to_string(kMaxEntryBytes >> 20) +
                     " MiB uncompressed (refused as a likely zip bomb)");
            total += folder ? 0 : st.size;
            if (total > kMaxTotalBytes)
                fail("the entries inflate to more than " + std::to_string(kMaxTotalBytes >> 20) +
                     " MiB in all (refused as a likely zip bomb)");
            entries.push_back({norm, name, zip_uint64_t(i), folder ? 0 : st.size, folder});
        }
        std::string root;
        bool haveTop = false;
        for (const Entry& e : entries)
            if (!e.folder && e.name == "build.json") haveTop = true;
        if (!haveTop && !entries.empty()) {
            // One wrapping folder, as an archive of the folder itself has.
            std::string top = entries[0].name.substr(0, entries[0].name.find('/'));
            bool wrapped = top != entries[0].name || entries[0].folder;
            for (const Entry& e : entries)
                wrapped = wrapped && (e.name == top || e.name.compare(0, top.size() + 1, top + "/") == 0);
            bool hasBuild = false;
            for (const Entry& e : entries) hasBuild = hasBuild || (!e.folder && e.name == top + "/build.json");
            if (wrapped && hasBuild) root = top + "/";
        }
        m_folders.insert(".");
        for (const Entry& e : entries) {
            if (!root.empty() && e.name.compare(0, root.size(), root) != 0) continue; // the wrapper itself
            std::string name = e.name.substr(root.size());
            if (name.empty()) continue;
            if (e.folder) {
                m_folders.insert(name);
            } else {
                if (m_folders.count(name) || !m_files.emplace(name, std::make_pair(e.index, e.size)).second)
                    fail("entry '" + e.raw + "' is in the archive twice");
            }
            // Every parent of an entry is a folder, listed or not.
            for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
                m_folders.insert(name.substr(0, slash));
        }
        for (const auto& folder : m_folders)
            if (m_files.count(folder)) fail("entry '" + root + folder + "' is both a file and a folder");
    }

    [[noreturn]] void fail(const std::string& what) const { throw ContentError(m_location + ": error: " + what); }

    std::string m_location;
    zip_t* m_zip;
    std::map<std::string, std::pair<zip_uint64_t, uint64_t>> m_files; // path -> entry index, size
    std::set<std::string> m_folders;                                  // "." and every folder path
    mutable std::mutex m_mutex;
};

} // namespace

namespace {

[[noreturn]] void refuseArchive(const std::string& location, int code) {
    if (code == ZIP_ER_NOZIP) throw ContentError(location + ": error: not a zip archive (or a truncated one)");
    if (code == ZIP_ER_INCONS)
        throw ContentError(location + ": error: damaged zip archive (" + zipErrorText(code) + ")");
    throw ContentError(location + ": error: cannot open the zip archive (" + zipErrorText(code) + ")");
}

std::unique_ptr<FileSource> adopt(const std::string& location, zip_t* archive) {
    try {
        return std::make_unique<ZipSource>(location, archive);
    } catch (...) {
        // The constructor threw before the source owned the archive.
        zip_discard(archive);
        throw;
    }
}

// libzip's side of an ArchiveReader: a read-only, seekable source.
struct ReaderState {
    std::unique_ptr<ArchiveReader> reader;
    uint64_t pos = 0;
    zip_error_t error;
};

zip_int64_t readerCallback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<ReaderState*>(user);
    const uint64_t size = s->reader->size();
    switch (cmd) {
    case ZIP_SOURCE_OPEN: s->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
        uint64_t n = std::min<uint64_t>(len, size - std::min(size, s->pos));
        if (n > 0 && !s->reader->readAt(s->pos, data, size_t(n))) {
            zip_error_set(&s->error, ZIP_ER_READ, EIO);
            return -1;
        }
        s->pos += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SEEK: {
        zip_int64_t at = zip_source_seek_compute_offset(s->pos, size, data, len, &s->error);
        if (at < 0) return -1;
        s->pos = uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL: return zip_int64_t(s->pos);
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

} // namespace

std::unique_ptr<FileSource> openZipSource(const std::string& path) {
    int code = 0;
    // Not ZIP_CHECKCONS: archives written as a stream (cmake -E tar, many packers) leave the sizes
    // out of the local headers, which that check calls inconsistent. Every entry's CRC and size
    // are checked when it is read instead.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) refuseArchive(path, code);
    return adopt(path, archive);
}

std::unique_ptr<FileSource> openZipSource(std::unique_ptr<ArchiveReader> reader, const std::string& location) {
    auto* state = new ReaderState{std::move(reader), 0, {}};
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(readerCallback, state, &error);
    if (!src) {
        zip_error_fini(&state->error);
        delete state;
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        refuseArchive(location, code);
    }
    // From here the source owns the state (freed by ZIP_SOURCE_FREE), and the archive the source.
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(src);
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        refuseArchive(location, code);
    }
    zip_error_fini(&error);
    return adopt(location, archive);
}

bool zipSupported() { return true; }

#else

std::unique_ptr<FileSource> openZipSource(const std::string& path) {
    throw ContentError(path + ": error: zip archives are not supported in this build (unpack it and pass the folder)");
}

std::unique_ptr<FileSource> openZipSource(std::unique_ptr<ArchiveReader>, const std::string& location) {
    return openZipSource(location);
}

bool zipSupported() { return false; }

#endif

} // namespace engine
