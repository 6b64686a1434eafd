// The zip content source: the folder's path rules on entries and requests, and one clear line for
// every archive it refuses (not a zip, truncated, hostile names, an entry that inflates too far).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "engine/content/ContentError.h"
#include "engine/content/FileSource.h"

#if LR_HAVE_ZIP
#include <zip.h>
#endif

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Only builds a path and makes its folder; the file itself is not created, which the "missing"
// case below relies on. The process id keeps parallel runs apart, the counter keeps calls within
// one run apart, and `name` comes last so its extension survives.
std::string tempFile(const std::string& name) {
    static int n = 0;
    fs::path dir = fs::temp_directory_path() / ("lr_zip_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / (std::to_string(n++) + "_" + name)).string();
}

// Binary mode keeps the bytes exact. The stream is a temporary, so it is flushed and closed when
// the statement ends and the file can be opened straight after.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string slurpFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A default-made istreambuf_iterator marks the end of the stream, so the pair covers the whole
    // file, zero bytes included.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The message of the ContentError that f throws, or "" when it throws none.
std::string errorOf(const std::function<void()>& f) {
    try {
        // An exception of another type passes through and fails the test, so a refusal has to
        // arrive as a ContentError.
        f();
    } catch (const ContentError& e) {
        return e.what();
    }
    return "";
}

} // namespace

#if LR_HAVE_ZIP

namespace {

// Writes an archive of (name, bytes) entries, deflated; a name ending in '/' is a folder entry.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string path = tempFile("c.zip");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // back() needs a non-empty name, so entries must not have an empty one.
        if (name.back() == '/') {
            EXPECT_GE(zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
            continue;
        }
        // libzip keeps the buffer until zip_close: a copy that lives as long.
        auto* copy = new std::string(bytes);
        // The last argument, 0, tells libzip not to free the buffer; it stays ours.
        zip_source_t* src = zip_source_buffer(z, copy->data(), copy->size(), 0);
        zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(i, 0) << name << ": " << zip_strerror(z);
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
        // Static, so the copies outlive the zip_close below. Each string sits behind its own
        // pointer because a growing vector would otherwise move short strings, and their bytes
        // with them.
        static std::vector<std::unique_ptr<std::string>> keep;
        keep.emplace_back(copy);
    }
    // libzip reads the buffers, compresses them and writes the file only here; before this call
    // there is no finished archive at `path`.
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

// "scenes/" has an entry of its own, while "scenes/more" and "fonts" exist only through the files
// in them, so both kinds of folder are covered. The font's length, 8, is given because its zero
// bytes would end a plain literal.
const std::vector<std::pair<std::string, std::string>> kContent = {
    {"build.json", "{\"scenes\": [\"a\"]}"},
    {"scenes/", ""},
    {"scenes/a.json", "{\"entities\": []}"},
    {"scenes/b.json", "{}"},
    {"scenes/more/c.json", "{}"},
    {"fonts/x.ttf", std::string("\0\1\0\0font", 8)},
};

// An archive in memory, as a phone's asset reader hands it over; it fails every read once *broken.
struct MemoryReader final : ArchiveReader {
    std::string bytes;
    const bool* broken = nullptr;
    uint64_t size() const override { return bytes.size(); }
    bool readAt(uint64_t offset, void* out, size_t n) override {
        // A read past the end fails whole instead of returning fewer bytes. `broken` is looked at
        // on each call, so a test can open the archive first and make later reads fail.
        if (offset + n > bytes.size() || (broken && *broken)) return false;
        std::memcpy(out, bytes.data() + offset, n);
        return true;
    }
};

// The source takes over the reader, but `broken` stays the caller's and must outlive the source.
// The label given here is what error messages show in place of a path.
std::unique_ptr<FileSource> fromMemory(const std::string& bytes, const bool* broken = nullptr) {
    auto reader = std::make_unique<MemoryReader>();
    reader->bytes = bytes;
    reader->broken = broken;
    return openZipSource(std::move(reader), "assets/content.zip");
}

} // namespace

TEST(ZipSource, ReadsAndListsLikeTheFolder) {
    std::vector<std::pair<std::string, std::string>> wrapped;
    // The folder entry is wrapped too: "scenes/" becomes "content/scenes/".
    for (const auto& [name, bytes] : kContent) wrapped.push_back({"content/" + name, bytes});
    const std::string top = makeZip(kContent), inFolder = makeZip(wrapped);
    // At the top, or inside one wrapping folder that holds build.json, from a file or from a
    // reader: the same content.
    std::unique_ptr<FileSource> sources[] = {openContentSource(top), openContentSource(inFolder),
                                             fromMemory(slurpFile(top))};
    for (auto& src : sources) {
        SCOPED_TRACE(src->location());
        EXPECT_EQ(src->read("build.json", "build.json", 1000), "{\"scenes\": [\"a\"]}");
        EXPECT_EQ(src->read("fonts/x.ttf", "x", 1000), std::string("\0\1\0\0font", 8));
        EXPECT_EQ(src->read("scenes/./more/c.json", "c", 1000), "{}");
        // Only files directly in the folder are listed: neither "more" nor the c.json inside it
        // appears.
        EXPECT_EQ(src->list("scenes", "build.json"), (std::vector<std::string>{"a.json", "b.json"}));
        EXPECT_EQ(src->list(".", "build.json"), (std::vector<std::string>{"build.json"}));
        // The trailing slash is accepted, and the folder is found although the archive has no
        // entry for it.
        EXPECT_EQ(src->list("fonts/", "build.json"), (std::vector<std::string>{"x.ttf"}));
        EXPECT_TRUE(src->isFile("scenes/a.json"));
        EXPECT_FALSE(src->isFile("scenes"));
        // The wrapping folder's name is not part of any path, so this is false even for the
        // archive that has such an entry.
        EXPECT_FALSE(src->isFile("content/build.json"));
        EXPECT_FALSE(src->isFile("nothing.json"));
    }
}

TEST(ZipSource, AReaderThatFailsIsReportedNotTrusted) {
    const std::string bytes = slurpFile(makeZip({{"build.json", "{}"}, {"a.json", std::string(5000, 'x')}}));
    // A zip ends with a 22-byte end record when it has no comment, so losing 10 bytes leaves that
    // record incomplete and the directory cannot be found.
    EXPECT_EQ(errorOf([&] { fromMemory(bytes.substr(0, bytes.size() - 10)); }),
              "assets/content.zip: error: not a zip archive (or a truncated one)");
    // The directory was read, then the device fails (a storage error): the read says so.
    bool broken = false;
    auto src = fromMemory(bytes, &broken);
    broken = true;
    // The limit of 1 MiB is far above the 5000 bytes, so size cannot be what fails this read.
    std::string e = errorOf([&] { src->read("a.json", "a.json", 1u << 20); });
    EXPECT_EQ(e, "a.json: error: cannot open file in assets/content.zip (Read error: Input/output error)");
}

TEST(ZipSource, RequestsFollowTheFolderRules) {
    auto src = openContentSource(makeZip(kContent));
    struct Case {
        std::string path, message;
    } cases[] = {
        {"../build.json", "s.json: error: '../build.json' leaves the content folder"},
        {"scenes/../../x", "s.json: error: 'scenes/../../x' leaves the content folder"},
        {"/build.json", "s.json: error: '/build.json' must be relative to the content folder"},
        {"scenes\\a.json", "has a backslash in its name"},
        {std::string("build.json\0.png", 15), "has a control character in its name"},
        {"", "is not a usable file name"},
        {"scenes/z.json", "s.json: error: cannot open file (no such file in "},
        {"scenes", "s.json: error: is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The second argument names who asks, and it starts the message; the requested path is
        // quoted after it where it matters.
        std::string e = errorOf([&] { src->read(c.path, "s.json", 1000); });
        // A search, not an equality, because several cases give only the telling part of the
        // message.
        EXPECT_NE(e.find(c.message), std::string::npos) << e;
    }
    // build.json holds 17 bytes, so a limit of 5 refuses it.
    EXPECT_EQ(errorOf([&] { src->read("build.json", "build.json", 5); }),
              "build.json: error: file is larger than 5 bytes");
    EXPECT_EQ(errorOf([&] { src->list("fonts/x.ttf", "build.json"); }),
              "build.json: error: 'fonts/x.ttf' is not a folder");
    // A path that leaves the folder throws here too, while a file that is merely absent gives
    // false.
    EXPECT_NE(errorOf([&] { src->isFile("../x"); }).find("leaves the content folder"), std::string::npos);
}

TEST(ZipSource, RefusesBrokenAndHostileArchives) {
    const std::string good = slurpFile(makeZip(kContent));
    struct Case {
        const char* what;
        // A function, so each archive is built only when its case runs.
        std::function<std::string()> make; // the archive's path
        std::string message;               // after "PATH: error: "
    } cases[] = {
        {"entry out of the root",
         [] {
             // The valid build.json beside it leaves the second entry as the only reason to
             // refuse.
             return makeZip({{"build.json", "{}"}, {"../x.json", "{}"}});
         },
         "entry '../x.json' leaves the content folder"},
        {"absolute entry",
         [] {
             return makeZip({{"build.json", "{}"}, {"/etc/x.json", "{}"}});
         },
         "entry '/etc/x.json' must be relative to the content folder"},
        {"backslash entry",
         [] {
             return makeZip({{"build.json", "{}"}, {"scenes\\a.json", "{}"}});
         },
         "entry 'scenes\\a.json' has a backslash in its name (use '/' between folders)"},
        {"the same entry twice",
         [] {
             // Two different names to libzip, which stores both, but one path once "./" is
             // dropped. The message names the later one.
             return makeZip({{"a/b.json", "{}"}, {"a/./b.json", "{}"}});
         },
         "entry 'a/./b.json' is in the archive twice"},
        {"oversized entry",
         [] {
             // 64 MiB plus one byte, the smallest size over the cap; zeros deflate to a small
             // file.
             return makeZip({{"build.json", "{}"}, {"big.bin", std::string((64u << 20) + 1, '\0')}});
         },
         "entry 'big.bin' is larger than 64 MiB uncompressed (refused as a likely zip bomb)"},
        {"entries under the cap each that inflate past the archive's cap together",
         [] {
             std::vector<std::pair<std::string, std::string>> entries = {{"build.json", "{}"}};
             // Five times 52 MiB is 260 MiB, over the 256 MiB total, while each entry stays under
             // 64 MiB. Four would make 208 and pass.
             for (int i = 0; i < 5; ++i) entries.push_back({"part" + std::to_string(i), std::string(52u << 20, '\0')});
             return makeZip(entries);
         },
         "the entries inflate to more than 256 MiB in all (refused as a likely zip bomb)"},
        {"not a zip",
         [] {
             std::string p = tempFile("text.zip");
             writeFile(p, "{\"scenes\": []}\n");
             return p;
         },
         "not a zip archive (or a truncated one)"},
        {"truncated",
         [&] {
             std::string p = tempFile("cut.zip");
             // The directory is at the end of a zip, so the first half has entries but no end
             // record.
             writeFile(p, good.substr(0, good.size() / 2));
             return p;
         },
         "not a zip archive (or a truncated one)"},
        {"empty file",
         [] {
             std::string p = tempFile("empty.zip");
             writeFile(p, "");
             return p;
         },
         "not a zip archive (or a truncated one)"},
        {"missing", [] { return tempFile("none.zip"); }, "no such content archive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.make();
        // Opening alone must throw, with no read requested, and the whole message is compared.
        EXPECT_EQ(errorOf([&] { openContentSource(path); }), path + ": error: " + c.message);
    }
}

TEST(ZipSource, ADamagedEntryFailsItsRead) {
    // The central directory is intact but the entry's bytes are not: the read says so, and the
    // rest of the archive still reads.
    std::string path = makeZip({{"build.json", "{}"}, {"a.json", std::string(4000, 'a')}});
    std::string bytes = slurpFile(path);
    // Local headers come first: the first "a.json" is the name in the entry's own header, and
    // its data follows the 30-byte header, the name and the extra field.
    size_t header = bytes.find("a.json") - 30;
    // Zip numbers are little-endian. Going through uint8_t stops a byte above 127 from turning
    // negative and spoiling the sum.
    auto u16 = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    // The header holds the name's length at offset 26 and the extra field's at 28; for "a.json"
    // the data starts at 30 + 6 + the extra length.
    size_t data = header + 30 + u16(header + 26) + u16(header + 28);
    // XOR with a non-zero value always changes the byte, and the file keeps its length, so the
    // directory's offsets still hold.
    bytes[data + 2] = char(bytes[data + 2] ^ 0x55);
    writeFile(path, bytes);
    auto src = openContentSource(path);
    EXPECT_EQ(src->read("build.json", "build.json", 100), "{}");
    std::string e = errorOf([&] { src->read("a.json", "a.json", 1u << 20); });
    // rfind from position 0 tests for a prefix; the reason in brackets is left open.
    EXPECT_EQ(e.rfind("a.json: error: cannot read file in " + path + " (", 0), 0u) << e;
}

#else

TEST(ZipSource, ABuildWithoutLibzipSaysSo) {
    std::string path = tempFile("c.zip");
    // The name and the first two bytes are both those of a zip.
    writeFile(path, "PK");
    EXPECT_FALSE(zipSupported());
    EXPECT_EQ(errorOf([&] { openContentSource(path); }),
              path + ": error: zip archives are not supported in this build (unpack it and pass the folder)");
}

#endif

TEST(ContentSource, TheKindOfPathChoosesTheSource) {
    std::string dir = tempFile("dir");
    // tempFile left this path unused, so it can become a folder.
    fs::create_directories(dir);
    writeFile(dir + "/build.json", "{}");
    EXPECT_EQ(openContentSource(dir)->read("build.json", "build.json", 10), "{}");
    std::string plain = tempFile("content.txt");
    writeFile(plain, "{}");
    EXPECT_EQ(errorOf([&] { openContentSource(plain); }), plain + ": error: not a folder or a .zip archive");
    // Without a .zip ending, a missing path is reported as a folder, unlike "none.zip" above.
    EXPECT_EQ(errorOf([&] { openContentSource(dir + "/none"); }), dir + "/none: error: no such content folder");
    // The folder source keeps the same rules as the archive.
    auto src = openContentSource(dir);
    // No such file exists in `dir`, yet the message is about the backslash: the name is judged
    // before the file is looked for.
    EXPECT_NE(errorOf([&] { src->read("a\\b.json", "s.json", 10); }).find("has a backslash"), std::string::npos);
}
