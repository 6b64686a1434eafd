// Where content files come from: a folder on disk or a zip archive, behind one small interface.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// Read-only access to the content root. Paths are relative to the root, '/'-separated; every
/// source applies the same rules (see checkContentPath) and refuses anything outside the root.
/// Errors are ContentError lines naming the referring file.
class FileSource {
public:
    virtual ~FileSource() = default;
    /// The whole file at `rel`, at most maxBytes. `display` names the file in messages.
    virtual std::string read(const std::string& rel, const std::string& display, size_t maxBytes) const = 0;
    /// True when `rel` is a regular file (false for folders and missing paths); throws when
    /// the path breaks the rules or leaves the root.
    virtual bool isFile(const std::string& rel) const = 0;
    /// Names of the regular files directly inside the folder `rel` ("" or "." is the root), sorted.
    virtual std::vector<std::string> list(const std::string& rel, const std::string& referrer) const = 0;
    /// The folder or archive, for messages.
    virtual const std::string& location() const = 0;
};

/// What is wrong with a content path (empty when nothing): it must be relative, without "..",
/// backslashes or control characters (NUL included), and of a sane length.
std::string contentPathProblem(const std::string& rel);
/// Checks a content path by those rules. Returns it
/// lexically normalised with '/' separators ("." for the root). Throws ContentError naming referrer.
std::string checkContentPath(const std::string& rel, const std::string& referrer);

/// A folder on disk. Symbolic links are followed only while they stay inside the folder.
std::unique_ptr<FileSource> openFolderSource(const std::string& dir);
/// A .zip archive whose entries are relative to the content root (build.json at its top, or all
/// of it inside one top folder that holds build.json). Every entry name must pass the path rules
/// and no entry may inflate to more than 64 MiB. Throws ContentError naming the archive; in a
/// build without libzip it always throws, saying so.
std::unique_ptr<FileSource> openZipSource(const std::string& path);
/// Random access to the bytes of one archive that is not a file on disk (on a phone: an APK asset
/// through SDL's RWops or Android's asset manager). Called from one thread at a time.
class ArchiveReader {
public:
    virtual ~ArchiveReader() = default;
    virtual uint64_t size() const = 0;
    /// Reads exactly n bytes at offset into out; false when that fails.
    virtual bool readAt(uint64_t offset, void* out, size_t n) = 0;
};
/// The same zip source over such a reader; `location` names it in messages.
std::unique_ptr<FileSource> openZipSource(std::unique_ptr<ArchiveReader> reader, const std::string& location);
/// False in builds without libzip (the web build, the aarch64 cross build).
bool zipSupported();
/// A folder, or a regular file whose name ends in .zip. Throws ContentError naming the location
/// when it is missing or unreadable.
std::unique_ptr<FileSource> openContentSource(const std::string& location);

} // namespace engine
