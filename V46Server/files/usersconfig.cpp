/*
 * Keeps the operator table in memory and in a binary file. Serialize lays out the administrator
 * password, the root connection number and the users as fixed-size little-endian fields. Parse
 * reads them back only within the bytes actually present, and SaveUsersList replaces the file
 * atomically with mode 0600. LoadUsersFile creates pUsersCfg on first use and falls back to a new
 * random administrator password when the file is missing, unreadable or too short for its header.
 * A damaged file is moved aside once what was recovered from it has been written.
 */
#include "usersconfig.h"

#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>

#include "damagedfile.h"
#include "filereplace.h"
#include "global_def.h"
#include "qslog.h"
#include "qtutils.h"
#include "startupproblems.h"

UsersConfig* pUsersCfg = nullptr;

namespace {

// Copies at most size - 1 bytes, so the field keeps a terminating NUL from the zero-filled buffer;
// a 40-character text in a 32-byte field keeps its first 31.
void PutText(QByteArray& out, int offset, const std::string& text, int size) {
  const int n = qMin(static_cast<int>(text.size()), size - 1);
  std::memcpy(out.data() + offset, text.data(), static_cast<size_t>(n));
}

// Writes v as four bytes, lowest first, whatever the host byte order.
void PutInt(QByteArray& out, int offset, qint32 v) {
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF);
}

// A NUL-terminated text field, read within its bound.
std::string GetText(const QByteArray& in, int offset, int size) {
  const QByteArray field = in.mid(offset, size - 1);
  const int end = field.indexOf('\0');
  return (end < 0 ? field : field.left(end)).toStdString();
}

// Reads back what PutInt wrote; the unsigned char cast stops bytes above 0x7F from sign-extending
// into the higher bits.
qint32 GetInt(const QByteArray& in, int offset) {
  quint32 v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<quint32>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
  return static_cast<qint32>(v);
}

// Drops every user and connection and sets a fresh administrator password, which is printed on
// standard output and flushed at once.
void UseDefaultTable(UsersConfig* cfg) {
  cfg->sAdminPassword = MakeRandomPassword();
  cfg->usersImem.clear();
  cfg->idTcpClientForAdmin.clear();
  cfg->idTcpForRoot = 0;
  std::printf("Administrator password: %s\n", cfg->sAdminPassword.c_str());
  std::fflush(stdout);
}

}  // namespace

QByteArray UsersConfig::Serialize() const {
  // Header fields: the password at 0, the root connection at 40 and the user count at 44. Each
  // user sits at kHeaderSize + kUserSize * i and holds its login, its password and bcpUserId at
  // +128, with the remaining bytes zero.
  QByteArray out(kHeaderSize + kUserSize * static_cast<int>(usersImem.size()), '\0');
  PutText(out, 0, sAdminPassword, 32);
  PutInt(out, 40, idTcpForRoot.load());
  PutInt(out, 44, static_cast<qint32>(usersImem.size()));
  for (size_t i = 0; i < usersImem.size(); ++i) {
    const int at = kHeaderSize + kUserSize * static_cast<int>(i);
    PutText(out, at, usersImem[i].login, 64);
    PutText(out, at + 64, usersImem[i].password, 64);
    PutInt(out, at + 128, usersImem[i].bcpUserId);
  }
  return out;
}

UsersConfig::ParseResult UsersConfig::Parse(const QByteArray& bytes) {
  if (bytes.size() < kHeaderSize) return kShortHeader;
  const qint32 announced = GetInt(bytes, 44);
  // A user is there when its login, password and number are (its reserved bytes are not
  // read); the count never goes beyond what the file really holds.
  constexpr int kUsedBytes = 132;
  const qint64 body = bytes.size() - kHeaderSize;
  // A partial last record counts once it reaches its used bytes: a body of two records plus 132
  // bytes gives present 3, so an announced count of 5 reads 3 users and returns kShortBody.
  const qint64 present = body / kUserSize + (body % kUserSize >= kUsedBytes ? 1 : 0);
  const bool whole = announced >= 0 && static_cast<qint64>(announced) * kUserSize <= body;
  const int count = announced < 0 ? 0 : static_cast<int>(qMin<qint64>(announced, present));
  sAdminPassword = GetText(bytes, 0, 32);
  // Connection state is never taken from the file: the root number that Serialize writes is
  // replaced by 0 here.
  idTcpForRoot = 0;
  idTcpClientForAdmin.clear();
  usersImem.assign(static_cast<size_t>(count), UserItem());
  for (int i = 0; i < count; ++i) {
    const int at = kHeaderSize + kUserSize * i;
    usersImem[static_cast<size_t>(i)].login = GetText(bytes, at, 64);
    usersImem[static_cast<size_t>(i)].password = GetText(bytes, at + 64, 64);
    usersImem[static_cast<size_t>(i)].bcpUserId = GetInt(bytes, at + 128);
  }
  return whole ? kParsed : kShortBody;
}

bool UsersConfig::CheckIdClient(int id) const {
  if (IsAdminConnection(id)) return true;
  for (const UserItem& u : usersImem)
    if (u.idTcpClient.contains(id)) return true;
  return false;
}

QString UsersConfig::SearchUserById(int id) const {
  if (IsRoot(id)) return "Root";
  if (idTcpClientForAdmin.contains(id)) return "Admin";
  for (const UserItem& u : usersImem)
    if (u.idTcpClient.contains(id)) return QString::fromStdString(u.login);
  return QString();
}

QString UsersConfig::LoginByBcpUserId(int bcpUserId) const {
  for (const UserItem& u : usersImem)
    if (u.bcpUserId == bcpUserId) return QString::fromStdString(u.login);
  return QString();
}

void UsersConfig::ForgetConnection(int id) {
  int expected = id;
  // Clears the root mark only when it belongs to this connection.
  idTcpForRoot.compare_exchange_strong(expected, 0);
  idTcpClientForAdmin.removeAll(id);
  for (UserItem& u : usersImem) u.idTcpClient.removeAll(id);
}

std::string MakeRandomPassword() {
  static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  std::string pw;
  // Twelve characters are drawn from the set with the system generator; sizeof - 1 keeps the
  // terminating NUL out of the draw.
  for (int i = 0; i < 12; ++i)
    pw.push_back(kChars[QRandomGenerator::system()->bounded(static_cast<int>(sizeof(kChars) - 1))]);
  return pw;
}

QString UsersFilePath() { return DEF_ROOT_DIR + "/Users.cfg"; }

bool SaveUsersList(const UsersConfig* cfg) {
  return WriteFileAtomic(UsersFilePath(), cfg->Serialize(), 0600);
}

namespace {

// A damaged file is moved aside and what could be read of it written in its place, so
// that the next change of the table cannot take the users the damage left whole. When the
// table cannot be written, the damaged file goes back: the next start finds it again.
void KeepDamagedUsersFile(const QString& what) {
  const QString path = UsersFilePath();
  const QString kept = KeepDamagedFile(path);
  if (kept.isEmpty()) {
    ReportStartupProblem(path + " " + what + "; it cannot be kept aside");
    return;
  }
  if (!SaveUsersList(pUsersCfg)) {
    QFile::rename(kept, path);
    ReportStartupProblem(path + " " + what + "; the table read cannot be written, the file stays as it is");
    return;
  }
  ReportStartupProblem(path + " " + what + "; kept as " + kept);
}

}  // namespace

bool LoadUsersFile() {
  if (!pUsersCfg) pUsersCfg = new UsersConfig;
  QFile file(UsersFilePath());
  if (!file.exists()) {
    UseDefaultTable(pUsersCfg);
    SaveUsersList(pUsersCfg);
    return true;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    UseDefaultTable(pUsersCfg);
    KeepDamagedUsersFile("cannot be read: no operator, a new administrator password");
    return false;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  // A short header gives the default table but returns true; a short body keeps the users that
  // were read, moves the file aside and returns false.
  switch (pUsersCfg->Parse(bytes)) {
    case UsersConfig::kParsed:
      return true;
    case UsersConfig::kShortHeader:
      UseDefaultTable(pUsersCfg);
      KeepDamagedUsersFile("is too short for its header: no operator, a new administrator password");
      return true;
    case UsersConfig::kShortBody:
    default:
      KeepDamagedUsersFile("is damaged: " + QString::number(pUsersCfg->usersImem.size()) +
                           " users whole, the others lost");
      return false;
  }
}
