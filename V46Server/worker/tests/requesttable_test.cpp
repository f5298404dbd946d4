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
#include "requestaccess.h"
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

// The table's access of each kind of rule, in the words a failure prints.
struct AccessName {
  requestaccess::Who who;
  RequestAccess access;
  const char* name;
};
const AccessName kAccessNames[] = {{requestaccess::Who::kAnyone, RequestAccess::kAnyone, "anyone"},
                                   {requestaccess::Who::kLoggedIn, RequestAccess::kLoggedIn, "logged in"},
                                   {requestaccess::Who::kAdministrator, RequestAccess::kAdministrator, "administrator"}};

std::string NameOf(RequestAccess access) {
  for (const AccessName& a : kAccessNames)
    if (a.access == access) return a.name;
  return "unknown";
}

std::string NameOf(requestaccess::Who who) {
  for (const AccessName& a : kAccessNames)
    if (a.who == who) return a.name;
  return "unknown";
}

// Each row has the access of the list that the running server's tests check too: what the
// console alone may ask, what needs a login, and what may be asked before one.
TEST(RequestTable, AccessOfEachRequestIsTheConsolesOrTheWorkstations) {
  std::map<std::string, std::string> expected;
  for (const requestaccess::Rule& rule : requestaccess::Rules()) expected[rule.signature] = NameOf(rule.who);
  std::set<std::string> seen;
  for (const ClientRequest& row : ClientRequests()) {
    EXPECT_TRUE(seen.insert(row.signature).second) << row.signature << " has two rows";
    EXPECT_NE(row.handler, nullptr) << row.signature;
    const auto rule = expected.find(row.signature);
    EXPECT_TRUE(rule != expected.end()) << row.signature << " is not in the list of who may send what";
    if (rule != expected.end()) {
      EXPECT_EQ(NameOf(row.access), rule->second) << row.signature;
    }
    EXPECT_EQ(FindClientRequest(row.signature), &row) << row.signature;
  }
  for (const auto& rule : expected) EXPECT_TRUE(seen.count(rule.first)) << rule.first << " has no row";
  EXPECT_EQ(FindClientRequest("ID_NOT_A_REQUEST"), nullptr);
}

}  // namespace
