// The one error type of content loading: a single line naming the file and the JSON pointer.
#pragma once
#include <stdexcept>
#include <string>

namespace engine {

/// Thrown for bad content: the message is one line, "file: error: /json/pointer: what".
class ContentError : public std::runtime_error {
public:
    /// Control characters (a quoted key may hold a line break) are shown as \xNN: one line always.
    explicit ContentError(const std::string& what) : std::runtime_error(oneLine(what)) {}

private:
    static std::string oneLine(const std::string& s) {
        std::string out;
        out.reserve(s.size());
        static constexpr char kHex[] = "0123456789abcdef";
        for (char c : s) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u != 0x7f) {
                out.push_back(c);
            } else {
                out += "\\x";
                out.push_back(kHex[u >> 4]);
                out.push_back(kHex[u & 15]);
            }
        }
        return out;
    }
};

} // namespace engine
