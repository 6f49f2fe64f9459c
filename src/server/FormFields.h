// TFormFields, WipeBytes: form post lines that may hold a password, wiped before release.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <string>
#include <string_view>
#include <vector>

// The lines of a form post, "name=value" each. They may hold a clear password, so the lines are
// plain std::string (never implicitly shared copies) and are overwritten with "#" characters
// before the memory is given back: by Wipe(), by SetText() and by the destructor.
class TFormFields
{
public:
    TFormFields() = default;
    ~TFormFields() { Wipe(); }
    TFormFields(const TFormFields &) = delete;
    TFormFields &operator=(const TFormFields &) = delete;

    void Add(std::string_view line) { m_lines.emplace_back(line); }
    // Adds "name" + value, where name already carries its "=" ("LoginForm[username]=").
    void AddField(std::string_view nameWithEquals, QByteArrayView value)
    {
        std::string line;
        line.reserve(nameWithEquals.size() + size_t(value.size()));
        line.append(nameWithEquals);
        line.append(value.data(), size_t(value.size()));
        m_lines.push_back(std::move(line));
    }

    size_t Count() const { return m_lines.size(); }
    const std::string &Line(size_t index) const { return m_lines.at(index); }
    const std::vector<std::string> &Lines() const { return m_lines; }

    bool Contains(std::string_view word) const
    {
        for (const std::string &line : m_lines)
            if (line.find(word) != std::string::npos)
                return true;
        return false;
    }

    // Replaces the lines by the lines of a text (a server reply); the old lines are wiped first.
    void SetText(QByteArrayView text);

    // Overwrites every byte of every line with "#"; the lines stay, with their lengths.
    void Wipe();

    // True when every line consists of "#" characters only.
    bool IsWiped() const;

private:
    std::vector<std::string> m_lines;
};

// Overwrites the bytes of a QByteArray in place (with "#") and empties it; a shared copy is
// detached first, so the caller must not keep other copies of a secret.
void WipeBytes(QByteArray &bytes);
