// The cell writers of dravok-find's TSV and JSON output.
#include "search/find/FindOutput.h"

#include <algorithm>
#include <charconv>

// Appends cell texts and numbers to the caller's output string, escaping whatever would break a
// TSV row or a JSON string; the string is never cleared, so calls add up in order.
void AppendTsvText(std::string &chunk, std::string_view bytes)
{
    for (;;) {
        const size_t special = bytes.find_first_of("\\\t\n\r");
        // Without a special byte find_first_of gives npos, so min takes the whole rest; otherwise
        // the plain run before it is copied in one go.
        chunk.append(bytes.data(), std::min(special, bytes.size()));
        if (special == std::string_view::npos)
            return;
        switch (bytes[special]) {
        case '\\':
            chunk += "\\\\";
            break;
        case '\t':
            chunk += "\\t";
            break;
        case '\n':
            chunk += "\\n";
            break;
        default:
            chunk += "\\r";
            break;
        }
        bytes.remove_prefix(special + 1);
    }
}

void AppendJsonString(std::string &chunk, std::string_view text)
{
    chunk += '"';
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            chunk += "\\\"";
            break;
        case '\\':
            chunk += "\\\\";
            break;
        case '\n':
            chunk += "\\n";
            break;
        case '\r':
            chunk += "\\r";
            break;
        case '\t':
            chunk += "\\t";
            break;
        default:
            if (u < 0x20) {
                static const char kHex[] = "0123456789abcdef";
                chunk += "\\u00";
                chunk += kHex[u >> 4];
                chunk += kHex[u & 0x0F];
            } else {
                chunk += ch;
            }
        }
    }
    chunk += '"';
}

void AppendInteger(std::string &chunk, int64_t value)
{
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room.
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, value);
    chunk.append(number, size_t(end.ptr - number));
}
