// Logins and the requests that read or change the users table.
#include "ServerDefines.h"
#include "global_def.h"
#include "jsonframe.h"
#include "keyedlist.h"
#include "lastingproblems.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "startupproblems.h"
#include "usersconfig.h"

using JsonFrame::GetString;

bool CMainThread::CheckAdminPassword(const std::string& password, int id, bool bRoot) {
  if (password.empty() || password.size() > UsersConfig::kMaxAdminPassword) return false;
  if (!ConstantTimeEquals(password, pUsersCfg->sAdminPassword)) return false;
  if (bRoot) {
    const int old = pUsersCfg->idTcpForRoot.load();
    // The older console is closed through the hub, so that everything it held is forgotten.
    if (old != 0 && old != id) ResiveMessage(MES_CLIENT_CLOSED, 0, 0, old);
    pUsersCfg->idTcpForRoot = id;
  } else {
    pUsersCfg->idTcpClientForAdmin.append(id);
  }
  return true;
}

bool CMainThread::CheckUserPassword(const std::string& login, const std::string& password, int id) {
  if (password.empty()) return false;
  bool matched = false;
  for (UserItem& user : pUsersCfg->usersImem) {
    // Every user is compared, so the time taken does not tell which one matched.
    const bool passwordSame = ConstantTimeEquals(user.password.substr(0, UsersConfig::kMaxField), password);
    const bool same = passwordSame && user.login == login;
    if (same) {
      user.idTcpClient.append(id);
      matched = true;
    }
  }
  return matched;
}

void CMainThread::AuthorizationProcess(const Json::Value& request, int id) {
  const std::string login = GetString(request, "Login");
  const std::string password = GetString(request, "Password");
  const std::string rootUser = GetString(request, "RootUser");
  bool ok = login == "admin" ? CheckAdminPassword(password, id, !rootUser.empty())
                             : CheckUserPassword(login, password, id);
  if (bFlagDemoMode) ok = true;
  if (!ok) LOG_WARN() << "Login refused for connection " << id;
  emit sPostMessage(MES_LOGIN_RESULT, ok ? 1 : 0, 0, id);
  if (ok && pUsersCfg->idTcpForRoot.load() == id) TellStartupProblems(id);
}

// The administrator learns what went wrong at the start, and what is wrong now, whatever
// the log forwarding is set to: it may have cost supervision.
void CMainThread::TellStartupProblems(int id) {
  QStringList lines;
  for (const QString& problem : StartupProblems()) lines.append("Start-up: " + problem);
  lines += LastingProblems();
  for (const QString& line : lines) SendLogRecord(line, id, ProblemNews::Fault);
}

bool CMainThread::TestAdminPasswordIsCorrect(const Json::Value& request, int) {
  const std::string password = GetString(request, "Password");
  return !password.empty() && password.size() <= UsersConfig::kMaxAdminPassword &&
         ConstantTimeEquals(password, pUsersCfg->sAdminPassword);
}

void CMainThread::CheckAdminPasswordRequest(const Json::Value& request, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_CHECK_ADMIN_PASSWORD";
  reply["result"] = TestAdminPasswordIsCorrect(request, id) ? "OK" : "Error";
  SendJsonValue(reply, id);
}

void CMainThread::SendJsonUsersList(const Json::Value&, int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_GET_USERS_LIST";
  Json::Value list(Json::objectValue);
  for (const UserItem& user : pUsersCfg->usersImem) {
    Json::Value entry(Json::objectValue);
    entry["Login"] = user.login;
    entry["Password"] = user.password;
    entry["BcpUserId"] = std::to_string(user.bcpUserId);
    JsonFrame::AppendEntry(list, std::move(entry));
  }
  reply["Users_list"] = list.empty() ? Json::Value() : list;
  SendJsonValue(reply, id);
}

namespace {

// The users of an ID_SAVE_USERS_LIST request; false when it holds no list the server can
// keep whole: "Users_list" missing or not an object (null is the empty list), an entry that
// is not an object, or a login or password longer than its field.
bool UsersOfRequest(const Json::Value& request, std::vector<UserItem>& users) {
  if (!JsonFrame::IsObject(request) || !request.isMember("Users_list")) return false;
  const Json::Value& list = request["Users_list"];
  if (list.isNull()) return true;
  if (!JsonFrame::IsObject(list)) return false;
  bool whole = true;
  JsonFrame::ForEachEntry(list, [&](const Json::Value& entry) {
    if (!whole) return;
    UserItem user;
    user.login = GetString(entry, "Login");
    user.password = GetString(entry, "Password");
    if (!JsonFrame::IsObject(entry) || user.login.size() > UsersConfig::kMaxField ||
        user.password.size() > UsersConfig::kMaxField) {
      whole = false;
      return;
    }
    bool ok = false;
    user.bcpUserId = static_cast<int>(CMainThread::ValueToLong(JsonFrame::Member(entry, "BcpUserId"), ok));
    users.push_back(std::move(user));
  });
  return whole;
}

}  // namespace

void CMainThread::RefuseUsersList(int id) {
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_SAVE_USERS_LIST";
  reply["result"] = "Error";
  SendJsonValue(reply, id);
}

void CMainThread::SaveJsonUsersList(const Json::Value& request, int id) {
  std::vector<UserItem> users;
  if (!UsersOfRequest(request, users)) {
    LOG_WARN() << "Users list refused: not a list of entries, or a login or password longer than 63 bytes";
    RefuseUsersList(id);
    return;
  }
  // Operators logged in under their login and password stay logged in across the edit.
  for (UserItem& user : users)
    for (const UserItem& old : pUsersCfg->usersImem)
      if (old.login == user.login && old.password == user.password)
        for (int client : old.idTcpClient)
          if (!user.idTcpClient.contains(client)) user.idTcpClient.append(client);
  pUsersCfg->usersImem.swap(users);  // `users` holds the old table from here on
  if (!SaveUsersList(pUsersCfg)) {
    pUsersCfg->usersImem.swap(users);
    LOG_ERROR() << "Users list not saved: Users.cfg could not be written; the old list stays";
    RefuseUsersList(id);
    return;
  }
  // A connection whose login is gone or whose password changed would otherwise go on
  // receiving the alarms of its subscription: it is closed.
  QList<int> loggedIn;
  for (const UserItem& user : pUsersCfg->usersImem) loggedIn.append(user.idTcpClient);
  for (const UserItem& old : users)
    for (int client : old.idTcpClient)
      if (!loggedIn.contains(client) && !pUsersCfg->IsAdminConnection(client)) {
        LOG_WARN() << "Connection " << client << " closed: its login was removed or its password changed";
        loggedIn.append(client);
        ResiveMessage(MES_CLIENT_CLOSED, 0, 0, client);
      }
}

void CMainThread::ChangeAdminPassword(const Json::Value& request, int id) {
  const std::string password = GetString(request, "Password");
  bool changed = false;
  if (!password.empty() && password.size() <= UsersConfig::kMaxAdminPassword) {
    const std::string old = pUsersCfg->sAdminPassword;
    pUsersCfg->sAdminPassword = password;
    changed = SaveUsersList(pUsersCfg);
    if (!changed) {
      pUsersCfg->sAdminPassword = old;
      LOG_ERROR() << "Administrator password not changed: Users.cfg could not be written";
    }
  }
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_SET_ADMIN_PASSWORD";
  reply["result"] = changed ? "OK" : "Error";
  SendJsonValue(reply, id);
}
