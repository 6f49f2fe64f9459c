// The index's text helpers.
#include "index/IndexText.h"

#include "lookup/LookupText.h"

namespace partindex {

std::string AsciiUpper(std::string_view bytes)
{
    std::string result(bytes);
    for (char &c : result) {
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

} // namespace partindex
