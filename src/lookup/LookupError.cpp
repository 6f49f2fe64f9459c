// Tr, SetTranslator, FormatMessage: the look-up layer's message texts.
#include "lookup/LookupError.h"

#include <algorithm>
#include <atomic>

namespace lookup {

namespace {
// Atomic, so one thread may set the translator while another reads it.
std::atomic<TTranslator> g_translator {nullptr};
}

void SetTranslator(TTranslator translator)
{
    g_translator.store(translator);
}

std::string Tr(const char *sourceText)
{
    // Loaded once, so the pointer tested is the pointer called.
    const TTranslator translator = g_translator.load();
    return translator ? translator(sourceText) : std::string(sourceText);
}

std::string FormatMessage(std::string format, std::initializer_list<std::string_view> args)
{
    for (const std::string_view arg : args) {
        // The lowest place number present, as QString::arg picks it.
        int lowest = 100;
        // Places run from %1 to %99, so 100 means that none was found. "%0" is not a place.
        for (size_t i = 0; i + 1 < format.size(); ++i) {
            if (format[i] == '%' && format[i + 1] >= '1' && format[i + 1] <= '9') {
                int n = format[i + 1] - '0';
                if (i + 2 < format.size() && format[i + 2] >= '0' && format[i + 2] <= '9')
                    n = n * 10 + (format[i + 2] - '0');
                lowest = std::min(lowest, n);
            }
        }
        // With no place left, the remaining arguments are dropped.
        if (lowest == 100)
            break;
        const std::string place = "%" + std::to_string(lowest);
        std::string result;
        size_t from = 0;
        for (;;) {
            const size_t at = format.find(place, from);
            if (at == std::string::npos) {
                result.append(format, from, std::string::npos);
                break;
            }
            // "%1" must not be read out of "%10".
            const size_t end = at + place.size();
            // With place 1, the "%1" in "%10" is copied unchanged. A two-digit place takes no
            // further digit: "%100" is place 10 followed by "0".
            const bool longer
                = lowest < 10 && end < format.size() && format[end] >= '0' && format[end] <= '9';
            result.append(format, from, at - from);
            if (longer)
                result.append(place);
            else
                result.append(arg);
            // The search goes on behind the place, so the text just inserted is not searched in
            // this pass.
            from = end;
        }
        format = std::move(result);
    }
    return format;
}

} // namespace lookup
