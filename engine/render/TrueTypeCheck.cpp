// TrueType checks: every read below is bounds-checked against the file, so a damaged or hostile
// font is refused in words instead of read out of bounds later.
#include "engine/render/TrueTypeCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace engine {

namespace {

// Limits far above any real font's, low enough that rasterising the atlas stays quick.
constexpr int kMaxNesting = 8;        // composite glyphs made of composite glyphs
// The total compared with this is the one simplePoints() and compositePoints() return, which
// includes two extra per contour.
constexpr uint64_t kMaxPoints = 4096; // outline points of one character, parts included
constexpr int kMaxBoxLines = 4;       // a glyph's box, in line heights

// Big-endian reads over the whole file. The read methods do no range check of their own, so a
// has() covering the same bytes must come first.
struct Bytes {
    std::string_view d;
    // Compares len with the bytes left after off instead of adding the two, so huge values from
    // the file cannot wrap around and pass.
    bool has(uint64_t off, uint64_t len) const { return off <= d.size() && len <= d.size() - off; }
    // Goes through unsigned char because a plain char may be signed, and a byte above 0x7F would
    // then widen to a huge number.
    uint32_t u8(uint64_t o) const { return static_cast<unsigned char>(d[o]); }
    uint32_t u16(uint64_t o) const { return u8(o) << 8 | u8(o + 1); }
    int32_t s16(uint64_t o) const { return static_cast<int16_t>(u16(o)); }
    uint32_t u32(uint64_t o) const { return u16(o) << 16 | u16(o + 2); }
};

// A table's byte range in the file. has() takes offsets relative to the table's start; as tables()
// has already placed the range inside the file, passing it also makes the matching read through
// Bytes valid.
struct Table {
    uint64_t off = 0, len = 0;
    bool found = false;
    bool has(uint64_t at, uint64_t n) const { return at <= len && n <= len - at; }
};

// Spells the four bytes from the highest down, so 0x68656164 gives "head". Bytes outside printable
// ASCII become '?', which keeps a damaged tag from putting control characters into the message.
std::string tagText(uint32_t tag) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(tag >> shift & 0xFF);
        s += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return s;
}

// Holds what one font's checks share. tables() has to succeed before glyphOf() or outline() is
// called, because both read through the offsets and counts it stores. Glyphs passed once are
// remembered for later characters.
class Checker {
public:
    // Keeps a view of the file and a reference to `why`, so both must outlive the checker.
    Checker(std::string_view file, std::string& why) : b{file}, why(why) {}

    // Works from the fixed header to the directory and then into the tables, checking each count
    // before it is used to size or place a later read.
    bool tables() {
        if (!b.has(0, 12)) return fail("too short to be a font");
        const uint32_t version = b.u32(0);
        if (version == 0x74746366) return fail("a font collection, not one font");
        if (version == 0x4F54544F) return fail("PostScript outlines, not TrueType ones");
        if (version != 0x00010000 && version != 0x74727565) return fail("not a TrueType font");
        const uint32_t count = b.u16(4);
        // The directory is a 12-byte header and 16 bytes a table, so 10 tables need 172 bytes.
        if (!b.has(12, uint64_t(count) * 16)) return fail("its table directory runs past the end of the file");
        // Pairs each required tag, written as its four ASCII letters, with the member that
        // receives its range.
        struct Wanted {
            uint32_t tag;
            Table* table;
        } wanted[] = {{0x68656164, &head}, {0x68686561, &hhea}, {0x686D7478, &hmtx}, {0x6D617870, &maxp},
                      {0x6C6F6361, &loca}, {0x676C7966, &glyf}, {0x636D6170, &cmap}};
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t rec = 12 + uint64_t(i) * 16;
            const uint32_t tag = b.u32(rec);
            // A record is tag, checksum, offset and length; the checksum at +4 is not looked at.
            // The range test below applies to tables the checker does not use as well.
            const uint64_t off = b.u32(rec + 8), len = b.u32(rec + 12);
            if (!b.has(off, len)) return fail("its '" + tagText(tag) + "' table lies outside the file");
            // The rasteriser takes the first table of each name.
            for (Wanted& w : wanted)
                if (w.tag == tag && !w.table->found) *w.table = {off, len, true};
        }
        for (const Wanted& w : wanted)
            if (!w.table->found) return fail("it has no '" + tagText(w.tag) + "' table");

        if (!head.has(0, 54)) return fail("its 'head' table is too short");
        // 0 means 'loca' holds 16-bit offsets stored halved, 1 means 32-bit offsets in bytes.
        longLoca = b.u16(head.off + 50);
        if (longLoca > 1) return fail("its 'head' table names an unknown 'loca' format");
        if (!maxp.has(0, 6)) return fail("its 'maxp' table is too short");
        numGlyphs = b.u16(maxp.off + 4);
        if (numGlyphs == 0) return fail("it has no glyphs");
        if (!hhea.has(0, 36)) return fail("its 'hhea' table is too short");
        // The descent is normally negative, so subtracting it adds its size: 800 and -200 give a
        // line height of 1000. ownPoints() measures glyph boxes against this, hence the refusal of
        // zero or less.
        lineHeight = b.s16(hhea.off + 4) - b.s16(hhea.off + 6);
        if (lineHeight <= 0) return fail("its ascent is not above its descent");
        const uint32_t metrics = b.u16(hhea.off + 34);
        // A count above numGlyphs would also make the unsigned subtraction in the next check wrap
        // around.
        if (metrics == 0 || metrics > numGlyphs) return fail("its 'hhea' table counts the glyph metrics wrongly");
        // Full metrics take 4 bytes each and the remaining glyphs 2 bytes each: 10 glyphs with 3
        // full metrics need 12 + 14 = 26 bytes.
        if (!hmtx.has(0, 4 * uint64_t(metrics) + 2 * uint64_t(numGlyphs - metrics)))
            return fail("its 'hmtx' table is too short");
        // There is one entry more than there are glyphs, since a glyph ends where the next begins.
        // ownPoints() relies on it when it reads entry g + 1.
        if (!loca.has(0, (uint64_t(numGlyphs) + 1) * (longLoca ? 4 : 2))) return fail("its 'loca' table is too short");
        return characterMap();
    }

    // Looks cp up in the map chosen by characterMap(). Returns 0 for a character the font lacks
    // and -1 when the map itself leads outside 'cmap', so the caller can tell the two apart.
    int glyphOf(uint32_t cp) const {
        uint32_t g = 0;
        if (mapFormat == 12) {
            for (uint64_t i = 0; i < groups; ++i) {
                // After a 16-byte header each group is first character, last character and first
                // glyph. A group 65 to 90 starting at glyph 36 maps 67 to 38.
                const uint64_t at = mapAt + 16 + i * 12;
                const uint32_t first = b.u32(at), last = b.u32(at + 4);
                if (cp >= first && cp <= last) {
                    g = b.u32(at + 8) + (cp - first);
                    break;
                }
            }
        } else if (mapFormat == 4 && cp <= 0xFFFF) {
            // Four parallel arrays of segX2 bytes follow the 14-byte header, with 2 bytes of
            // padding after the first. With segX2 = 8 they start at 14, 24, 32 and 40 from mapAt.
            const uint64_t ends = mapAt + 14, starts = ends + 2 + segX2, deltas = starts + segX2,
                           ranges = deltas + segX2;
            for (uint64_t i = 0; i < segX2 / 2; ++i) {
                // Segments are taken as sorted by end code, so the first one whose end reaches cp
                // is the only candidate; if it starts after cp, the character falls in a gap.
                if (b.u16(ends + 2 * i) < cp) continue;
                const uint32_t start = b.u16(starts + 2 * i);
                if (start > cp) break;
                const uint32_t delta = b.u16(deltas + 2 * i), range = b.u16(ranges + 2 * i);
                if (range == 0) {
                    // The delta is added modulo 65536, which lets it act as a negative number: 65
                    // + 65508 = 65573, and the low 16 bits are 37.
                    g = (cp + delta) & 0xFFFF;
                } else {
                    // The range offset counts bytes from its own place in the array, not from the
                    // start of the table. It comes straight from the file, so the resulting
                    // address is checked before it is read.
                    const uint64_t at = ranges + 2 * i + range + 2 * uint64_t(cp - start);
                    if (at < cmap.off || !cmap.has(at - cmap.off, 2)) return -1;
                    g = b.u16(at);
                    // A stored 0 means no glyph, and adding the delta would turn it into an
                    // unrelated one.
                    if (g != 0) g = (g + delta) & 0xFFFF;
                }
                break;
            }
        }
        // An index past the last glyph becomes the missing-glyph box, so a result of 0 or more is
        // within what points() accepts.
        return g < numGlyphs ? int(g) : 0;
    }

    // The outline of glyph g and of every part it is made of: inside 'glyf', well formed, not
    // referring to itself, not too deep and not too many points.
    bool outline(uint32_t g) {
        Info info;
        return points(g, 0, info) != kBad;
    }

    // Returns false so that bool checks can end with `return fail(...)`. The counting methods use
    // the comma operator instead, to set the text and then return kBad.
    bool fail(const std::string& text) {
        why = text;
        return false;
    }

private:
    // Marks failure in a point count. Zero cannot, because a glyph without an outline legitimately
    // has no points.
    static constexpr uint64_t kBad = ~uint64_t(0);

    // What is remembered of a checked glyph. The four bounds mean something only while `any` is
    // true; height is 0 for a glyph without parts and 1 for one made of simple glyphs.
    struct Info {
        uint64_t points = 0;
        int height = 0;                        // levels of parts
        bool any = false;                      // has points
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0; // where they lie
    };

    // Walks the encoding records and keeps one Unicode subtable in mapFormat and mapAt, with
    // groups or segX2 for its size. Only subtables of the two formats glyphOf() reads have their
    // arrays checked.
    bool characterMap() {
        if (!cmap.has(0, 4)) return fail("its 'cmap' table is too short");
        const uint32_t count = b.u16(cmap.off + 2);
        if (!cmap.has(4, uint64_t(count) * 8)) return fail("its 'cmap' table is too short");
        bool unicode = false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t rec = cmap.off + 4 + uint64_t(i) * 8;
            const uint32_t platform = b.u16(rec), encoding = b.u16(rec + 2);
            // Platform 0 is Unicode; platform 3 is Windows, where encoding 1 covers the first
            // 65536 characters and 10 the full range.
            if (platform != 0 && !(platform == 3 && (encoding == 1 || encoding == 10))) continue;
            unicode = true;
            const uint64_t sub = b.u32(rec + 4);
            if (!cmap.has(sub, 4)) return fail("its character map lies outside the 'cmap' table");
            const uint64_t at = cmap.off + sub;
            const uint32_t format = b.u16(at);
            if (format == 12) {
                if (!cmap.has(sub, 16)) return fail("its character map is too short");
                const uint64_t n = b.u32(at + 12);
                // n is a 32-bit value held in 64 bits, so the multiplication cannot overflow.
                if (!cmap.has(sub + 16, n * 12)) return fail("its character map runs past the 'cmap' table");
                // The fullest map wins: a format-12 one covers everything a format-4 one does.
                mapFormat = 12;
                mapAt = at;
                groups = n;
            } else if (format == 4 && mapFormat != 12) {
                if (!cmap.has(sub, 14)) return fail("its character map is too short");
                const uint64_t x2 = b.u16(at + 6);
                // x2 is twice the segment count, so an odd value is malformed. The 16 bytes are
                // the header and padding, and 4 * x2 the four arrays glyphOf() walks.
                if (x2 % 2 != 0 || !cmap.has(sub, 16 + 4 * x2))
                    return fail("its character map runs past the 'cmap' table");
                mapFormat = 4;
                mapAt = at;
                segX2 = x2;
            }
        }
        // Two separate failures: no Unicode record at all, or Unicode records whose formats are
        // neither 4 nor 12.
        if (!unicode) return fail("it has no Unicode character map");
        if (mapFormat == 0) return fail("its character map is of a kind this game does not read");
        return true;
    }

    // Points of glyph g with its parts; in `info` how many levels of parts it has and where its
    // points lie (as the rasteriser places them, parts moved and scaled).
    uint64_t points(uint32_t g, int depth, Info& info) {
        if (g >= numGlyphs) return fail("a composite glyph names a glyph the font does not have"), kBad;
        // A part shared by many composites is walked once. The stored box and height are handed
        // back too, because the parent needs them to place the part and count levels.
        if (const auto it = known.find(g); it != known.end()) {
            info = it->second;
            return info.points;
        }
        if (depth > kMaxNesting) return fail("its composite glyphs are nested too deeply"), kBad;
        // `visiting` holds the chain from the requested glyph down to this one, so meeting a glyph
        // already in it means a cycle.
        if (!visiting.insert(g).second) return fail("a composite glyph is made of itself"), kBad;
        info = Info{};
        const uint64_t n = ownPoints(g, depth, info);
        visiting.erase(g);
        if (n == kBad) return kBad;
        if (n > kMaxPoints) return fail("a glyph has more than " + std::to_string(kMaxPoints) + " points"), kBad;
        // The depth test above misses levels below a glyph found in `known`, as the walk stops
        // there. If a part of height 8 is already known, a new composite using it reaches only
        // depth 1 but gets height 9 and is refused here.
        if (info.height > kMaxNesting) return fail("its composite glyphs are nested too deeply"), kBad;
        info.points = n;
        known.emplace(g, info);
        return n;
    }

    // Finds the glyph's bytes through 'loca', checks its header and box, then goes by the contour
    // count: above zero is a simple glyph, zero has no points, below zero is a composite.
    uint64_t ownPoints(uint32_t g, int depth, Info& info) {
        const uint64_t e = longLoca ? 4 : 2;
        // Short entries hold half the byte offset: an entry of 50 means byte 100.
        const uint64_t from = longLoca ? b.u32(loca.off + g * e) : 2 * uint64_t(b.u16(loca.off + g * e));
        const uint64_t to = longLoca ? b.u32(loca.off + (g + 1) * e) : 2 * uint64_t(b.u16(loca.off + (g + 1) * e));
        if (from > to || to > glyf.len) return fail("a glyph's outline lies outside the 'glyf' table"), kBad;
        if (from == to) return 0; // no outline (a space)
        // The header is 10 bytes: the contour count and the four sides of the box.
        if (to - from < 10) return fail("a glyph's outline is cut short"), kBad;
        const uint64_t base = glyf.off + from, end = glyf.off + to;
        const int32_t contours = b.s16(base);
        const int64_t x0 = b.s16(base + 2), y0 = b.s16(base + 4), x1 = b.s16(base + 6), y1 = b.s16(base + 8);
        // With a line height of 1000, a box wider or taller than 4000 units is refused.
        if (x0 > x1 || y0 > y1 || x1 - x0 > kMaxBoxLines * int64_t(lineHeight) ||
            y1 - y0 > kMaxBoxLines * int64_t(lineHeight))
            return fail("a glyph's box is out of proportion"), kBad;
        if (contours == 0) return 0;
        if (contours > 0) return simplePoints(base, end, contours, info);
        return compositePoints(base, end, depth, info);
    }

    // Points of a glyph drawn by its own contours, with where they lie.
    uint64_t simplePoints(uint64_t base, uint64_t end, int32_t contours, Info& info) {
        // Limits reads to this glyph's own end rather than the file's, so a truncated outline
        // cannot run on into the next glyph.
        auto within = [&](uint64_t at, uint64_t n) { return at <= end && n <= end - at; };
        uint64_t p = base + 10;
        // The extra 2 bytes are the instruction length that follows the contour ends.
        if (!within(p, 2 * uint64_t(contours) + 2)) return fail("a glyph's outline is cut short"), kBad;
        int64_t last = -1;
        std::vector<uint64_t> starts; // each contour's first point
        for (int32_t c = 0; c < contours; ++c) {
            // Each entry is the index of a contour's last point and must rise. Ends 3 and 7 give
            // contours 0-3 and 4-7 and a count of 8; `last` begins at -1 so that the first contour
            // starts at 0.
            const int64_t endPoint = b.u16(p + 2 * uint64_t(c));
            if (endPoint <= last) return fail("a glyph's contours are out of order"), kBad;
            starts.push_back(uint64_t(last + 1));
            last = endPoint;
        }
        const uint64_t count = uint64_t(last) + 1;
        p += 2 * uint64_t(contours);
        const uint64_t instructions = b.u16(p);
        p += 2;
        if (!within(p, instructions)) return fail("a glyph's outline is cut short"), kBad;
        p += instructions;
        // One flag a point, a flag with bit 3 repeated by the byte after it; then the x and
        // y coordinates, each one byte, two or none as its flag says.
        std::vector<uint8_t> flags(count);
        uint32_t repeat = 0;
        uint8_t flag = 0;
        for (uint64_t i = 0; i < count; ++i) {
            if (repeat == 0) {
                if (!within(p, 1)) return fail("a glyph's outline is cut short"), kBad;
                flag = uint8_t(b.u8(p++));
                if (flag & 8) {
                    if (!within(p, 1)) return fail("a glyph's outline is cut short"), kBad;
                    // The repeat byte counts further points, so a value of 3 makes the flag serve
                    // four points in total.
                    repeat = b.u8(p++);
                }
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        // A contour that starts off the curve is closed through its next point, which a
        // contour of one point does not have.
        for (size_t c = 0; c < starts.size(); ++c) {
            const uint64_t next = c + 1 < starts.size() ? starts[c + 1] : count;
            if (next - starts[c] < 2 && !(flags[starts[c]] & 1))
                return fail("a glyph has a contour of one point off the curve"), kBad;
        }
        uint64_t coords = 0;
        // Bit 2 means a one-byte x; without it, bit 16 means no bytes and otherwise two. Flag 0x02
        // thus takes 1 byte for x and 2 for y. Checking the sum here is what lets the loops below
        // read without tests of their own.
        for (uint8_t f : flags) coords += (f & 2) ? 1 : (f & 16) ? 0 : 2;
        for (uint8_t f : flags) coords += (f & 4) ? 1 : (f & 32) ? 0 : 2;
        if (!within(p, coords)) return fail("a glyph's outline is cut short"), kBad;
        // Where the points lie: deltas summed in 16 bits, as the rasteriser sums them.
        for (int axis = 0; axis < 2; ++axis) {
            // sameBit has two meanings: with a one-byte delta it is the sign, set for plus, and
            // without one it says the coordinate is unchanged. All x deltas come before the y
            // deltas, so p runs on from one axis to the next.
            const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
            int16_t v = 0;
            double lo = 0, hi = 0;
            for (uint64_t i = 0; i < count; ++i) {
                const uint8_t f = flags[i];
                if (f & shortBit) {
                    const int d = int(b.u8(p++));
                    v = static_cast<int16_t>(v + ((f & sameBit) ? d : -d));
                } else if (!(f & sameBit)) {
                    v = static_cast<int16_t>(v + b.s16(p));
                    p += 2;
                }
                // The first point sets both limits; starting from 0 would wrongly pull the origin
                // into the box.
                lo = i == 0 ? v : std::min<double>(lo, v);
                hi = i == 0 ? v : std::max<double>(hi, v);
            }
            (axis == 0 ? info.x0 : info.y0) = lo;
            (axis == 0 ? info.x1 : info.y1) = hi;
        }
        info.any = true;
        // Two per contour are added to the file's own points, so 8 points in 2 contours count as
        // 12 towards kMaxPoints.
        return count + 2 * uint64_t(contours);
    }

    // Points of a composite glyph: parts placed by offsets, each possibly scaled.
    uint64_t compositePoints(uint64_t base, uint64_t end, int depth, Info& info) {
        auto within = [&](uint64_t at, uint64_t n) { return at <= end && n <= end - at; };
        uint64_t total = 0;
        uint64_t p = base + 10;
        for (bool more = true; more;) {
            if (!within(p, 4)) return fail("a composite glyph is cut short"), kBad;
            const uint32_t flags = b.u16(p), part = b.u16(p + 2);
            p += 4;
            // Bit 2 says the two arguments are x and y offsets; without it they are point numbers
            // to be matched.
            if (!(flags & 2)) return fail("a composite glyph places a part by its points (not supported)"), kBad;
            // The part's placement, read as the rasteriser reads it: an offset, then a scale, an x
            // and y scale or a 2 by 2 matrix in 2.14 fixed point.
            const uint64_t need = ((flags & 1) ? 4 : 2) + ((flags & 8)      ? 2
                                                           : (flags & 0x40) ? 4
                                                           : (flags & 0x80) ? 8
                                                                            : 0);
            if (!within(p, need)) return fail("a composite glyph is cut short"), kBad;
            // Starts as the identity without a shift: the first four values are the matrix, the
            // last two the offset. Parts without scale flags keep it.
            double m[6] = {1, 0, 0, 1, 0, 0};
            if (flags & 1) {
                m[4] = b.s16(p);
                m[5] = b.s16(p + 2);
                p += 4;
            } else {
                // Byte offsets are signed: 0xF6 moves the part by -10.
                m[4] = static_cast<int8_t>(b.u8(p));
                m[5] = static_cast<int8_t>(b.u8(p + 1));
                p += 2;
            }
            if (flags & 8) {
                // In 2.14 fixed point 16384 is 1.0, so 8192 halves the part.
                m[0] = m[3] = b.s16(p) / 16384.0;
                p += 2;
            } else if (flags & 0x40) {
                m[0] = b.s16(p) / 16384.0;
                m[3] = b.s16(p + 2) / 16384.0;
                p += 4;
            } else if (flags & 0x80) {
                for (int k = 0; k < 4; ++k) m[k] = b.s16(p + 2 * uint64_t(k)) / 16384.0;
                p += 8;
            }
            Info part_;
            const uint64_t n = points(part, depth + 1, part_);
            if (n == kBad) return kBad;
            info.height = std::max(info.height, part_.height + 1);
            // A part without points, such as a space, has no box to place.
            if (part_.any) {
                // The part's points moved and scaled must still fit the rasteriser's 16 bits.
                const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]), sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
                // A linear map takes a box's extremes to its corners, so testing four corners
                // covers every point of the part. Bit 0 of `corner` picks the x side, bit 1 the y
                // side.
                for (int corner = 0; corner < 4; ++corner) {
                    const double x = corner & 1 ? part_.x1 : part_.x0, y = corner & 2 ? part_.y1 : part_.y0;
                    // sx and sy multiply the whole sum, offset included: with scale 0.5, x = 1000
                    // and offset 100, tx is 0.5 * (500 + 100) = 300.
                    const double tx = sx * (m[0] * x + m[2] * y + m[4]), ty = sy * (m[1] * x + m[3] * y + m[5]);
                    if (!(std::fabs(tx) < 32000 && std::fabs(ty) < 32000))
                        return fail("a composite glyph places a part out of range"), kBad;
                    info.x0 = info.any ? std::min(info.x0, tx) : tx;
                    info.x1 = info.any ? std::max(info.x1, tx) : tx;
                    info.y0 = info.any ? std::min(info.y0, ty) : ty;
                    info.y1 = info.any ? std::max(info.y1, ty) : ty;
                    info.any = true;
                }
            }
            total += n;
            // Tested after each part, so a long list of parts stops as soon as the limit is
            // passed.
            if (total > kMaxPoints)
                return fail("a glyph has more than " + std::to_string(kMaxPoints) + " points"), kBad;
            // Bit 0x20 announces another part after this one.
            more = flags & 0x20;
        }
        return total;
    }

    Bytes b;
    std::string& why;
    Table head, hhea, hmtx, maxp, loca, glyf, cmap;
    uint32_t numGlyphs = 0, longLoca = 0;
    int32_t lineHeight = 0;
    // 0 until characterMap() accepts a subtable. `groups` belongs to format 12 and segX2, the byte
    // length of one array, to format 4.
    uint32_t mapFormat = 0;
    uint64_t mapAt = 0, groups = 0, segX2 = 0;
    std::map<uint32_t, Info> known; // glyphs checked
    std::set<uint32_t> visiting;
};

} // namespace

// Each accepted codepoint appends one glyph, so `glyphs` runs parallel to `codepoints`. A failure
// in tables() leaves the vector as it was; a later one leaves the glyphs accepted up to then.
bool checkTrueType(std::string_view file, std::span<const uint32_t> codepoints, std::vector<int>& glyphs,
                   std::string& why) {
    Checker check(file, why);
    if (!check.tables()) return false;
    glyphs.clear();
    // The missing-glyph box is drawn for characters the font lacks, so it is checked too.
    if (!check.outline(0)) return false;
    for (uint32_t cp : codepoints) {
        const int g = check.glyphOf(cp);
        if (g < 0) return check.fail("its character map points outside the 'cmap' table");
        if (!check.outline(uint32_t(g))) return false;
        glyphs.push_back(g);
    }
    return true;
}

// The order gives each character its index: ASCII c is at c - 32, and the three extras follow at
// 95 to 97.
std::vector<uint32_t> fontAtlasCodepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c <= 126; ++c) cps.push_back(c);
    for (uint32_t c : {0xD7u /* multiplication sign */, 0xB0u /* degree */, 0x2022u /* bullet */}) cps.push_back(c);
    return cps;
}

} // namespace engine
