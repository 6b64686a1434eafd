// Persistent named 32-bit integers (coin total, unlocked level), kept in memory and written
// durably to one small checksummed text file on every change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// The settings store service: reads are served from memory, every write is on disk before the
/// call returns. File format (text, '\n' line ends):
///   lanerunner-settings 1
///   KEY=VALUE            (one line per key, sorted; VALUE a decimal 32-bit integer)
///   crc32=XXXXXXXX       (CRC-32 of every byte before this line, 8 upper-case hex digits)
/// A damaged file is reported once, moved aside as NAME.corrupt.N and replaced by the backup
/// NAME.bak (the previous generation), or by an empty store.
class SettingsStore {
public:
    /// Longest key accepted, in bytes.
    static constexpr std::size_t kMaxKeyLength = 64;
    /// Largest settings file read or written, in bytes; anything bigger is treated as damaged.
    static constexpr std::size_t kMaxFileSize = 64 * 1024;
    /// First line of every settings file.
    static constexpr std::string_view kHeader = "lanerunner-settings 1";

    /// An empty in-memory store, silent until open() is called.
    SettingsStore() = default;
    /// Opens the store kept in the file at path, as open(path) does.
    explicit SettingsStore(std::string path) { open(std::move(path)); }
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// Drops the current values and loads the file at path. Recovers from an interrupted write or
    /// a damaged file on the way; returns false when a problem was reported (see lastProblem()).
    /// An empty path (no data folder) gives an in-memory store and says so once.
    bool open(std::string path);
    /// The settings file's path; empty for an in-memory store.
    const std::string& path() const { return m_path; }
    /// True when values are written to a file.
    bool persistent() const { return !m_path.empty(); }

    /// The value stored under key, or def when absent. Never touches the disk.
    int32_t getInt(std::string_view key, int32_t def = 0) const;
    /// True when a value is stored under key.
    bool hasKey(std::string_view key) const;
    /// Stores value under key and writes the file durably before returning. A key that is not
    /// 1..64 printable ASCII characters without '=' is refused with a diagnostic (returns false,
    /// nothing changes). A failed write is reported and returns false; the value is still kept in
    /// memory for this session and written with the next successful write.
    bool setInt(std::string_view key, int32_t value);
    /// Number of stored keys.
    std::size_t size() const { return m_values.size(); }

    /// The last problem found (damaged file, failed write, no data folder), as one sentence a
    /// player can be shown; empty when none.
    std::string lastProblem() const { return m_lastProblem; }
    /// True when key can be stored: 1..64 bytes of printable ASCII (0x20..0x7E) other than '='.
    static bool isValidKey(std::string_view key);

private:
    using Values = std::map<std::string, int32_t, std::less<>>;
    enum class LoadResult { Ok, Missing, Unreadable, Damaged };

    static LoadResult loadFile(const std::string& file, Values& out, std::string& why);
    static bool parse(std::string_view text, Values& out, std::string& why);
    std::string serialize() const;
    bool writeFile(const std::string& text, std::string& why);
    std::string setAside(const std::string& file) const;
    void report(std::string text);

    std::string m_path;
    Values m_values;
    std::string m_lastProblem;
    bool m_writeFailing = false; // a failed write is reported once until one succeeds
    bool m_dirty = false;        // memory holds values the file does not
    bool m_rotateBackup = false; // the file at m_path is a good generation worth keeping as NAME.bak
};

} // namespace engine
