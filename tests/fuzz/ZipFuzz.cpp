// libFuzzer target: any bytes as a --content archive, through the content source and the loader.
// Opening, listing, reading every entry and loading the game's content from it must never crash,
// hang or trip a sanitizer; a refused archive or entry gives one ContentError of one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/content/ContentError.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/FileSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace fs = std::filesystem;

namespace {

const std::string& archivePath() {
    static const std::string* path = [] {
        auto* p = new std::string(
            (fs::temp_directory_path() / ("lr-zip-fuzz-" + std::to_string(::getpid()) + ".zip")).string());
        engine::setDiagQuiet(true);
        std::atexit([] { ::unlink(archivePath().c_str()); });
        return p;
    }();
    return *path;
}

void oneLine(const std::exception& e) {
    if (std::string(e.what()).find('\n') != std::string::npos) {
        std::fprintf(stderr, "a refusal of more than one line: %s\n", e.what());
        std::abort();
    }
}

// Every file under folder, read in full (or refused, in one line).
void readAll(const engine::FileSource& src, const std::string& folder, int depth) {
    std::vector<std::string> names;
    try {
        names = src.list(folder, "fuzz");
    } catch (const engine::ContentError& e) {
        oneLine(e);
        return;
    }
    for (const std::string& n : names) {
        const std::string rel = folder == "." ? n : folder + "/" + n;
        try {
            if (src.isFile(rel)) (void)src.read(rel, rel, 1u << 20);
        } catch (const engine::ContentError& e) {
            oneLine(e);
        }
    }
    // The folders the game's build list names.
    if (depth == 0)
        for (const char* sub : {"scenes", "assets", "templates", "fonts"}) readAll(src, sub, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = archivePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        auto src = engine::openContentSource(path);
        readAll(*src, ".", 0);
    } catch (const engine::ContentError& e) {
        oneLine(e);
        return 0;
    }
    engine::World world;
    try {
        engine::ContentLoader loader(path);
        loader.loadAll(world);
    } catch (const engine::ContentError& e) {
        oneLine(e);
    }
    world.shutdown();
    return 0;
}
