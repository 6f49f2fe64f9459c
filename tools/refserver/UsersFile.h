// TRefUser, LoadUsersFile: the reference server's accounts and its users file; ERefServerError
// is its failure, HashPassword and VerifyPassword the password hashing.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A users file that cannot be read or has a bad line; the message names the file and the line.
class ERefServerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One account of the reference server.
struct TRefUser
{
    std::string login; // compared without regard to letter case
    std::string passwordHash; // libsodium password hash string ("$argon2id$...")
    bool locked = false; // login refused with "Wrong login or password, or the account is locked."
    bool unregistered = false; // login refused with "Register to receive updates."
};

// The users file: UTF-8 text, one account per line, "login password-hash [flag ...]" separated
// by blanks or tabs; blank lines and lines starting with "#" are ignored; flags are "locked"
// and "unregistered". The hash is what HashPassword (or `dravok-refserver --hash-password`)
// makes; clear passwords are never stored. See README.md.
std::vector<TRefUser> LoadUsersFile(const std::string &path);
std::vector<TRefUser> ParseUsersText(const std::string &text, const std::string &fileName);

enum class THashCost {
    Interactive, // the cost libsodium recommends for logins
    Minimal, // for test fixtures only: fast to make and to check
};
std::string HashPassword(const std::string &password, THashCost cost = THashCost::Interactive);
bool VerifyPassword(const std::string &hash, const std::string &password);

// One line of a users file for an account.
std::string UsersFileLine(const std::string &login, const std::string &password,
                          const std::vector<std::string> &flags = {},
                          THashCost cost = THashCost::Interactive);

// Whether `text` is UTF-8 in its shortest form, without surrogates or code points above
// U+10FFFF.
bool IsValidUtf8(const std::string &text);

// Lower case for ASCII letters and the Cyrillic letters of UTF-8 text (logins are compared in
// lower case, as the client stores them). Bytes that are not valid UTF-8 are kept as they are.
std::string LowerLogin(const std::string &login);
