// TLookupError, Tr, FormatMessage: the errors of the look-up layer and their texts.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lookup {

// What went wrong, so that a caller can raise its own kind of error.
enum class TLookupErrorKind {
    Convert, // a text that is no number
    Limit, // a criterion beyond what the search takes
    Hash, // the OEM hash cannot be computed
    Database, // SQLite refused a statement or the catalogue
};

// An error of the look-up layer; what() is the message, in UTF-8.
class TLookupError : public std::runtime_error
{
public:
    TLookupError(TLookupErrorKind kind, const std::string &message)
        : std::runtime_error(message)
        , m_kind(kind)
    {
    }
    TLookupErrorKind kind() const { return m_kind; }

private:
    TLookupErrorKind m_kind;
};

// The translation of a user-visible English source text. Without a translator (a process that
// loads no catalogue, such as dravok-find) it is the text itself.
using TTranslator = std::string (*)(const char *sourceText);
void SetTranslator(TTranslator translator);
std::string Tr(const char *sourceText);

// `format` with "%1", "%2", ... replaced by the arguments, one after the other (as a chain of
// QString::arg does: each pass replaces the lowest-numbered place left).
std::string FormatMessage(std::string format, std::initializer_list<std::string_view> args);

} // namespace lookup
