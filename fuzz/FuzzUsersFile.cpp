// Fuzz target of the reference server's users file and its UTF-8 login rules.
#include "fuzz/FuzzTarget.h"

#include "refserver/UsersFile.h"

// Runs arbitrary bytes through login lowering and the users text parser. Lowering must keep valid
// UTF-8 valid and change nothing when repeated. A parsed user needs a non-empty, already lowered
// login and a hash starting with one of two prefixes; ERefServerError is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string lower = LowerLogin(text);
    if (IsValidUtf8(text)) {
        DRAVOK_FUZZ_CHECK(IsValidUtf8(lower));
        DRAVOK_FUZZ_CHECK(LowerLogin(lower) == lower);
    }
    try {
        for (const TRefUser &user : ParseUsersText(text, "users")) {
            DRAVOK_FUZZ_CHECK(!user.login.empty());
            DRAVOK_FUZZ_CHECK(IsValidUtf8(user.login));
            DRAVOK_FUZZ_CHECK(LowerLogin(user.login) == user.login);
            DRAVOK_FUZZ_CHECK(user.passwordHash.rfind("$argon2", 0) == 0
                              || user.passwordHash.rfind("$7$", 0) == 0);
        }
    } catch (const ERefServerError &) {
    }
    return 0;
}
