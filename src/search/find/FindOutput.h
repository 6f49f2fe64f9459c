// AppendTsvText, AppendJsonString, AppendInteger: how dravok-find writes its cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A text's bytes as a TSV field: tab, line break, carriage return and backslash escaped.
void AppendTsvText(std::string &chunk, std::string_view bytes);
// A text as a JSON string (UTF-8 kept, control characters escaped).
void AppendJsonString(std::string &chunk, std::string_view text);
void AppendInteger(std::string &chunk, int64_t value);
