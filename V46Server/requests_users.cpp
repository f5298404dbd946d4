// Logins and the requests that read or change the users table.
#include "ServerDefines.h"
#include "global_def.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qslog.h"
#include "qtutils.h"
#include "usersconfig.h"

using JsonFrame::GetString;

// Empty passwords, and ones longer than kMaxAdminPassword, are refused before any comparison. On a
// match, a root login replaces the single root connection, while any other admin login is added to
// the admin connection list.
bool CMainThread::CheckAdminPassword(const std::string& password, int id, bool bRoot) {
  if (password.empty() || password.size() > UsersConfig::kMaxAdminPassword) return false;
  if (!ConstantTimeEquals(password, pUsersCfg->sAdminPassword)) return false;
  if (bRoot) {
    const int old = pUsersCfg->idTcpForRoot.load();
    // The older console is closed through the hub, so that everything it held is forgotten.
    if (old != 0 && old != id) ResiveMessage(MES_CLIENT_CLOSED, 0, 0, old);
    // Only one connection holds root at a time; a repeated login from the same id just sets it
    // again.
    pUsersCfg->idTcpForRoot = id;
  } else {
    pUsersCfg->idTcpClientForAdmin.append(id);
  }
  return true;
}

// Empty passwords are refused. Only the first kMaxField bytes of each stored password take part in
// the comparison. Every entry with the same login and password gets the connection id.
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

bool CMainThread::AuthorizationProcess(const Json::Value& request, int id) {
  const std::string login = GetString(request, "Login");
  const std::string password = GetString(request, "Password");
  const std::string rootUser = GetString(request, "RootUser");
  // Only the login "admin" goes through the admin check, and a non-empty RootUser asks for root.
  bool ok = login == "admin" ? CheckAdminPassword(password, id, !rootUser.empty())
                             : CheckUserPassword(login, password, id);
  // In demo mode the reply is a success even when no list recorded the connection.
  if (bFlagDemoMode) ok = true;
  if (!ok) LOG_WARN() << "Login refused for connection " << id;
  emit sPostMessage(MES_LOGIN_RESULT, ok ? 1 : 0, 0, id);
  // The outcome reaches the client only through MES_LOGIN_RESULT (1 or 0); the return value is
  // true every time.
  return true;
}

// Applies the same check as CheckAdminPassword but records no connection.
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
  int i = 0;
  for (const UserItem& user : pUsersCfg->usersImem) {
    Json::Value entry(Json::objectValue);
    entry["Login"] = user.login;
    entry["Password"] = user.password;
    entry["BcpUserId"] = std::to_string(user.bcpUserId);
    // Users are sent under keys "0", "1" and so on, in list order.
    list[std::to_string(i++)] = entry;
  }
  // With no users, Users_list is sent as null rather than an empty object.
  reply["Users_list"] = list.empty() ? Json::Value() : list;
  SendJsonValue(reply, id);
}

void CMainThread::SaveJsonUsersList(const Json::Value& request, int) {
  const Json::Value& list = JsonFrame::Member(request, "Users_list");
  // Entries are read under keys "0" to n-1, where n is the number of members.
  const int n = JsonFrame::IsObject(list) ? static_cast<int>(list.size()) : 0;
  std::vector<UserItem> users;
  users.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Json::Value& entry = JsonFrame::Member(list, std::to_string(i).c_str());
    UserItem user;
    user.login = GetString(entry, "Login");
    user.password = GetString(entry, "Password");
    // An over-long entry is skipped with a warning; the other entries are still taken.
    if (user.login.size() > UsersConfig::kMaxField || user.password.size() > UsersConfig::kMaxField) {
      LOG_WARN() << "Users list entry " << i << " refused: login or password longer than 63 bytes";
      continue;
    }
    bool ok = false;
    user.bcpUserId = static_cast<int>(ValueToLong(JsonFrame::Member(entry, "BcpUserId"), ok));
    // Operators logged in under this login and password stay logged in across the edit.
    for (const UserItem& old : pUsersCfg->usersImem)
      if (old.login == user.login && old.password == user.password)
        for (int client : old.idTcpClient)
          if (!user.idTcpClient.contains(client)) user.idTcpClient.append(client);
    users.push_back(std::move(user));
  }
  // After the swap, users holds the previous list, which the loop below walks.
  pUsersCfg->usersImem.swap(users);
  SaveUsersList(pUsersCfg);
  // A connection whose login is gone or whose password changed would otherwise go on
  // receiving the alarms of its subscription: it is closed.
  QList<int> loggedIn;
  // Collects every connection still logged in under the new list.
  for (const UserItem& user : pUsersCfg->usersImem) loggedIn.append(user.idTcpClient);
  for (const UserItem& old : users)
    for (int client : old.idTcpClient)
      if (!loggedIn.contains(client) && !pUsersCfg->IsAdminConnection(client)) {
        LOG_WARN() << "Connection " << client << " closed: its login was removed or its password changed";
        // Recorded as handled, so a connection on several old entries is closed only once.
        loggedIn.append(client);
        ResiveMessage(MES_CLIENT_CLOSED, 0, 0, client);
      }
}

void CMainThread::ChangeAdminPassword(const Json::Value& request, int id) {
  const std::string password = GetString(request, "Password");
  Json::Value reply(Json::objectValue);
  reply["Signature"] = "ID_SET_ADMIN_PASSWORD";
  // An empty or over-long password changes nothing and saves nothing; the reply says Error.
  if (!password.empty() && password.size() <= UsersConfig::kMaxAdminPassword) {
    pUsersCfg->sAdminPassword = password;
    SaveUsersList(pUsersCfg);
    reply["result"] = "OK";
  } else {
    reply["result"] = "Error";
  }
  SendJsonValue(reply, id);
}
