// The request table walked for each kind of connection through the worker's own dispatcher:
// every row is refused with ID_AUTHORIZATION_FAULT exactly where its access says, and the
// access of each request is the one the console and the workstations rely on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <set>

#include "ServerDefines.h"
#include "global_def.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "qtutils.h"
#include "requesttable.h"
#include "serverconfig.h"
#include "tcpclient.h"
#include "usersconfig.h"
#include "workerfixture.h"

namespace {

using namespace workertest;

struct RoleCase {
  const char* name;
  Role role;
  std::set<RequestAccess> allowed;
};

void PrintTo(const RoleCase& c, std::ostream* os) { *os << c.name; }

const RoleCase kRoles[] = {
    {"not_logged_in", Role::kNone, {RequestAccess::kAnyone}},
    {"operator", Role::kOperator, {RequestAccess::kAnyone, RequestAccess::kLoggedIn}},
    {"administrator", Role::kAdministrator,
     {RequestAccess::kAnyone, RequestAccess::kLoggedIn, RequestAccess::kAdministrator}},
    {"root", Role::kRoot, {RequestAccess::kAnyone, RequestAccess::kLoggedIn, RequestAccess::kAdministrator}},
    {"demo_mode", Role::kDemo, {RequestAccess::kAnyone, RequestAccess::kLoggedIn, RequestAccess::kAdministrator}},
};

bool Refused(const std::vector<std::string>& replies) {
  for (const std::string& s : replies)
    if (s == "ID_AUTHORIZATION_FAULT") return true;
  return false;
}

class RequestTableByRole : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RequestTableByRole, EveryRequestIsRefusedExactlyWhereItsAccessSays) {
  const RoleCase& c = GetParam();
  Worker worker;
  bFlagDemoMode = c.role == Role::kDemo;
  std::vector<ClientRequest> rows = ClientRequests();
  // A Signature the server does not know needs a login like any request.
  rows.push_back({"ID_NOT_A_REQUEST", nullptr, RequestAccess::kLoggedIn});
  for (const ClientRequest& row : rows) {
    const int id = worker.Connect(c.role);
    Json::Value request(Json::objectValue);
    request["Signature"] = row.signature;
    worker.Send(id, request);
    EXPECT_EQ(Refused(worker.Replies(id)), c.allowed.count(row.access) == 0) << c.name << " sends " << row.signature;
    worker.Close(id);
  }
  bFlagDemoMode = false;
}

INSTANTIATE_TEST_SUITE_P(Roles, RequestTableByRole, ::testing::ValuesIn(kRoles),
                         [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

// What the console alone may ask, and what may be asked before a login: changing a row's
// access is a change of this list too.
TEST(RequestTable, AccessOfEachRequestIsTheConsolesOrTheWorkstations) {
  const std::set<std::string> administrative = {
      "ID_GET_BCP_LIST",         "ID_GET_BCP_CONFIG",      "BCP_CONFIG",              "ID_CHANGE_BCP_NUMBER",
      "ID_CONNECTION_STATUS",    "ID_DELETE_NOT_EXIST_RTO", "ID_SEND_CONFIG",         "ID_GET_USERS_LIST",
      "ID_SAVE_USERS_LIST",      "ID_SET_ADMIN_PASSWORD",  "ID_CHECK_ADMIN_PASSWORD", "ID_GET_PROTOCOL_PARAMS",
      "ID_SET_PROTOCOL_PARAMS",  "ID_GET_LOG_STATUS",      "ID_SET_LOG_STATUS",       "ID_SAVE_ALLRTO_LIST_DEMO",
  };
  const std::set<std::string> beforeLogin = {"ID_CHECK_DEMO", "ID_AUTHORIZATION"};
  std::set<std::string> seen;
  for (const ClientRequest& row : ClientRequests()) {
    EXPECT_TRUE(seen.insert(row.signature).second) << row.signature << " has two rows";
    EXPECT_NE(row.handler, nullptr) << row.signature;
    const RequestAccess expected = administrative.count(row.signature) ? RequestAccess::kAdministrator
                                   : beforeLogin.count(row.signature)  ? RequestAccess::kAnyone
                                                                       : RequestAccess::kLoggedIn;
    EXPECT_EQ(row.access, expected) << row.signature;
    EXPECT_EQ(FindClientRequest(row.signature), &row);
  }
  for (const std::string& s : administrative) EXPECT_TRUE(seen.count(s)) << s << " has no row";
  EXPECT_EQ(FindClientRequest("ID_NOT_A_REQUEST"), nullptr);
}

}  // namespace
