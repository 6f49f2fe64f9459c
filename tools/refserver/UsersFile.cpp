// ParseUsersText, LoadUsersFile, HashPassword, VerifyPassword, LowerLogin: the accounts of the
// reference server read from a users file, passwords hashed and checked with libsodium.
#include "refserver/UsersFile.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace {

// Turns users file text into accounts, and hashes and checks their passwords. LoadUsersFile reads
// the whole file and passes it to ParseUsersText, which splits each line into words, checks them
// and stores the login in lower case. One strict UTF-8 decoder serves both the validity check and
// the lower-casing, so the two agree on what is well formed. Hashing and checking both make sure
// first that libsodium is initialised.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Runs of blanks give no empty words, so a blank line returns an empty list and callers may read
// front() of any word.
std::vector<std::string> SplitBlanks(const std::string &line)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied before the next word.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Decodes one UTF-8 sequence at `i` (leaving `i` on its last byte); -1 for a malformed one.
// Strict: an overlong form ("C1 81" for "A", "C0 80" for NUL), a surrogate or a code point
// above U+10FFFF would let two different byte strings stand for one login.
long DecodeUtf8(const std::string &text, size_t &i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    // The leading bits give the number of bytes that follow: 0xD0 >> 5 is 6, so one more. A stray
    // continuation byte such as 0x90 matches no case and gives -1.
    int extra = c < 0x80   ? 0
        : (c >> 5) == 0x6  ? 1
        : (c >> 4) == 0xE  ? 2
        : (c >> 3) == 0x1E ? 3
                           : -1;
    if (extra < 0 || i + size_t(extra) >= text.size())
        return -1;
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for one, two or three
    // more bytes. For D0 90 that leaves 0x10, and the loop makes it 0x10 << 6 | 0x10 = 0x410.
    long cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto d = static_cast<unsigned char>(text[i + size_t(k)]);
        if ((d & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest code point that needs each length, indexed by extra: C1 81 decodes to 0x41,
    // below 0x80, and is refused.
    static const long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return -1;
    i += size_t(extra);
    return cp;
}

// The reverse of DecodeUtf8, without a range check of its own: 0x430 becomes D0 B0.
void AppendUtf8(std::string &out, long cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (DecodeUtf8(text, i) < 0)
            return false;
    }
    return true;
}

std::string LowerLogin(const std::string &login)
{
    std::string out;
    out.reserve(login.size());
    for (size_t i = 0; i < login.size(); ++i) {
        size_t at = i;
        long cp = DecodeUtf8(login, at);
        if (cp < 0) { // not UTF-8: keep the byte
            // Only this one byte is passed over, and decoding tries again at the next.
            out += login[i];
            continue;
        }
        i = at;
        // In both ranges the small letter lies 32 higher, as 0x410 to 0x430; in the next range it
        // lies 80 higher, as 0x401 to 0x451.
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 0x0410 && cp <= 0x042F)) // and А..Я
            cp += 32;
        else if (cp >= 0x0400 && cp <= 0x040F) // Ѐ..Џ, Ё among them
            cp += 80;
        AppendUtf8(out, cp);
    }
    return out;
}

std::vector<TRefUser> ParseUsersText(const std::string &text, const std::string &fileName)
{
    std::vector<TRefUser> users;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> words = SplitBlanks(line);
        // Comment lines are skipped before the UTF-8 check, so they may hold any bytes.
        if (words.empty() || words.front().front() == '#')
            continue;
        const std::string where = fileName + ", line " + std::to_string(number) + ": ";
        if (!IsValidUtf8(line))
            throw ERefServerError(where + "the line is not valid UTF-8 text.");
        if (words.size() < 2)
            throw ERefServerError(where + "the account \"" + words.front()
                                  + "\" has no password hash.");
        // rfind from position 0 can match only at the start, which makes it a prefix test.
        if (words[1].rfind("$argon2", 0) != 0 && words[1].rfind("$7$", 0) != 0)
            throw ERefServerError(where
                                  + "the second word is not a password hash made by "
                                    "--hash-password.");
        TRefUser user;
        user.login = LowerLogin(words[0]);
        user.passwordHash = words[1];
        for (size_t i = 2; i < words.size(); ++i) {
            if (words[i] == "locked")
                user.locked = true;
            else if (words[i] == "unregistered")
                user.unregistered = true;
            else
                throw ERefServerError(where + "unknown flag \"" + words[i] + "\".");
        }
        // Repeated logins are not merged: each account line adds an entry, in file order.
        users.push_back(std::move(user));
    }
    return users;
}

std::vector<TRefUser> LoadUsersFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ERefServerError(path + ": the users file cannot be read.");
    std::ostringstream text;
    // An empty file inserts nothing, so the text stays empty and the result has no accounts.
    text << file.rdbuf();
    return ParseUsersText(text.str(), path);
}

std::string HashPassword(const std::string &password, THashCost cost)
{
    if (!SodiumReady())
        throw ERefServerError("libsodium cannot be initialised.");
    char hash[crypto_pwhash_STRBYTES];
    const bool minimal = cost == THashCost::Minimal;
    const unsigned long long ops
        = minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // The resulting string carries its random salt and its cost, so two hashes of one password
    // differ and VerifyPassword needs no THashCost.
    if (crypto_pwhash_str(hash, password.data(), password.size(), ops, mem) != 0)
        throw ERefServerError("Not enough memory to hash the password.");
    return hash;
}

// False also covers a hash that libsodium cannot use and a failed initialisation; callers cannot
// tell these from a wrong password.
bool VerifyPassword(const std::string &hash, const std::string &password)
{
    if (!SodiumReady())
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The login and flags are joined unchecked, so they must hold no blanks, or ParseUsersText would
// split them into more words. No line end is added.
std::string UsersFileLine(const std::string &login, const std::string &password,
                          const std::vector<std::string> &flags, THashCost cost)
{
    std::string line = login + ' ' + HashPassword(password, cost);
    for (const std::string &flag : flags)
        line += ' ' + flag;
    return line;
}
