// libFuzzer target: any bytes in the settings file, as the main file beside a good backup and,
// signed with a correct checksum so the line parser is reached, as the main file alone. Opening
// must never crash, must fall back to the backup or to empty settings when the bytes are refused,
// and whatever it accepts must survive a write and a reopen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/storage/Crc32.h"
#include "engine/storage/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

// The scratch folder lives on the heap, never destroyed, so the exit handler can still remove it.
const fs::path& fuzzDir() {
    static const fs::path* dir = [] {
        auto* d = new fs::path(fs::temp_directory_path() / ("lr-settings-fuzz-" + std::to_string(::getpid())));
        fs::create_directories(*d);
        engine::setDiagQuiet(true);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}

void clearDir(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
}

void put(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void check(bool ok) {
    if (!ok) std::abort();
}

// Known-good backup: coins=17 levels=5.
constexpr std::string_view kBackup = "lanerunner-settings 1\ncoins=17\nlevels=5\ncrc32=87897CE4\n";

// An accepted file must be written back in a form that reads back the same.
void roundTrip(engine::SettingsStore& s, const std::string& file) {
    const std::size_t before = s.size();
    const bool hadProbe = s.hasKey("fuzz probe");
    if (!s.setInt("fuzz probe", -1)) return; // refused only when the file would exceed its size cap
    engine::SettingsStore again(file);
    check(again.lastProblem().empty());
    check(again.size() == before + (hadProbe ? 0 : 1));
    check(again.getInt("fuzz probe", 0) == -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = fuzzDir();
    const std::string file = (dir / "settings.txt").string();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As the main file, beside a good backup.
    clearDir(dir);
    put(file, bytes);
    put(file + ".bak", kBackup);
    {
        engine::SettingsStore s(file);
        if (s.lastProblem().empty()) {
            roundTrip(s, file);
        } else {
            check(fs::exists(file + ".corrupt.1"));
            check(s.size() == 2 && s.getInt("coins") == 17 && s.getInt("levels") == 5);
        }
    }

    // Signed, as the main file without a backup. A random input almost never carries a matching
    // checksum, so without this the lines would hardly be parsed.
    std::string signedBytes(bytes);
    char crc[16];
    std::snprintf(crc, sizeof crc, "crc32=%08X\n", static_cast<unsigned>(engine::crc32(signedBytes)));
    signedBytes += crc;
    clearDir(dir);
    put(file, signedBytes);
    {
        engine::SettingsStore s(file);
        if (s.lastProblem().empty()) {
            roundTrip(s, file);
        } else {
            check(s.size() == 0);
            check(fs::exists(file + ".corrupt.1"));
        }
    }
    return 0;
}
