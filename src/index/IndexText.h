// AsciiUpper, TrigramQuery, CharacterCount, the name tokens and their postings: the texts the
// index stores and asks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace partindex {

// `bytes` with the ASCII letters in upper case and everything else as it is: what LIKE compares
// a pattern of capitals with.
std::string AsciiUpper(std::string_view bytes);

// Characters (code points) of a UTF-8 word.
size_t CharacterCount(std::string_view word);

// The full-text query that a text holding any of `words` passes (`all`: every one of them), each
// word a phrase of its trigrams, so that it passes exactly where the word is a part of the text.
// Words of fewer than three characters have no trigram and are left out; empty when none is left.
std::string TrigramQuery(const std::vector<std::string> &words, bool all);

// The name tokens: the pieces of a text between bytes up to 0x20 and 0x7F (blanks, line breaks
// and the other control characters, one byte each in UTF-8, never inside a character). A word
// without such a byte is a part of a text exactly where it is a part of one of its tokens, so the
// tokens that hold a word lead to every text that holds it.
inline bool IsTokenSeparator(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
}
bool HasTokenSeparator(std::string_view word);

// Calls `take(token)` for every token of `text` in order, repeats included.
template<typename F> void ForEachToken(std::string_view text, F &&take)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && IsTokenSeparator(text[i]))
            ++i;
        const size_t start = i;
        while (i < n && !IsTokenSeparator(text[i]))
            ++i;
        if (i > start)
            take(text.substr(start, i - start));
    }
}

// A token's postings: its rising positions, each as the difference to the one before (the first
// to 0) in 7-bit groups, low group first, the high bit set on every group but the last.
void AppendPosting(std::string &postings, int64_t &last, int64_t position);

// Calls `take(position)` for the positions of `postings` up to `lastPosition`, rising; false
// when the blob is not a well-formed list of rising positions.
template<typename F> bool ForEachPosting(std::string_view postings, int64_t lastPosition, F &&take)
{
    int64_t position = 0;
    size_t i = 0;
    while (i < postings.size()) {
        uint64_t delta = 0;
        int shift = 0;
        for (;;) {
            if (i >= postings.size() || shift > 56)
                return false;
            const auto b = static_cast<unsigned char>(postings[i++]);
            delta |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            if ((b & 0x80) == 0)
                break;
        }
        if (delta == 0 || delta > uint64_t(INT64_MAX - position))
            return false;
        position += int64_t(delta);
        if (position > lastPosition)
            return true;
        take(position);
    }
    return true;
}

} // namespace partindex
