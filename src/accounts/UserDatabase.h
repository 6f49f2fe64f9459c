// CreateUserDatabase, PrepareUserDatabase, RememberUser, LocalLoginCheck and kin: userdb.sqb,
// the users who once logged in at the server.
#pragma once

#include <QString>
#include <cstdint>

class TDatabase;
class TQuery;
struct TServerConfig;

// The user database "userdb.sqb" in the user data folder: every user who once logged in at the
// server, with the MD5 digest of the password (32 upper-case hexadecimal digits). Logins are
// stored in lower case. Every text value reaches a statement as a bound parameter.

inline const QString kUserDatabaseFileName = QStringLiteral("userdb.sqb");
inline constexpr int kUserDatabaseVersion = 1;
// The creator's failure code, passed on by OpenDatabaseFile.
inline constexpr uint8_t kUserDbCreateFailed = 5;

// Sets a new file up: page size, both tables and the Version row, in one transaction. On failure
// the connection is closed, the file and its journal are deleted, and 5 is returned.
uint8_t CreateUserDatabase(TDatabase &db);

// Opens (creating when missing) the user database of AppContext().UserDataFolder on `db`;
// any failure sets OfflineMode, without a message. Does nothing while OfflineMode is set.
void OpenUserDatabase(TDatabase &db);

// Pragmas and the version check on the open user database, then the process's server connector
// (created once). On failure: OfflineMode set, the connection closed, false.
bool PrepareUserDatabase(TDatabase &db);
bool PrepareUserDatabase(TDatabase &db, const TServerConfig &connectorConfig);

// True when the file's Version is 1 or more; otherwise (also when it cannot be read) shows the
// warning "An unknown error occurred while updating database." and returns false.
bool CheckUserDatabaseVersion(TDatabase &db);

// After a server login: remembers the login (lower case) with the digest, replacing a changed
// digest, and sets AppContext().CurrentUserId (0 when anything fails; nothing is committed then).
void RememberUser(TDatabase &db, const QString &login, const QString &digest);
// The same with CurrentLogin and the process keeper's digest.
void RememberUser(TDatabase &db);

// The remembered users for the login list: User_ID, Login ordered by Login.
void SetUserListQuery(TQuery &query);
// The Login of a User_ID; empty when there is none.
QString UserLoginById(TDatabase &db, int32_t userId);
// The User_ID of the first row with this login (lower-cased here) and digest; 0 when none.
int32_t LocalLoginCheck(TDatabase &db, const QString &login, const QString &digest);
// The User_ID of the first row with this login (lower-cased here); 0 when none.
int32_t FindUserId(TDatabase &db, const QString &login);

// Logins are compared and stored in lower case.
QString LowerLogin(const QString &login);
