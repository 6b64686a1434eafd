// Settings store: parsing and checking the settings file, the lock shared by every game that
// writes it, and the crash-safe write sequence (re-read under the lock, new temporary file of this
// writer's own, fsync, current file linked as NAME.bak, rename, fsync of the folder).
#include "engine/storage/SettingsStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/storage/Crc32.h"

namespace engine {

namespace {

constexpr std::string_view kCrcPrefix = "crc32=";
// "crc32=" + 8 hex digits + '\n'
constexpr std::size_t kCrcLineLength = 6 + 8 + 1;

std::string errnoText(int err) { return std::strerror(err); }

// A short printable rendering of untrusted bytes for a diagnostic line.
std::string printable(std::string_view bytes, std::size_t maxLen = 24) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < maxLen; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    if (bytes.size() > maxLen) out += "...";
    return out;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& file) {
    const auto slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

bool exists(const std::string& file) {
    struct stat st;
    return ::lstat(file.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace

bool SettingsStore::isValidKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    for (char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E || c == '=') return false;
    }
    return true;
}

int32_t SettingsStore::getInt(std::string_view key, int32_t def) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? def : it->second;
}

bool SettingsStore::hasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void SettingsStore::report(std::string text) {
    logDiag("settings: " + text);
    m_lastProblem = std::move(text);
}

// An exclusive lock on NAME.lock, the one every writer of NAME takes, released when this goes
// out of scope (or when the process ends, however it ends).
class SettingsStore::FileLock {
public:
    enum class Result { Held, Busy, Failed };
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd); // releases the lock
    }
    Result acquire(const std::string& path, int waitMs, std::string& why) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0644);
        if (m_fd < 0) {
            why = "cannot open the lock file '" + path + "': " + std::strerror(errno);
            return Result::Failed;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return Result::Held;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                why = "cannot lock '" + path + "': " + std::strerror(errno);
                return Result::Failed;
            }
            if (std::chrono::steady_clock::now() >= until) return Result::Busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    int m_fd = -1;
};

void SettingsStore::openInMemory() {
    m_values.clear();
    m_pending.clear();
    m_unconfirmed.clear();
    m_held = false;
    m_lastProblem.clear();
    m_onDisk.clear();
    m_path.clear();
    m_writeFailing = false;
    m_lockBusy = false;
    m_rotateBackup = false;
    m_refusedPath = false;
    m_keepOnlyInMemory = false;
}

bool SettingsStore::open(std::string path) {
    openInMemory();
    m_path = std::move(path);
    if (m_path.empty()) {
        report("no data folder: settings are kept in memory only and will not be saved");
        return true;
    }

    // Only a regular file (or nothing yet) is a settings file. Anything else is neither opened
    // (a device's open may act) nor replaced.
    struct stat st;
    if (::stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        m_refusedPath = true;
        m_keepOnlyInMemory = true;
        // Not logged: the caller refuses to run with it, in its own words.
        m_lastProblem = "'" + m_path + "' is not a regular file; it is left as it is and nothing is saved";
        return false;
    }

    // Recovery writes to the file (a damaged one replaced by its backup) happen under the lock;
    // when another game holds it, this one only reads, and its first write recovers instead.
    FileLock lock;
    std::string lockWhy;
    m_lockPath = m_path + ".lock";
    m_backupPath = m_path + ".bak";
    m_folder = folderOf(m_path);
    const bool locked = lock.acquire(m_lockPath, kLockWaitMs, lockWhy) == FileLock::Result::Held;
    if (locked) removeLeftovers();
    return load(locked);
}

void SettingsStore::removeLeftovers() const {
    // Under the lock no other writer is between its temporary file and its rename, so a temporary
    // file found now is a write that never reached its rename: the main file still holds the last
    // completed one. unlink removes a planted link itself, never its target.
    const auto slash = m_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? m_path : m_path.substr(slash + 1)) + ".tmp";
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) == prefix && (name.size() == prefix.size() || name[prefix.size()] == '.'))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

bool SettingsStore::load(bool locked) {
    const std::string backup = m_path + ".bak";
    std::string why, text;
    const LoadResult main = loadFile(m_path, m_values, text, why);
    if (main == LoadResult::Ok) {
        m_rotateBackup = true;
        m_onDisk = std::move(text);
        return true;
    }
    m_values.clear();

    if (main == LoadResult::Missing) {
        // Writes never leave the main file missing, so the player removed it to start over.
        if (!exists(backup)) return true; // a first run
        report("settings file '" + m_path + "' is missing: starting with empty settings; its backup '" + backup +
               "' is left as it is");
        return false;
    }
    if (main == LoadResult::NotRegular || main == LoadResult::Unreadable) {
        // Replacing a file that cannot be read would lose what it holds: this session works in
        // memory, from the backup when that reads.
        m_refusedPath = main == LoadResult::NotRegular;
        m_keepOnlyInMemory = true;
        std::string bakWhy, bakText;
        const bool fromBackup = loadFile(backup, m_values, bakText, bakWhy) == LoadResult::Ok;
        if (!fromBackup) m_values.clear();
        report("settings file '" + m_path + "' cannot be read (" + why + "); it is left as it is and " +
               (fromBackup ? "the backup '" + backup + "' is used, but " : "") +
               "this session's progress is kept in memory only");
        return false;
    }

    // Damaged: kept aside, and replaced by the backup when that reads.
    std::string bakWhy, bakText;
    const LoadResult bak = loadFile(backup, m_values, bakText, bakWhy);
    if (bak == LoadResult::Ok) {
        if (!locked) {
            // Another game is writing; the first write of this one replaces the damaged file.
            report("settings file '" + m_path + "' is damaged (" + why + "); using the previous copy from '" + backup +
                   "'");
            return false;
        }
        // The damaged file is kept by a second link and the backup's values are written over
        // it, so the main file is there all along.
        const std::string aside = setAside(m_path, true);
        std::string what = "settings file '" + m_path + "' is damaged (" + why + "); " +
                           (aside.empty() ? "could not keep it aside" : "kept it as '" + aside + "'") +
                           "; restored the previous copy from '" + backup + "'";
        report(what);
        std::string restored = serialize(m_values), writeWhy;
        if (writeFile(restored, writeWhy)) {
            m_onDisk = std::move(restored);
            m_rotateBackup = true;
        } else {
            // Written with the next change, as a whole.
            SettingsChanges all;
            all.clear();
            for (const auto& [key, value] : m_values) all.setInt(key, value);
            m_pending.push_back(std::move(all));
        }
        return false;
    }
    m_values.clear();
    if (!locked) {
        report("settings file '" + m_path + "' is damaged (" + why + "); starting with empty settings");
        return false;
    }

    const std::string aside = setAside(m_path, false);
    std::string what = "settings file '" + m_path + "' is damaged (" + why + "); " +
                       (aside.empty() ? "could not move it aside" : "kept it as '" + aside + "'");
    if (bak == LoadResult::Damaged) {
        const std::string bakAside = setAside(backup, false);
        what += "; backup '" + backup + "' is damaged (" + bakWhy + "); " +
                (bakAside.empty() ? "could not move it aside" : "kept it as '" + bakAside + "'");
    } else if (bak != LoadResult::Missing) {
        what += "; backup '" + backup + "' cannot be read (" + bakWhy + ")";
    }
    report(what + "; starting with empty settings");
    return false;
}

SettingsStore::LoadResult SettingsStore::loadFile(const std::string& file, Values& out, std::string& text,
                                                  std::string& why) {
    // O_NONBLOCK so a FIFO put in the file's place meanwhile cannot hang the start-up; regular
    // files ignore it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return LoadResult::Missing;
        why = errnoText(errno);
        return LoadResult::Unreadable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return LoadResult::NotRegular;
    }
    if (st.st_size > static_cast<off_t>(kMaxFileSize)) {
        ::close(fd);
        why = "larger than 64 KiB";
        return LoadResult::Damaged;
    }
    // Read one byte past the limit so a file that grew since fstat is still caught.
    text.assign(kMaxFileSize + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = errnoText(errno);
            ::close(fd);
            return LoadResult::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFileSize) {
        why = "larger than 64 KiB";
        return LoadResult::Damaged;
    }
    text.resize(got);
    Values values;
    if (!parse(text, values, why)) return LoadResult::Damaged;
    out = std::move(values);
    return LoadResult::Ok;
}

bool SettingsStore::parse(std::string_view text, Values& out, std::string& why) {
    if (text.empty()) {
        why = "it is empty";
        return false;
    }
    if (text.substr(0, kHeader.size()) != kHeader || text.size() == kHeader.size() || text[kHeader.size()] != '\n') {
        why = "the first line is not \"" + std::string(kHeader) + "\"";
        return false;
    }
    // The checksum line is last; anything torn off the end loses it or breaks the sum.
    if (text.size() < kHeader.size() + 1 + kCrcLineLength || text.back() != '\n' ||
        text.substr(text.size() - kCrcLineLength, kCrcPrefix.size()) != kCrcPrefix ||
        text[text.size() - kCrcLineLength - 1] != '\n') {
        why = "the checksum line is missing (a torn write?)";
        return false;
    }
    const std::string_view hex = text.substr(text.size() - kCrcLineLength + kCrcPrefix.size(), 8);
    uint32_t stored = 0;
    for (char c : hex) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            why = "the checksum is not 8 hex digits";
            return false;
        }
        stored = stored << 4 | static_cast<uint32_t>(digit);
    }
    const std::string_view covered = text.substr(0, text.size() - kCrcLineLength);
    if (crc32(covered) != stored) {
        why = "the checksum does not match";
        return false;
    }

    // The body is checked line by line even though the checksum matched: the file may have been
    // written by hand or by another program.
    std::string_view body = covered.substr(kHeader.size() + 1);
    int lineNo = 1;
    while (!body.empty()) {
        ++lineNo;
        const auto nl = body.find('\n'); // present: covered ends with '\n'
        const std::string_view line = body.substr(0, nl);
        body.remove_prefix(nl + 1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            why = "line " + std::to_string(lineNo) + " is not KEY=VALUE";
            return false;
        }
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (!isValidKey(key)) {
            why = "line " + std::to_string(lineNo) + " has a bad key \"" + printable(key) + "\"";
            return false;
        }
        // Read as 64-bit and range-check, so 99999999999 is refused rather than wrapped.
        int64_t v = 0;
        const auto res = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || res.ptr != value.data() + value.size() ||
            (res.ec != std::errc() && res.ec != std::errc::result_out_of_range)) {
            why = "line " + std::to_string(lineNo) + ": \"" + printable(value) + "\" is not a whole number";
            return false;
        }
        if (res.ec == std::errc::result_out_of_range || v < INT32_MIN || v > INT32_MAX) {
            why = "line " + std::to_string(lineNo) + ": " + printable(value) + " is out of the 32-bit range";
            return false;
        }
        if (!out.emplace(std::string(key), static_cast<int32_t>(v)).second) {
            why = "line " + std::to_string(lineNo) + " repeats the key \"" + printable(key) + "\"";
            return false;
        }
    }
    return true;
}

std::string SettingsStore::serialize(const Values& values) {
    std::string text;
    serializeInto(values, text);
    return text;
}

void SettingsStore::serializeInto(const Values& values, std::string& text) {
    text.clear();
    text.reserve(serializedSize(values));
    text.append(kHeader).push_back('\n');
    char num[16];
    for (const auto& [key, value] : values) {
        const auto res = std::to_chars(num, num + sizeof num, value);
        text.append(key).push_back('=');
        text.append(num, res.ptr).push_back('\n');
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(crc32(text)));
    text.append(kCrcPrefix).append(crc).push_back('\n');
}

namespace {

// Writes text to a new file at tmp and syncs it. O_EXCL | O_NOFOLLOW: a file or link already
// under that name is never written through, nor removed.
bool writeNewFile(const std::string& tmp, const std::string& text, std::string& why) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot create '" + tmp + "': " + errnoText(errno);
        return false;
    }
    // The new contents must be on disk before a rename makes them the settings file.
    if (!writeAll(fd, text.data(), text.size()) || ::fsync(fd) != 0) {
        why = "cannot write '" + tmp + "': " + errnoText(errno);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        why = "cannot write '" + tmp + "': " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// A temporary name of this writer's own: NAME.tmp.PID.N, never one another writer is using.
// Built in `out`, whose buffer is reused from write to write.
void ownTempName(const std::string& file, std::string& out) {
    static std::atomic<unsigned> next{0};
    char tail[48];
    const int n = std::snprintf(tail, sizeof tail, ".tmp.%ld.%u", static_cast<long>(::getpid()), next++);
    out.assign(file).append(tail, static_cast<std::size_t>(std::max(n, 0)));
}

} // namespace

bool SettingsStore::refreshBackup(std::string& why) {
    // The backup becomes a second name of the current file, made before the rename that
    // replaces it: the main file itself never goes missing. Where hard links are not supported
    // the backup is written as a copy of what the file holds.
    const std::string& backup = m_backupPath;
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
        why = "cannot replace the backup '" + backup + "': " + errnoText(errno);
        return false;
    }
    if (::link(m_path.c_str(), backup.c_str()) == 0) return true;
    ownTempName(m_path, m_backupTempPath);
    const std::string& tmp = m_backupTempPath;
    if (!writeNewFile(tmp, m_onDisk, why)) return false;
    if (::rename(tmp.c_str(), backup.c_str()) != 0) {
        why = "cannot keep the backup '" + backup + "': " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool SettingsStore::writeFile(const std::string& text, std::string& why) {
    ownTempName(m_path, m_tempPath);
    const std::string& tmp = m_tempPath;
    if (!writeNewFile(tmp, text, why)) return false;
    if (m_rotateBackup && !refreshBackup(why)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), m_path.c_str()) != 0) {
        why = "cannot rename '" + tmp + "': " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename and the backup's link are durable only once the folder is synced.
    const std::string& folder = m_folder;
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) {
        why = "cannot open the folder '" + folder + "': " + errnoText(errno);
        return false;
    }
    const bool synced = ::fsync(dfd) == 0 || errno == EINVAL; // some file systems cannot sync folders
    const int err = errno;
    ::close(dfd);
    if (!synced) {
        why = "cannot sync the folder '" + folder + "': " + errnoText(err);
        return false;
    }
    return true;
}

std::string SettingsStore::setAside(const std::string& file, bool keepOriginal) const {
    // Bounded, in case the folder cannot even be listed.
    for (unsigned n = 1; n <= 100000; ++n) {
        std::string aside = m_path + ".corrupt." + std::to_string(n);
        if (exists(aside)) continue;
        // A second link keeps the file's own name in place; without hard links it is moved.
        if (keepOriginal && ::link(file.c_str(), aside.c_str()) == 0) return aside;
        if (::rename(file.c_str(), aside.c_str()) != 0) return {};
        return aside;
    }
    return {};
}

SettingsChanges& SettingsChanges::setInt(std::string_view key, int32_t value) {
    m_ops.push_back({std::string(key), Kind::Set, value});
    return *this;
}

SettingsChanges& SettingsChanges::erase(std::string_view key) {
    m_ops.push_back({std::string(key), Kind::Erase, 0});
    return *this;
}

SettingsChanges& SettingsChanges::clear() {
    m_clear = true;
    m_ops.clear();
    return *this;
}

SettingsChanges& SettingsChanges::add(std::string_view key, int32_t amount) {
    m_ops.push_back({std::string(key), Kind::Add, amount});
    return *this;
}

SettingsChanges& SettingsChanges::atLeast(std::string_view key, int32_t value) {
    m_ops.push_back({std::string(key), Kind::AtLeast, value});
    return *this;
}

bool SettingsStore::setInt(std::string_view key, int32_t value) { return apply(SettingsChanges().setInt(key, value)); }

bool SettingsStore::clear() { return apply(SettingsChanges().clear()); }

bool SettingsStore::applyTo(Values& values, const SettingsChanges& changes, std::string& why) {
    // First every amount is checked against the value it would add to, so a refused set changes
    // nothing (and nothing is copied to find out).
    for (std::size_t i = 0; i < changes.m_ops.size(); ++i) {
        const auto& op = changes.m_ops[i];
        if (op.kind != SettingsChanges::Kind::Add) continue;
        std::optional<int64_t> v;
        if (!changes.m_clear)
            if (const auto it = values.find(op.key); it != values.end()) v = it->second;
        for (std::size_t j = 0; j < i; ++j) {
            const auto& before = changes.m_ops[j];
            if (before.key != op.key) continue;
            switch (before.kind) {
            case SettingsChanges::Kind::Set: v = before.value; break;
            case SettingsChanges::Kind::Erase: v.reset(); break;
            case SettingsChanges::Kind::AtLeast:
                if (!v || *v < before.value) v = before.value;
                break;
            case SettingsChanges::Kind::Add: v = std::max<int64_t>(0, v.value_or(0)) + before.value; break;
            }
        }
        const int64_t base = std::max<int64_t>(0, v.value_or(0));
        if (op.value < 0 || base + op.value > INT32_MAX) {
            why = "adding " + std::to_string(op.value) + " to \"" + printable(op.key) + "\" (" + std::to_string(base) +
                  ") would leave it outside 0 to 2147483647";
            return false;
        }
    }
    if (changes.m_clear) values.clear();
    for (const auto& op : changes.m_ops) {
        const auto it = values.find(op.key);
        switch (op.kind) {
        case SettingsChanges::Kind::Set:
            if (it != values.end())
                it->second = op.value;
            else
                values.emplace(op.key, op.value);
            break;
        case SettingsChanges::Kind::Erase:
            if (it != values.end()) values.erase(it);
            break;
        case SettingsChanges::Kind::AtLeast:
            if (it == values.end())
                values.emplace(op.key, op.value);
            else if (it->second < op.value)
                it->second = op.value;
            break;
        case SettingsChanges::Kind::Add:
            if (it == values.end())
                values.emplace(op.key, op.value);
            else
                it->second = static_cast<int32_t>(std::max<int64_t>(0, it->second) + op.value);
            break;
        }
    }
    return true;
}

std::size_t SettingsStore::serializedSize(const Values& values) {
    std::size_t n = kHeader.size() + 1 + kCrcLineLength;
    char num[16];
    for (const auto& [key, value] : values)
        n += key.size() + 2 + static_cast<std::size_t>(std::to_chars(num, num + sizeof num, value).ptr - num);
    return n;
}

bool SettingsStore::apply(const SettingsChanges& changes) {
    for (const auto& op : changes.m_ops) {
        if (!isValidKey(op.key)) {
            logDiag("settings: refused the key \"" + printable(op.key, kMaxKeyLength) +
                    "\": keys are 1 to 64 printable ASCII characters without '='");
            return false;
        }
    }
    if (changes.empty()) return true;
    // A change that would make the file too big to read back is refused before anything changes.
    // (An upper bound: every value written may take the longest number, 11 characters.)
    std::size_t grown = changes.m_clear ? kHeader.size() + 1 + kCrcLineLength : serializedSize(m_values);
    for (const auto& op : changes.m_ops)
        if (op.kind != SettingsChanges::Kind::Erase)
            grown += changes.m_clear || !hasKey(op.key) ? op.key.size() + 13 : 11;
    if (grown > kMaxFileSize) {
        logDiag("settings: refused the change: the settings file would exceed 64 KiB");
        return false;
    }
    std::string why;
    if (!applyTo(m_values, changes, why)) {
        logDiag("settings: refused the change: " + why + "; nothing is stored");
        return false;
    }
    if (m_path.empty()) return true;
    m_pending.push_back(changes);
    if (m_keepOnlyInMemory) return false; // reported when the store was opened
    if (m_held) return true;
    return flush();
}

void SettingsStore::holdWrites(bool held) {
    m_held = held;
    if (!held && !m_pending.empty() && persistent()) flush();
}

bool SettingsStore::rebase() {
    if (m_path.empty() || m_keepOnlyInMemory) return false;
    if (!m_unconfirmed.empty()) {
        m_pending.insert(m_pending.begin(), std::make_move_iterator(m_unconfirmed.begin()),
                         std::make_move_iterator(m_unconfirmed.end()));
        m_unconfirmed.clear();
    }
    if (m_pending.empty()) {
        refresh();
        return true;
    }
    const Values before = m_values;
    const bool ok = flush();
    if (!ok) refresh(); // still shows the new file with the waiting changes on top
    if (m_values != before) ++m_generation;
    return ok;
}

bool SettingsStore::refresh() {
    if (m_path.empty() || m_keepOnlyInMemory) return false;
    Values shown;
    std::string why;
    if (loadFile(m_path, shown, m_readBuffer, why) != LoadResult::Ok) return false;
    for (const SettingsChanges& c : m_pending) applyTo(shown, c, why);
    if (shown == m_values) return false;
    m_values = std::move(shown);
    ++m_generation;
    return true;
}

bool SettingsStore::flush() {
    std::string why;
    FileLock lock;
    const FileLock::Result held = lock.acquire(m_lockPath, kLockWaitMs, why);
    if (held == FileLock::Result::Busy) {
        if (!m_lockBusy)
            report("the settings file '" + m_path +
                   "' is being written by another game that does not finish; changes are kept and saved with the "
                   "next one");
        m_lockBusy = true;
        return false;
    }
    if (held == FileLock::Result::Held) {
        // What the file holds now, another game's writes included, is what this game's changes
        // apply to.
        std::string readWhy;
        Values merged;
        bool replay = true;
        switch (loadFile(m_path, merged, m_readBuffer, readWhy)) {
        case LoadResult::Ok:
            m_onDisk.assign(m_readBuffer);
            m_rotateBackup = true;
            break;
        case LoadResult::Missing:
            // The player removed it to start over (writes never leave it missing).
            m_rotateBackup = false;
            break;
        case LoadResult::Damaged: {
            // Damaged since it was read: kept aside, and this game's own view written over it.
            const std::string aside = setAside(m_path, true);
            report("settings file '" + m_path + "' is damaged (" + readWhy + "); " +
                   (aside.empty() ? "could not keep it aside" : "kept it as '" + aside + "'") +
                   "; writing this game's settings over it");
            m_rotateBackup = false;
            merged = m_values;
            replay = false;
            break;
        }
        case LoadResult::NotRegular:
        case LoadResult::Unreadable:
            m_keepOnlyInMemory = true;
            report("settings file '" + m_path + "' cannot be read (" + readWhy +
                   "); it is left as it is and this session's progress is kept in memory only");
            return false;
        }
        if (replay)
            for (const SettingsChanges& c : m_pending) {
                std::string opWhy;
                if (!applyTo(merged, c, opWhy)) logDiag("settings: left out a change: " + opWhy);
            }
        serializeInto(merged, m_writeBuffer);
        if (m_writeBuffer.size() > kMaxFileSize) {
            why = "the settings file would exceed 64 KiB";
        } else if (writeFile(m_writeBuffer, why)) {
            m_values = std::move(merged);
            if (m_trackUnconfirmed)
                m_unconfirmed.insert(m_unconfirmed.end(), std::make_move_iterator(m_pending.begin()),
                                     std::make_move_iterator(m_pending.end()));
            m_pending.clear();
            m_writeFailing = false;
            m_lockBusy = false;
            m_rotateBackup = true;
            m_onDisk.swap(m_writeBuffer);
            return true;
        }
    }
    if (!m_writeFailing) report("could not save the settings (" + why + "); changes are kept until the game ends");
    m_writeFailing = true;
    return false;
}

} // namespace engine
