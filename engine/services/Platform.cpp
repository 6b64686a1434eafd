// Platform calls and the link check: only well-formed http(s) addresses reach the URL opener.
#include "engine/services/Platform.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Counted in bytes and inclusive: 2048 passes, 2049 is refused. The refusal message in openURL
// repeats the number as text, so change both together.
constexpr size_t kMaxLinkLength = 2048;

// The cast matters: passing a negative char to the <cctype> functions is undefined behaviour, and
// bytes above 0x7f are negative where char is signed.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Characters a URI may carry as they stand (unreserved, reserved and '%').
bool isUriChar(char c) {
    if (isAlnum(c)) return true;
    // clang-format off
    switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case '%':
        return true;
    default:
        return false;
        // clang-format on
    }
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool isHostName(std::string_view h) {
    if (h.empty() || h.front() == '.' || h.back() == '.' || h.front() == '-') return false;
    for (size_t i = 0; i < h.size(); ++i) {
        char c = h[i];
        if (!isAlnum(c) && c != '-' && c != '.') return false;
        if (c == '.' && i + 1 < h.size() && h[i + 1] == '.') return false;
    }
    return true;
}

// Checks the brackets and the characters between them; dots are allowed for an embedded IPv4 tail.
// The shortest text accepted is four characters, such as "[::]".
bool isIpv6Literal(std::string_view h) {
    if (h.size() < 4 || h.front() != '[' || h.back() != ']') return false;
    for (char c : h.substr(1, h.size() - 2))
        if (!isHex(c) && c != ':' && c != '.') return false;
    return true;
}

} // namespace

// Characters are checked first, then the scheme, then the host and port; path, query and fragment
// get only the character check.
bool isSafeLink(std::string_view url) {
    if (url.empty() || url.size() > kMaxLinkLength) return false;
    for (size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        // Printable ASCII without spaces, and only what a URI may hold.
        if (c <= 0x20 || c >= 0x7f || !isUriChar(c)) return false;
        // An escape needs two hex digits after it: "%41" passes, while "%4" at the end of the
        // address fails before url[i + 2] could be read out of range.
        if (c == '%' && (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))) return false;
    }
    size_t schemeLen;
    if (startsWithNoCase(url, "https://"))
        schemeLen = 8;
    else if (startsWithNoCase(url, "http://"))
        schemeLen = 7;
    else
        return false;
    std::string_view rest = url.substr(schemeLen);
    // The authority stops at the first of these, so an '@' later in a path or query is not taken
    // for a user name. Without any of them, npos makes substr take the whole rest.
    size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // No user name or password part: it only serves to disguise where a link goes.
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    // From here authority is cut down to the ":port" part, or to nothing. "[::1]:8080" leaves host
    // "[::1]" and authority ":8080"; a bracketed host is handled apart because it contains colons
    // itself.
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            authority = after;
        } else {
            authority = {};
        }
        if (!isIpv6Literal(host)) return false;
    } else {
        // Splits at the first colon, so "a:1:2" gives the port "1:2", which fails the digit test
        // below.
        size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        authority = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
        if (!isHostName(host)) return false;
    }
    if (!authority.empty()) { // ":port"
        std::string_view port = authority.substr(1);
        // A colon with nothing after it is refused, as is a port of more than five digits.
        if (port.empty() || port.size() > 5) return false;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

Platform::Platform(World& world) : m_world(world) { world.setService<Platform>(this); }

Platform::~Platform() {
    // Clears the service only if it is still this object, so a Platform registered later stays in
    // place. The world must outlive this object.
    if (m_world.service<Platform>() == this) m_world.setService<Platform>(nullptr);
}

bool Platform::openURL(std::string_view url) {
    if (!isSafeLink(url)) {
        ++m_refused;
        // Show the address without control characters and cut short.
        char shown[128];
        // One byte is kept for the terminator, so at most 127 characters are shown; a
        // 200-character address prints 127 and then "...".
        size_t n = 0;
        for (size_t i = 0; i < url.size() && n + 1 < sizeof shown; ++i) {
            unsigned char c = static_cast<unsigned char>(url[i]);
            shown[n++] = (c >= 0x20 && c < 0x7f) ? char(c) : '?';
        }
        shown[n] = 0;
        logDiagf("platform: refused to open link \"%s%s\" (only http and https addresses of printable ASCII "
                 "without spaces, at most 2048 characters)",
                 shown, url.size() > n ? "..." : "");
        return false;
    }
    // The hook runs only for accepted links, and before the counter, the event and the launch.
    if (m_beforeOpenLink) m_beforeOpenLink();
    ++m_opened;
    // Stored before launching because launch takes a std::string, which a string_view cannot stand
    // in for.
    m_lastLink.assign(url);
    m_world.events().emit("link ", url);
    launch(m_lastLink);
    return true;
}

} // namespace engine
