// Where content files come from: a folder on disk or a zip archive, behind one small interface.
#pragma once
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

/// Checks a content path: relative, no "..", no control characters, a sane length. Returns it
/// lexically normalised with '/' separators ("." for the root). Throws ContentError naming referrer.
std::string checkContentPath(const std::string& rel, const std::string& referrer);

/// A folder on disk. Symbolic links are followed only while they stay inside the folder.
std::unique_ptr<FileSource> openFolderSource(const std::string& dir);
/// A folder, or a .zip archive whose entries are relative to the content root. Throws ContentError
/// naming the location when it is missing or unreadable.
std::unique_ptr<FileSource> openContentSource(const std::string& location);

} // namespace engine
