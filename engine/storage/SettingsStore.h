// Persistent named 32-bit integers (coin total, unlocked level), kept in memory and written
// durably to one small checksummed text file on every change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// Several changes to the settings, applied by SettingsStore::apply in order and written in one
/// durable write: after a crash the file holds either all of them or none. Each is an operation
/// on what the file holds when it is written (another game may have written it meanwhile): a
/// setting overwrites, an amount adds, a record keeps the larger value, a reset clears.
class SettingsChanges {
public:
    /// Stores value under key.
    SettingsChanges& setInt(std::string_view key, int32_t value);
    /// Removes key (nothing happens when it is absent).
    SettingsChanges& erase(std::string_view key);
    /// Removes every key; changes added after this one still apply.
    SettingsChanges& clear();
    /// Adds amount to a count that never goes below 0 (a stored negative value counts as 0). A
    /// negative amount, or a sum past 2^31-1, refuses the whole set.
    SettingsChanges& add(std::string_view key, int32_t amount);
    /// Stores value under key unless the key already holds more (an unlock, a best distance).
    SettingsChanges& atLeast(std::string_view key, int32_t value);
    bool empty() const { return !m_clear && m_ops.empty(); }

private:
    friend class SettingsStore;
    enum class Kind : uint8_t { Set, Erase, Add, AtLeast };
    struct Op {
        std::string key;
        Kind kind;
        int32_t value;
    };
    bool m_clear = false;
    std::vector<Op> m_ops;
};

/// The settings store service: reads are served from memory, every write is on disk before the
/// call returns. File format (text, '\n' line ends):
///   lanerunner-settings 1
///   KEY=VALUE            (one line per key, sorted; VALUE a decimal 32-bit integer)
///   crc32=XXXXXXXX       (CRC-32 of every byte before this line, 8 upper-case hex digits)
/// Several games may share the file (a window and a headless run, two of either): every write
/// takes an exclusive lock on NAME.lock beside it, reads the file again and applies this game's
/// changes to what it holds, so none is lost. Each write goes through a temporary file of its own
/// (NAME.tmp.PID.N, created exclusively) renamed over the file. A lock held too long (a stopped
/// game) is waited for a bounded time; the change then stays in memory, is said once, and is
/// written with the next one.
/// A damaged file is reported once, kept aside as NAME.corrupt.N and replaced by the backup
/// NAME.bak (the previous generation), or by an empty store. A file that exists but cannot be
/// read is never replaced: that session keeps its changes in memory. The main file is never
/// missing while a write is under way (the backup is a hard link or copy made before the
/// rename), so a missing main file means the player removed it: the store starts empty and
/// leaves the backup as it is.
class SettingsStore {
public:
    /// Longest key accepted, in bytes.
    static constexpr std::size_t kMaxKeyLength = 64;
    /// Longest wait for another game's write, in milliseconds.
    static constexpr int kLockWaitMs = 2000;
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
    /// An empty path (no data folder) gives an in-memory store and says so once. A path naming
    /// anything but a regular file (or nothing) is refused: see refusedPath().
    bool open(std::string path);
    /// Drops the current values and keeps the store in memory only, silently: for runs that must
    /// not touch the player's file (the caller says so in its own words).
    void openInMemory();
    /// The settings file's path; empty for an in-memory store.
    const std::string& path() const { return m_path; }
    /// True when values are written to a file.
    bool persistent() const { return !m_path.empty() && !m_keepOnlyInMemory; }
    /// True when the path names a FIFO, a device, a folder or anything else that is not a regular
    /// file. It is neither read nor replaced, and only lastProblem() says so: the caller should
    /// refuse to run with it.
    bool refusedPath() const { return m_refusedPath; }
    /// True when this session never writes the file (it could not be read, or was refused):
    /// changes are kept in memory until the game ends.
    bool keptInMemoryOnly() const { return m_keepOnlyInMemory; }

    /// The value stored under key, or def when absent. Never touches the disk.
    int32_t getInt(std::string_view key, int32_t def = 0) const;
    /// True when a value is stored under key.
    bool hasKey(std::string_view key) const;
    /// Stores value under key and writes the file durably before returning. A key that is not
    /// 1..64 printable ASCII characters without '=' is refused with a diagnostic (returns false,
    /// nothing changes). A failed write is reported and returns false; the value is still kept in
    /// memory for this session and written with the next successful write.
    bool setInt(std::string_view key, int32_t value);
    /// Applies every change in one durable write, with the rules of setInt: a bad key or a file
    /// that would grow past kMaxFileSize refuses the whole set (returns false, nothing changes).
    bool apply(const SettingsChanges& changes);
    /// Removes every key durably (a reset of the progress).
    bool clear();
    /// Reads the file again (another game may have written it) and shows what it holds with this
    /// game's unsaved changes on top. True when any value changed.
    bool refresh();
    /// True when changes wait in memory for a write (a failed write, a busy lock).
    bool unsaved() const { return !m_pending.empty(); }
    /// Number of stored keys.
    std::size_t size() const { return m_values.size(); }

    // For a file that is itself a copy of settings kept elsewhere (the browser's folder, saved to
    // IndexedDB and shared by every tab), which another copy may replace under this store.
    /// Keeps the changes written to the file until confirmSaved() says they are kept outside too,
    /// so that rebase() can put them onto a newer file.
    void trackUnconfirmed(bool on) { m_trackUnconfirmed = on; }
    /// While held, a change is shown and kept waiting in memory; the file is not touched.
    void holdWrites(bool held);
    /// The file was just replaced by the outside copy: the changes written but not confirmed, and
    /// those waiting, are put onto what it holds now (a write, even while held); with none, the
    /// file is shown as it is. True when the write succeeded or nothing needed writing.
    bool rebase();
    /// What the file holds is now kept outside too.
    void confirmSaved() { m_unconfirmed.clear(); }
    /// Counts every time the shown values changed other than through this game's own changes
    /// (a refresh or rebase that showed another game's writes).
    uint32_t generation() const { return m_generation; }

    /// The last problem found (damaged file, failed write, no data folder), as one sentence a
    /// player can be shown; empty when none.
    std::string lastProblem() const { return m_lastProblem; }
    /// True when key can be stored: 1..64 bytes of printable ASCII (0x20..0x7E) other than '='.
    static bool isValidKey(std::string_view key);

private:
    using Values = std::map<std::string, int32_t, std::less<>>;
    enum class LoadResult { Ok, Missing, NotRegular, Unreadable, Damaged };
    class FileLock;

    static LoadResult loadFile(const std::string& file, Values& out, std::string& text, std::string& why);
    static bool parse(std::string_view text, Values& out, std::string& why);
    static std::string serialize(const Values& values);
    static void serializeInto(const Values& values, std::string& text);
    static std::size_t serializedSize(const Values& values);
    static bool applyTo(Values& values, const SettingsChanges& changes, std::string& why);
    bool load(bool locked);
    bool writeFile(const std::string& text, std::string& why);
    bool refreshBackup(std::string& why);
    bool flush();
    void removeLeftovers() const;
    std::string setAside(const std::string& file, bool keepOriginal) const;
    void report(std::string text);

    std::string m_path;
    Values m_values;                        // what the game sees: the file with m_pending applied
    std::vector<SettingsChanges> m_pending; // changes not yet on disk, in order
    std::vector<SettingsChanges> m_unconfirmed; // on disk, not yet confirmed kept outside (when tracked)
    bool m_trackUnconfirmed = false;
    bool m_held = false;
    uint32_t m_generation = 0;
    // Names and buffers of every write, kept from one write to the next.
    std::string m_lockPath, m_backupPath, m_folder, m_tempPath, m_backupTempPath, m_readBuffer, m_writeBuffer;
    std::string m_lastProblem;
    bool m_writeFailing = false;     // a failed write is reported once until one succeeds
    bool m_lockBusy = false;         // a busy lock is reported once until a write succeeds
    bool m_rotateBackup = false;     // the file at m_path is a good generation worth keeping as NAME.bak
    bool m_refusedPath = false;      // the path is not a regular file
    bool m_keepOnlyInMemory = false; // never write the file this session
    std::string m_onDisk;            // the text of the file at m_path while m_rotateBackup
};

} // namespace engine
