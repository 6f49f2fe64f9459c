// The index's text helpers.
#include "index/IndexText.h"

#include "lookup/LookupText.h"

namespace partindex {

std::string AsciiUpper(std::string_view bytes)
{
    std::string result(bytes);
    for (char &c : result) {
        // Bytes of multi-byte UTF-8 characters lie outside this range whether char is signed or
        // not, so they pass unchanged.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return result;
}

size_t CharacterCount(std::string_view word)
{
    return lookup::DecodeUtf8(word).size();
}

std::string TrigramQuery(const std::vector<std::string> &words, bool all)
{
    std::string query;
    for (const std::string &word : words) {
        // Counted in characters, not bytes: two Cyrillic letters take four bytes but form no
        // trigram. With `all`, a skipped word is simply not tested by the query.
        if (CharacterCount(word) < 3)
            continue;
        if (!query.empty())
            query += all ? " AND " : " OR ";
        // A string of the query; a double quote inside one is written twice.
        query += '"';
        for (const char c : word)
            query += c == '"' ? std::string("\"\"") : std::string(1, c);
        query += '"';
    }
    return query;
}

bool HasTokenSeparator(std::string_view word)
{
    for (const char c : word) {
        if (IsTokenSeparator(c))
            return true;
    }
    return false;
}

void AppendPosting(std::string &postings, int64_t &last, int64_t position)
{
    // Positions must rise from a `last` of 0; a repeat gives delta 0, which ForEachPosting
    // rejects.
    auto delta = uint64_t(position - last);
    last = position;
    // From 5 to 305 the delta is 300, stored as 0xAC, 0x02.
    while (delta >= 0x80) {
        postings += char((delta & 0x7F) | 0x80);
        delta >>= 7;
    }
    postings += char(delta);
}

} // namespace partindex
