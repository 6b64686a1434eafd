// Type-checked JSON field reading and the trace's field writing.
#include "engine/content/JsonFields.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_set>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/NumberText.h"
#include "engine/core/World.h"

namespace engine {

using json = nlohmann::ordered_json;

namespace {
// Turns JSON text into documents, fills fields from a document with type checks, and writes fields
// back out as JSON. parseJsonText tries DirectReader first; when that declines, the library's
// parser feeding a DocumentBuilder either accepts the text or supplies the error. JsonFieldReader
// and JsonFieldWriter then take the same visit, begin and end calls, and each keeps a stack of
// open nodes, so a begin that returned true needs its matching end. Refused input leaves as a
// ContentError that starts with the file name. The depth limit is shared: DirectReader declines a
// 65th level, and the bracket count in parseJsonText then refuses it.
constexpr int kMaxDepth = 64;

// Names a value for the "found ..." half of an error message. Long strings and numbers are cut to
// 40 bytes plus "...", so one huge value cannot flood the line; arrays are given by length and
// objects without their contents.
std::string describe(const json& j) {
    switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case json::value_t::string: {
        std::string s = j.get<std::string>();
        if (s.size() > 40) s = s.substr(0, 40) + "...";
        return "string \"" + s + "\"";
    }
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
        std::string d = j.dump();
        if (d.size() > 40) d = d.substr(0, 40) + "...";
        return "number " + d;
    }
    case json::value_t::array: return "an array of " + std::to_string(j.size());
    case json::value_t::object: return "an object";
    default: return "a value";
    }
}

// The word for an asset kind in visitAsset's messages. A kind without a case here falls through to
// the plain "asset".
const char* kindName(AssetKind k) {
    switch (k) {
    case AssetKind::Texture: return "texture";
    case AssetKind::Mesh: return "mesh";
    case AssetKind::Material: return "material";
    case AssetKind::Sound: return "sound";
    case AssetKind::Clip: return "clip";
    case AssetKind::Font: return "font";
    }
    return "asset";
}
} // namespace

namespace {
// Builds the document from the parser's events, refusing a key an object already has (the
// parser's own document builder would keep the last one silently). Each event costs the same
// however large the document: keys go straight to the end of their object, and an object checks
// a new key against its own keys, through a hash set once it has many.
class DocumentBuilder {
public:
    using string_t = json::string_t;

    // Holds references to both arguments, so the document and the file name must outlive the
    // builder.
    DocumentBuilder(json& root, const std::string& file) : m_root(root), m_file(file) {}

    bool null() { return place(nullptr); }
    bool boolean(bool v) { return place(v); }
    bool number_integer(json::number_integer_t v) { return place(v); }
    bool number_unsigned(json::number_unsigned_t v) { return place(v); }
    bool number_float(json::number_float_t v, const string_t&) { return place(v); }
    bool string(string_t& v) { return place(std::move(v)); }
    bool binary(json::binary_t& v) { return place(std::move(v)); }

    bool start_object(std::size_t) {
        // The pointer to the new node stays valid while it is open: the node is the last child of
        // its parent, and the parent gets no further child until this one is closed and popped.
        m_open.push_back({&at(json::value_t::object), nullptr});
        return true;
    }
    // Runs before the value's own event: it adds the member with a null value and leaves m_member
    // pointing at it for at() to fill.
    bool key(string_t& k) {
        Open& o = m_open.back();
        json::object_t& members = *o.node->get_ptr<json::object_t*>();
        bool seen;
        // Up to 16 members a plain scan finds a repeat. The 17th key finds size() at 16, so the
        // set is built from the 16 present keys and then answers for this key and the later ones.
        if (!o.many && members.size() < kFewKeys) {
            seen = false;
            for (const auto& m : members)
                if (m.first == k) {
                    seen = true;
                    break;
                }
        } else {
            if (!o.many) {
                o.many = std::make_unique<std::unordered_set<std::string>>();
                for (const auto& m : members) o.many->insert(m.first);
            }
            // insert reports false in .second when the key was already there, so one call both
            // tests and records it. It copies k, which is still needed for the message or the move
            // below.
            seen = !o.many->insert(k).second;
        }
        // This must come before the move of k, since duplicate() puts the key in its message; it
        // throws, so the second member is never added.
        if (seen) duplicate(k);
        // The key is new: it goes at the end, where an ordered object keeps its members anyway.
        m_member = &members.emplace_back(std::move(k), nullptr).second;
        return true;
    }
    bool end_object() {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        m_open.push_back({&at(json::value_t::array), nullptr});
        return true;
    }
    bool end_array() {
        m_open.pop_back();
        return true;
    }
    // The parser's own exception (its type and text), as the document builder it replaces throws.
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& e) { throw e; }

private:
    struct Open {
        json* node;
        std::unique_ptr<std::unordered_set<std::string>> many; // an object's keys, once it has many
    };
    static constexpr size_t kFewKeys = 16;

    // Where the next value goes: the root, the end of the open array, or the open object's new key.
    json& at(json&& v) {
        // With nothing open, the value is the document itself.
        if (m_open.empty()) {
            m_root = std::move(v);
            return m_root;
        }
        json& parent = *m_open.back().node;
        if (parent.is_array()) {
            json::array_t& items = *parent.get_ptr<json::array_t*>();
            items.push_back(std::move(v));
            return items.back();
        }
        *m_member = std::move(v);
        return *m_member;
    }
    template <class T> bool place(T&& v) {
        at(json(std::forward<T>(v)));
        return true;
    }

    // Builds the JSON pointer from the open nodes. An outer node contributes its last child,
    // because that is the one being filled, and the innermost object contributes the repeated key.
    // For {"a":[{"x":1,"x":2}]} the parts are "/a", "/0" and "/x", giving "/a/0/x".
    [[noreturn]] void duplicate(const std::string& k) const {
        std::string ptr;
        for (size_t i = 0; i < m_open.size(); ++i) {
            const json& n = *m_open[i].node;
            if (n.is_array())
                ptr += "/" + std::to_string(n.size() - 1);
            else
                ptr +=
                    "/" + escapePointer(i + 1 == m_open.size() ? k : n.get_ptr<const json::object_t*>()->back().first);
        }
        throw ContentError(m_file + ": error: " + ptr + ": duplicate key '" + k + "'");
    }

    json& m_root;
    const std::string& m_file;
    std::vector<Open> m_open;
    // The value slot of the latest key. It is used by the very next value event, before another
    // key can grow the same object and move its members.
    json* m_member = nullptr;
};

// Reads well-formed JSON straight into a document: the same document as the library's parser
// builds (numbers typed as it types them: unsigned, signed, else floating; strings checked as
// UTF-8), at a fraction of the cost. It declines anything else, a duplicate key included, by
// returning false: the library's parser then reads the text and says what is wrong, as before.
class DirectReader {
public:
    // Makes one member list per depth up front. object() keeps a reference into m_members across
    // nested calls, so the outer vector must not be resized during a read.
    DirectReader(const char* begin, const char* end) : m_p(begin), m_end(end), m_members(kMaxDepth) {}

    // True only if one value, with white space around it, fills the whole text. On false, out may
    // be partly filled and has to be thrown away, as parseJsonText does.
    bool document(json& out) {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) return false; // a byte-order mark
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    // Skips white space first, then consumes c if it is next. When it fails, only the white space
    // has been consumed.
    bool take(char c) {
        skipSpace();
        if (m_p == m_end || *m_p != c) return false;
        ++m_p;
        return true;
    }
    bool word(const char* w, size_t n) {
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, w, n) != 0) return false;
        m_p += n;
        return true;
    }

    // Expects m_p to be on the value's first character, so callers skip white space first. depth
    // counts the containers already open around the value: the root is read at 0 and its own
    // braces make it 1.
    bool value(json& out, int depth) {
        if (m_p == m_end) return false;
        switch (*m_p) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"': {
            std::string s;
            if (!string(s)) return false;
            out = std::move(s);
            return true;
        }
        // The comma expression makes the result true whatever was assigned; without it, reading
        // "false" or "null" would not report success.
        case 't': return word("true", 4) && (out = true, true);
        case 'f': return word("false", 5) && (out = false, true);
        case 'n': return word("null", 4) && (out = nullptr, true);
        // Anything that starts no other kind of value lands here, stray punctuation included.
        // number() refuses it for lack of digits, which is also how the trailing comma in "[1,]"
        // gets declined.
        default: return number(out);
        }
    }

    bool object(json& out, int depth) {
        // Also guards the index below: depths 1 to 64 map to lists 0 to 63.
        if (depth > kMaxDepth) return false;
        ++m_p;
        out = json::object();
        if (take('}')) return true;
        // Members gather in a list of this depth's own, reused from object to object: an object's
        // members (their keys const) would be copied, values and all, each time it grew.
        std::vector<std::pair<std::string, json>>& members = m_members[size_t(depth) - 1];
        // The list may still hold capacity, but must hold no members, from an earlier object at
        // this depth.
        members.clear();
        std::unique_ptr<std::unordered_set<std::string>> many; // the keys, once there are many
        do {
            skipSpace();
            // After a comma another key is required, so {"a":1,} is declined here.
            if (m_p == m_end || *m_p != '"') return false;
            std::string k;
            if (!string(k)) return false;
            // The same switch from scan to hash set as in DocumentBuilder::key, but a repeat only
            // declines the text; the library pass then finds it again and reports its pointer.
            if (!many && members.size() < kFewKeys) {
                for (const auto& m : members)
                    if (m.first == k) return false;
            } else {
                if (!many) {
                    many = std::make_unique<std::unordered_set<std::string>>();
                    for (const auto& m : members) many->insert(m.first);
                }
                if (!many->insert(k).second) return false;
            }
            if (!take(':')) return false;
            skipSpace();
            members.emplace_back(std::move(k), nullptr);
            // The reference to the new member's value survives the nested read, because objects
            // inside it are at a greater depth and use other lists.
            if (!value(members.back().second, depth)) return false;
        } while (take(','));
        if (!take('}')) return false;
        json::object_t& placed = *out.get_ptr<json::object_t*>();
        // The final size is known by now, so the object's storage is allocated once and the
        // members move in without a regrowth copying them.
        placed.reserve(members.size());
        for (auto& m : members) placed.emplace_back(std::move(m.first), std::move(m.second));
        members.clear();
        return true;
    }

    bool array(json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++m_p;
        out = json::array();
        json::array_t& items = *out.get_ptr<json::array_t*>();
        if (take(']')) return true;
        do {
            skipSpace();
            // The element is added as null and filled in place. Nested values go into that
            // element, not into items, so the reference holds until value() returns.
            if (!value(items.emplace_back(), depth)) return false;
        } while (take(','));
        return take(']');
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Reads exactly four hex digits and moves m_p past them only if all four are valid.
    bool hex4(unsigned& out) {
        if (m_end - m_p < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(m_p[i]);
            if (h < 0) return false;
            out = out << 4 | unsigned(h);
        }
        m_p += 4;
        return true;
    }
    // Appends a code point as one to four bytes. U+20AC takes the three-byte branch: 0xE0|2,
    // 0x80|2 and 0x80|0x2C give E2 82 AC. Callers pass no surrogates; string() has already joined
    // or refused them.
    static void utf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xC0 | cp >> 6);
            s += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += char(0xE0 | cp >> 12);
            s += char(0x80 | (cp >> 6 & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        } else {
            s += char(0xF0 | cp >> 18);
            s += char(0x80 | (cp >> 12 & 0x3F));
            s += char(0x80 | (cp >> 6 & 0x3F));
            s += char(0x80 | (cp & 0x3F));
        }
    }
    // One well-formed UTF-8 sequence of two to four bytes at m_p (RFC 3629: no overlong forms,
    // no surrogates, nothing above U+10FFFF); its length, or 0.
    size_t sequence() const {
        const auto* u = reinterpret_cast<const unsigned char*>(m_p);
        const size_t left = size_t(m_end - m_p);
        // Tests byte i of the sequence against a range and is false past the end of the text, so a
        // sequence cut off by the end is refused without reading beyond it.
        auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i < left && u[i] >= lo && u[i] <= hi;
        };
        const unsigned c = u[0];
        // Lead bytes C0 and C1 would only start overlong two-byte forms, so they match no branch
        // and give 0, as do stray continuation bytes and F5 upwards.
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }
    // Decodes a string into s, starting on the opening quote and ending just past the closing one.
    // Plain ASCII is copied in runs; the loop stops only for a quote, a backslash, a control
    // character, a non-ASCII byte or the end of the text.
    bool string(std::string& s) {
        ++m_p; // the opening quote
        for (;;) {
            const char* run = m_p;
            while (m_p != m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20 &&
                   static_cast<unsigned char>(*m_p) < 0x80)
                ++m_p;
            s.append(run, size_t(m_p - run));
            if (m_p == m_end) return false;
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            // JSON requires control characters inside strings to be escaped, so a raw newline or
            // tab declines the text.
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const size_t n = sequence();
                if (n == 0) return false;
                s.append(m_p, n);
                m_p += n;
                continue;
            }
            // An escape.
            if (++m_p == m_end) return false;
            const char e = *m_p++;
            switch (e) {
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            case '/': s += '/'; break;
            case 'b': s += '\b'; break;
            case 'f': s += '\f'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'u': {
                unsigned cp;
                if (!hex4(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false; // a low surrogate alone
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') return false;
                    m_p += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                utf8(s, cp);
                break;
            }
            default: return false;
            }
        }
    }

    // The library's number grammar and typing: an integer without a sign is unsigned, with one
    // signed, either falls back to floating when out of range; floating numbers that are not
    // finite (or underflow) are left to the library.
    bool number(json& out) {
        const char* start = m_p;
        if (m_p != m_end && *m_p == '-') ++m_p;
        // Consumes a run of digits and reports whether there was at least one, as JSON demands
        // before the point, after it and in the exponent.
        auto digits = [&] {
            const char* d = m_p;
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
            return m_p != d;
        };
        if (m_p == m_end) return false;
        // A leading zero stands alone. In "012" the number ends after the 0, and the caller then
        // meets a 1 where it expects a comma, a closing bracket or the end, so the text is
        // declined.
        if (*m_p == '0')
            ++m_p;
        else if (!digits())
            return false;
        bool integer = true;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            integer = false;
            if (!digits()) return false;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            integer = false;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
            if (!digits()) return false;
        }
        if (integer) {
            if (*start == '-') {
                json::number_integer_t v;
                // from_chars reports an error when the digits do not fit in 64 bits; control then
                // drops past both branches to strtod, which reads the value as floating.
                if (std::from_chars(start, m_p, v).ec == std::errc()) {
                    out = v;
                    return true;
                }
            } else {
                json::number_unsigned_t v;
                if (std::from_chars(start, m_p, v).ec == std::errc()) {
                    out = v;
                    return true;
                }
            }
        }
        double exact;
        // Integers that overflowed skip this shortcut, having too many digits for it.
        if (!integer && exactDecimal(start, m_p, exact)) {
            out = exact;
            return true;
        }
        // strtod needs a terminated string, and the number sits in the middle of the text, so it
        // is copied out. Numbers of 64 characters or more do not fit with the terminator and are
        // declined.
        char buf[64];
        const size_t n = size_t(m_p - start);
        if (n >= sizeof buf) return false;
        std::memcpy(buf, start, n);
        buf[n] = '\0';
        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would make a good number look bad.
        errno = 0;
        char* endp = nullptr;
        const double v = std::strtod(buf, &endp);
        if (endp != buf + n || errno != 0 || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // A decimal of at most 15 significant digits and a power of ten up to 22 (most authored
    // numbers): both are exact doubles, so one multiplication or division rounds correctly and
    // gives the bits strtod gives.
    static bool exactDecimal(const char* p, const char* end, double& out) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Trusts number() to have checked the grammar, so it looks for no malformed input.
        const bool negative = *p == '-';
        if (negative) ++p;
        uint64_t mantissa = 0;
        int digits = 0, scale = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            // Leading zeros are not significant and do not count: 0.001 has one digit, mantissa 1
            // and scale -3, and becomes 1 / 1000.
            if (digits > 0 || *p != '0') ++digits;
            mantissa = mantissa * 10 + uint64_t(*p - '0');
            if (digits > 15) return false;
        }
        if (p != end && *p == '.') {
            for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
                if (digits > 0 || *p != '0') ++digits;
                mantissa = mantissa * 10 + uint64_t(*p - '0');
                // Each digit after the point makes the mantissa ten times larger, which the scale
                // takes back. For 12.50e3 the mantissa is 1250 and the scale -2 + 3 = 1, giving
                // 12500.
                --scale;
                if (digits > 15) return false;
            }
        }
        if (p != end) { // the exponent
            ++p;
            const bool down = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            int e = 0;
            for (; p != end; ++p) {
                e = e * 10 + (*p - '0');
                // Far outside the accepted powers already, and stopping here keeps e from
                // overflowing on a long run of exponent digits.
                if (e > 400) return false;
            }
            scale += down ? -e : e;
        }
        if (scale < -22 || scale > 22) return false;
        double v = double(mantissa);
        // A negative scale divides by the exact power, since 0.1 and its like have no exact double
        // to multiply by.
        v = scale < 0 ? v / kPow10[-scale] : v * kPow10[scale];
        // The sign is applied last, so -0.0 keeps its negative zero.
        out = negative ? -v : v;
        return true;
    }

    static constexpr size_t kFewKeys = 16;
    const char* m_p;
    const char* m_end;
    std::vector<std::vector<std::pair<std::string, json>>> m_members; // one list per depth
};
} // namespace

// Returns the parsed document or throws ContentError naming displayName. The size is checked
// before any parsing, and a text DirectReader accepts costs one pass.
json parseJsonText(const std::string& text, const std::string& displayName) {
    if (text.size() > kMaxContentFileBytes)
        throw ContentError(displayName + ": error: file is larger than " + std::to_string(kMaxContentFileBytes) +
                           " bytes");
    // The point a decimal number is written with, as strtod reads it (the library reads the
    // locale's own; the game never changes the "C" locale).
    if (std::localeconv()->decimal_point[0] == '.') {
        // A fresh document for the attempt, dropped when the reader declines, so nothing half-read
        // reaches the second parse.
        json doc;
        if (DirectReader(text.data(), text.data() + text.size()).document(doc)) return doc;
    }
    // Declined: the library's parser says what is wrong. Cap nesting before that: deep input
    // parses fine but would overflow the stack later. A bracket count outside strings is cheap,
    // and unbalanced text is left for the parser to report.
    int depth = 0;
    // Brackets inside strings must not count as nesting. A backslash skips the character after it,
    // so an escaped quote does not end the string early.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                throw ContentError(displayName + ": error: nesting deeper than " + std::to_string(kMaxDepth) +
                                   " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    try {
        json doc;
        DocumentBuilder builder(doc, displayName);
        json::sax_parse(text, &builder);
        return doc;
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // The library's text starts with a bracketed tag that spells parse_error with an
        // underscore, so searching for the words with a space finds the readable part behind it.
        auto p = what.find("parse error");
        throw ContentError(displayName + ": error: " + (p == std::string::npos ? what : what.substr(p)));
    } catch (const json::exception& e) {
        // Numbers out of range and the like: same one-line shape.
        std::string what = e.what();
        // Cuts the library's bracketed tag: "[json.exception.out_of_range.406] number overflow
        // ..." becomes "number overflow ...".
        auto p = what.find("] ");
        throw ContentError(displayName + ": error: " + (p == std::string::npos ? what : what.substr(p + 2)));
    }
}

// Escapes a key for use as one step of a JSON pointer, where '/' separates steps and '~' starts an
// escape: "a/b~c" becomes "a~1b~0c".
std::string escapePointer(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Appends sub to the pointer as it stands, so a caller naming a child must include the leading
// '/'.
void AssetParseContext::fail(const std::string& sub, const std::string& what) const {
    throw ContentError(file + ": error: " + pointer + sub + ": " + what);
}

// --- Reader ---------------------------------------------------------------------------------

JsonFieldReader::JsonFieldReader(const json& object, std::string file, std::string pointer, const World& world,
                                 EntityResolver resolver)
    : m_rootPointer(std::move(pointer)), m_file(std::move(file)), m_world(world), m_resolver(std::move(resolver)) {
    if (!object.is_object()) fail(m_rootPointer, "expected an object of fields, found " + describe(object));
    // The stack holds pointers into the caller's document, which must stay alive and unchanged
    // while the reader is in use. This first frame is the root and is never popped by an end call.
    m_stack.push_back({&object});
}

void JsonFieldReader::fail(const std::string& pointer, const std::string& what) const {
    throw ContentError(m_file + ": error: " + pointer + ": " + what);
}

// Spells out the pointer of the frame at the given depth, starting at 1 because the root's part is
// m_rootPointer. A null name marks a list element, shown by its index: frames "items", element 2
// and a record named "" give "/items/2".
std::string JsonFieldReader::pointerOf(size_t depth) const {
    std::string p = m_rootPointer;
    for (size_t k = 1; k <= depth; ++k) {
        const char* name = m_stack[k].name;
        if (!name)
            p += "/" + std::to_string(m_stack[k].index);
        else if (name[0] != '\0') // a record in a list element is the element itself
            p += "/" + escapePointer(name);
    }
    return p;
}

// Built only when a message needs it, from the stack as it is at that moment, so a Path must be
// used before a frame is pushed or popped.
std::string JsonFieldReader::Path::str() const {
    std::string p = reader->pointerOf(reader->m_stack.size() - 1);
    if (name && name[0] != '\0') p += "/" + escapePointer(name);
    return p;
}

// Finds a field in the open node and marks it as taken, for checkUnknown to compare later. It
// returns null when the field is absent; the visit methods then leave the value untouched, so
// defaults survive.
const json* JsonFieldReader::lookup(const char* name, Path& path) {
    Frame& f = m_stack.back();
    path = {this, name};
    // List elements are visited with an empty name: the node itself.
    if (name[0] == '\0') return f.node;
    if (!f.node->is_object()) return nullptr;
    const json::object_t& members = *f.node->get_ptr<const json::object_t*>();
    const std::string_view want(name);
    const size_t n = members.size();
    // The search starts just after the last field found and wraps around, so fields visited in the
    // order the file lists them are each found at the first try.
    for (size_t k = 0; k < n; ++k) {
        size_t i = f.cursor + k;
        if (i >= n) i -= n;
        const auto& m = *(members.begin() + std::ptrdiff_t(i));
        if (m.first != want) continue;
        f.cursor = i + 1;
        // The first 64 members are tracked in one integer; the vector is needed only for larger
        // objects, and is sized when such a member is first taken.
        if (i < 64) {
            f.taken |= uint64_t(1) << i;
        } else {
            if (f.takenMore.size() < n - 64) f.takenMore.resize(n - 64);
            f.takenMore[i - 64] = true;
        }
        return &m.second;
    }
    return nullptr;
}

// Refuses the first member that no lookup took, which turns a misspelt field name into an error.
// It is only meaningful once every field of the object has been visited.
void JsonFieldReader::checkUnknown(const Frame& f, size_t depth) const {
    if (!f.node->is_object()) return;
    const json::object_t& members = *f.node->get_ptr<const json::object_t*>();
    for (size_t i = 0; i < members.size(); ++i) {
        // takenMore may be empty or absent for this index if no member past 64 was taken, hence
        // the size check before reading it.
        const bool known = i < 64 ? (f.taken >> i & 1) != 0 : (i - 64 < f.takenMore.size() && f.takenMore[i - 64]);
        const std::string& key = (members.begin() + std::ptrdiff_t(i))->first;
        if (!known) fail(pointerOf(depth) + "/" + escapePointer(key), "unknown field '" + key + "'");
    }
}

// Checks the root object, which has no endRecord to do it. Call it after the last field is
// visited.
void JsonFieldReader::finish() { checkUnknown(m_stack.front(), 0); }

void JsonFieldReader::visit(const char* name, bool& v) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    if (!j->is_boolean()) fail(p, "expected true or false, found " + describe(*j));
    v = j->get<bool>();
}

void JsonFieldReader::visit(const char* name, int32_t& v) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    // Range-check in 64 bits: get<int>() would narrow silently.
    if (j->is_number_integer()) {
        int64_t x = j->get<int64_t>();
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
            fail(p, "expected a 32-bit integer, found " + describe(*j));
        v = int32_t(x);
    } else if (j->is_number_unsigned()) {
        uint64_t x = j->get<uint64_t>();
        if (x > uint64_t(std::numeric_limits<int32_t>::max()))
            fail(p, "expected a 32-bit integer, found " + describe(*j));
        v = int32_t(x);
    } else if (j->is_number_float()) {
        double d = j->get<double>();
        // A number written with a point or exponent passes if its value is whole: 3.0 and 1e3 are
        // accepted, 3.5 is not. The negated comparison would also refuse a NaN.
        if (!(std::floor(d) == d) || d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
            fail(p, "expected a 32-bit integer, found " + describe(*j));
        v = int32_t(d);
    } else {
        fail(p, "expected a 32-bit integer, found " + describe(*j));
    }
}

namespace {
bool readFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // Checked as a double before narrowing: 1e39 is finite there but beyond the largest float.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = float(d);
    return true;
}
} // namespace

void JsonFieldReader::visit(const char* name, float& v) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    if (!readFloat(*j, v)) fail(p, "expected a finite number, found " + describe(*j));
}

void JsonFieldReader::visit(const char* name, std::string& v) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    if (!j->is_string()) fail(p, "expected a string, found " + describe(*j));
    v = j->get<std::string>();
}

namespace {
// Reads an array of minN to N numbers into consecutive floats at out. With fewer than N the
// remaining floats keep what the caller put there, and a bad element is reported with its index
// added to the pointer.
template <int N, class Path, class Fail>
void readFloats(const json& j, float* out, const Path& p, const char* what, int minN, const Fail& fail) {
    if (!j.is_array() || int(j.size()) < minN || int(j.size()) > N)
        fail(p.str(), std::string("expected ") + what + ", found " + describe(j));
    for (size_t i = 0; i < j.size(); ++i)
        if (!readFloat(j[i], out[i]))
            fail(p.str() + "/" + std::to_string(i), "expected a finite number, found " + describe(j[i]));
}
} // namespace

// Wraps the member fail for readFloats, which is a free function. It captures this, so it works
// only inside member functions.
#define LR_FAILFN [this](const std::string& p, const std::string& w) { fail(p, w); }

void JsonFieldReader::visit(const char* name, glm::vec2& v) {
    Path p;
    if (const json* j = lookup(name, p)) readFloats<2>(*j, &v.x, p, "[x, y]", 2, LR_FAILFN);
}
void JsonFieldReader::visit(const char* name, glm::vec3& v) {
    Path p;
    if (const json* j = lookup(name, p)) readFloats<3>(*j, &v.x, p, "[x, y, z]", 3, LR_FAILFN);
}
void JsonFieldReader::visit(const char* name, glm::vec4& v) {
    Path p;
    if (const json* j = lookup(name, p)) readFloats<4>(*j, &v.x, p, "[x, y, z, w]", 4, LR_FAILFN);
}
void JsonFieldReader::visit(const char* name, Rect& v) {
    Path p;
    // Writes four floats starting at x, so x, y, width and height must stay consecutive and in
    // this order.
    if (const json* j = lookup(name, p)) readFloats<4>(*j, &v.x, p, "[x, y, width, height]", 4, LR_FAILFN);
}
void JsonFieldReader::visit(const char* name, Color& v) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    // The alpha default matters: [0.2, 0.4, 0.6] fills three slots and leaves the fourth at 1.
    float c[4] = {1, 1, 1, 1};
    readFloats<4>(*j, c, p, "[r, g, b] or [r, g, b, a]", 3, LR_FAILFN);
    v = {c[0], c[1], c[2], c[3]};
}

// Stores the position of the matching name in info.names. The list of names for the message grows
// as the loop goes and is complete only when nothing matched.
void JsonFieldReader::visitEnum(const char* name, int32_t& v, const EnumInfo& info) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    std::string names;
    for (int i = 0; i < info.count; ++i) {
        if (j->is_string() && j->get<std::string>() == info.names[i]) {
            v = i;
            return;
        }
        names += (i ? ", " : "") + std::string(info.names[i]);
    }
    fail(p, "expected one of " + names + ", found " + describe(*j));
}

// Resolves an entity name through the resolver, then narrows it to what the target wants: the
// entity itself when no component type is asked for, else the first of its components the target
// accepts. Null clears the reference, while a missing field leaves it alone.
void JsonFieldReader::visitRef(const char* name, RefBase& ref, const RefTarget& target) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    if (j->is_null()) {
        ref.reset();
        return;
    }
    if (!j->is_string()) fail(p, "expected an entity name or null, found " + describe(*j));
    std::string value = j->get<std::string>();
    Entity* e = m_resolver ? m_resolver(value) : nullptr;
    if (!e) fail(p, "no entity or template named '" + value + "'");
    if (!target.componentType) {
        ref.set(e);
        return;
    }
    for (Component* c : e->components()) {
        if (target.accepts(c)) {
            ref.set(c);
            return;
        }
    }
    fail(p, "entity '" + value + "' has no " + target.componentType->name + " component");
}

void JsonFieldReader::visitAsset(const char* name, AssetRef& ref, AssetKind kind) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return;
    if (j->is_null()) {
        ref.id = 0;
        return;
    }
    if (!j->is_string()) fail(p, std::string("expected a ") + kindName(kind) + " name or null, found " + describe(*j));
    // Id 0 stands for no asset, which is why null stores it above and a 0 from find means the name
    // is unknown.
    uint32_t id = m_world.assets().find(kind, j->get<std::string>());
    if (!id) fail(p, std::string("unknown ") + kindName(kind) + " '" + j->get<std::string>() + "'");
    ref.id = id;
}

// On true the list's frame is open and endList must follow; on false nothing was pushed and
// endList must not be called. The frame keeps the name pointer itself, so the string must live
// until then.
bool JsonFieldReader::beginList(const char* name, size_t& count) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return false;
    if (!j->is_array()) fail(p, "expected a list, found " + describe(*j));
    count = j->size();
    m_stack.push_back({j, name});
    return true;
}

void JsonFieldReader::beginElement(size_t index) {
    // The top frame must be the list and index below the count beginList gave, as the access
    // itself is not checked.
    const json* element = &(*m_stack.back().node)[index];
    m_stack.push_back({element, nullptr, index});
}

void JsonFieldReader::endElement() { m_stack.pop_back(); }

void JsonFieldReader::endList() { m_stack.pop_back(); }

bool JsonFieldReader::beginRecord(const char* name) {
    Path p;
    const json* j = lookup(name, p);
    if (!j) return false;
    if (!j->is_object()) fail(p, "expected an object, found " + describe(*j));
    m_stack.push_back({j, name});
    return true;
}

void JsonFieldReader::endRecord() {
    // Runs before the pop, because the pointer in its message is built from this record's frame.
    checkUnknown(m_stack.back(), m_stack.size() - 1);
    m_stack.pop_back();
}

namespace {
std::string shortNumber(double d) {
    // Six significant digits hide the noise of widening a float: 0.1f prints as 0.1.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}
} // namespace

void JsonFieldReader::visitInRange(const char* name, int32_t& v, int32_t lo, int32_t hi) {
    Path p;
    // An absent field returns here, so a default is never tested against the range.
    if (!lookup(name, p)) return;
    int32_t x = v;
    visit(name, x);
    if (x < lo || x > hi) {
        // Set before the throw, so that whoever catches the error can tell a value outside the
        // range from one of the wrong kind.
        m_outOfRange = true;
        fail(p, "expected an integer from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found " +
                    std::to_string(x));
    }
    // The value is stored only after the check; a refused number leaves v as it was.
    v = x;
}

void JsonFieldReader::visitInRange(const char* name, float& v, float lo, float hi) {
    Path p;
    if (!lookup(name, p)) return;
    float x = v;
    visit(name, x);
    if (x < lo || x > hi) {
        m_outOfRange = true;
        fail(p, "expected a number from " + shortNumber(lo) + " to " + shortNumber(hi) + ", found " + shortNumber(x));
    }
    v = x;
}

bool JsonFieldReader::beginBoundedList(const char* name, size_t& count, size_t maxCount) {
    if (!beginList(name, count)) return false;
    if (count > maxCount) {
        m_outOfRange = true;
        // The list's frame is already pushed, so the pointer is taken from the top of the stack; a
        // Path would add the name a second time.
        fail(pointerOf(m_stack.size() - 1),
             "expected at most " + std::to_string(maxCount) + " elements, found " + std::to_string(count));
    }
    return true;
}

// --- Writer ---------------------------------------------------------------------------------

JsonFieldWriter::JsonFieldWriter(const World& world, json& out) : m_world(world) {
    // An existing object is kept and added to; anything else is replaced by an empty one. The
    // writer keeps a pointer to out, which must outlive it.
    if (!out.is_object()) out = json::object();
    m_stack.push_back(&out);
}

// Gives the JSON number for a float by way of its text, so the double is the nearest to that text:
// from "0.1" it is 0.1, not the widened 0.10000000149011612. JSON has no infinity or NaN, so those
// become null.
json JsonFieldWriter::number(float f) {
    if (!std::isfinite(f)) return nullptr;
    char buf[32];
    formatShortest(f, buf);
    double d = std::strtod(buf, nullptr);
    // Whole values are stored as integers and print as 3 rather than 3.0. The bound keeps the cast
    // well inside int64_t.
    if (d == std::floor(d) && std::fabs(d) < 1e15) return json(int64_t(d));
    return json(d);
}

// Inside a list the name is ignored and the value appended, which is how list elements are
// written; in an object, a field of the same name is overwritten.
void JsonFieldWriter::put(const char* name, json v) {
    json& top = *m_stack.back();
    if (top.is_array())
        top.push_back(std::move(v));
    else
        top[name] = std::move(v);
}

void JsonFieldWriter::visit(const char* n, bool& v) { put(n, v); }
void JsonFieldWriter::visit(const char* n, int32_t& v) { put(n, v); }
void JsonFieldWriter::visit(const char* n, float& v) { put(n, number(v)); }
void JsonFieldWriter::visit(const char* n, std::string& v) { put(n, v); }
void JsonFieldWriter::visit(const char* n, glm::vec2& v) { put(n, json::array({number(v.x), number(v.y)})); }
void JsonFieldWriter::visit(const char* n, glm::vec3& v) {
    put(n, json::array({number(v.x), number(v.y), number(v.z)}));
}
void JsonFieldWriter::visit(const char* n, glm::vec4& v) {
    put(n, json::array({number(v.x), number(v.y), number(v.z), number(v.w)}));
}
void JsonFieldWriter::visit(const char* n, Rect& v) {
    put(n, json::array({number(v.x), number(v.y), number(v.width), number(v.height)}));
}
void JsonFieldWriter::visit(const char* n, Color& v) {
    put(n, json::array({number(v.r), number(v.g), number(v.b), number(v.a)}));
}
void JsonFieldWriter::visitEnum(const char* n, int32_t& v, const EnumInfo& info) {
    // A value outside the table has no name, so its number is written instead of indexing past the
    // names.
    if (v >= 0 && v < info.count)
        put(n, info.names[v]);
    else
        put(n, v);
}
// Writes a name, not an identity: a component is written as the name of its entity, the form
// JsonFieldReader::visitRef resolves. An empty reference becomes null.
void JsonFieldWriter::visitRef(const char* n, RefBase& ref, const RefTarget&) {
    Object* o = ref.object();
    if (!o) {
        put(n, nullptr);
        return;
    }
    if (auto* e = dynamic_cast<Entity*>(o)) {
        put(n, e->name());
        return;
    }
    if (auto* c = dynamic_cast<Component*>(o)) {
        put(n, c->entity().name());
        return;
    }
    put(n, nullptr);
}
void JsonFieldWriter::visitAsset(const char* n, AssetRef& ref, AssetKind) {
    if (!ref.id)
        put(n, nullptr);
    else
        put(n, m_world.assets().name(ref.id));
}
// Starts an empty list, replacing a field of the same name, and makes it the node put() appends
// to. The count is left as the caller set it. The pointer stays good because the parent gets
// nothing new until endList.
bool JsonFieldWriter::beginList(const char* n, size_t&) {
    json& top = *m_stack.back();
    json* arr;
    if (top.is_array()) {
        top.push_back(json::array());
        arr = &top.back();
    } else {
        top[n] = json::array();
        arr = &top[n];
    }
    m_stack.push_back(arr);
    return true;
}
// Elements need no frame here: a value or record visited while the list is on top appends itself.
void JsonFieldWriter::beginElement(size_t) {}
void JsonFieldWriter::endElement() {}
void JsonFieldWriter::endList() { m_stack.pop_back(); }
// Mirrors beginList with an object. Unlike the reader's version it never returns false, so
// endRecord is always due.
bool JsonFieldWriter::beginRecord(const char* n) {
    json& top = *m_stack.back();
    json* obj;
    if (top.is_array()) {
        top.push_back(json::object());
        obj = &top.back();
    } else {
        top[n] = json::object();
        obj = &top[n];
    }
    m_stack.push_back(obj);
    return true;
}
void JsonFieldWriter::endRecord() { m_stack.pop_back(); }

// Exact, case-sensitive match by a scan over the collected names.
bool FieldNameCollector::has(const std::string& n) const {
    for (const auto& s : names)
        if (s == n) return true;
    return false;
}

} // namespace engine
