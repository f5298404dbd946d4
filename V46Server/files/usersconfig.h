#pragma once
// The users table: the administrator password, the operators, and which client
// connections are logged in under which role. Kept in memory and in Users.cfg
// (48-byte header and 140 bytes per user, little-endian).
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <string>
#include <vector>

struct UserItem {
  std::string login;     // at most 63 bytes
  std::string password;  // at most 63 bytes
  int bcpUserId = 0;     // controller user number
  QList<int> idTcpClient;
};

struct UsersConfig {
  static constexpr int kHeaderSize = 48;
  static constexpr int kUserSize = 140;
  static constexpr size_t kMaxAdminPassword = 31;
  static constexpr size_t kMaxField = 63;

  std::string sAdminPassword;
  QList<int> idTcpClientForAdmin;
  std::atomic<int> idTcpForRoot{0};  // read by the log forwarding from any thread
  std::vector<UserItem> usersImem;

  // File image and its reading. kShortBody: the bytes are short of the users the header
  // announces (or it announces a negative count); the table then holds the administrator
  // password and the users whose fields are all there. kShortHeader: the table is unchanged.
  QByteArray Serialize() const;
  enum ParseResult { kParsed, kShortHeader, kShortBody };
  ParseResult Parse(const QByteArray& bytes);

  bool IsRoot(int id) const { return id != 0 && idTcpForRoot.load() == id; }
  bool IsAdminConnection(int id) const { return IsRoot(id) || idTcpClientForAdmin.contains(id); }
  bool CheckIdClient(int id) const;
  QString SearchUserById(int id) const;
  // The login of the first user with that controller user number, or empty.
  QString LoginByBcpUserId(int bcpUserId) const;
  void ForgetConnection(int id);
};

extern UsersConfig* pUsersCfg;

// A random administrator password of 12 letters and digits.
std::string MakeRandomPassword();
// Loads Users.cfg from the configuration directory into pUsersCfg; true when the file
// was complete. Falls back to the default table (with a random administrator password,
// printed once on standard output) as the file's rules say.
bool LoadUsersFile();
// Writes pUsersCfg to Users.cfg atomically with mode 0600; false when that failed.
bool SaveUsersList(const UsersConfig* cfg);
QString UsersFilePath();
