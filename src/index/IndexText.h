// AsciiUpper, TrigramQuery, CharacterCount: the texts the index stores and asks.
#pragma once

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

} // namespace partindex
