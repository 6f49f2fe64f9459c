// TFormFields (SetText, Wipe, IsWiped) and WipeBytes: secrets overwritten with "#".
#include "server/FormFields.h"

#include <algorithm>

void TFormFields::SetText(QByteArrayView text)
{
    Wipe();
    m_lines.clear();
    // Lines end in CR LF, LF or CR; a last line without an end counts, a final line end adds none.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        m_lines.emplace_back(text.data() + start, size_t(i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_lines.emplace_back(text.data() + start, size_t(n - start));
}

void TFormFields::Wipe()
{
    for (std::string &line : m_lines) {
        volatile char *p = line.data();
        for (size_t i = 0; i < line.size(); ++i)
            p[i] = '#';
    }
}

bool TFormFields::IsWiped() const
{
    return std::all_of(m_lines.begin(), m_lines.end(), [](const std::string &line) {
        return line.find_first_not_of('#') == std::string::npos;
    });
}

void WipeBytes(QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    volatile char *p = bytes.data(); // detaches a shared copy; callers keep none of secrets
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = '#';
    bytes.clear();
}
