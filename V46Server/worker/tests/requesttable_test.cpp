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
#include "postedframe.h"
#include "qtutils.h"
#include "requesttable.h"
#include "serverconfig.h"
#include "tcpclient.h"
#include "usersconfig.h"

namespace {

constexpr char kAdminPassword[] = "AdminSecret1";
constexpr char kOperatorLogin[] = "operator";
constexpr char kOperatorPassword[] = "OperatorSecret1";

enum class Role { kNone, kOperator, kAdministrator, kRoot, kDemo };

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

// The worker's queued calls want the application object of the process, as in the server.
class QtApp : public ::testing::Environment {
 public:
  void SetUp() override { app_ = new QCoreApplication(argc_, argv_); }
  void TearDown() override { delete app_; }

 private:
  int argc_ = 1;
  char name_[24] = "v46worker_tests";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication* app_ = nullptr;
};
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

// A worker without its threads: what it posts to the client server is collected here.
class Worker {
 public:
  Worker() {
    SetServerPaths(dir_.path(), false);
    MakeServerDir(DEF_ROOT_DIR);
    MakeServerDir(LOGGER_DIR);
    bool rtoRead = false;
    LoadConfigurationFromFile(rtoRead);
    main_ = new CMainThread(false);
    pMain = main_;
    QObject::connect(main_, &CThread::sPostMessage, main_, [this](long mes, long w, long l, long id) { Posted(mes, w, l, id); },
                     Qt::DirectConnection);
  }
  ~Worker() {
    pMain = nullptr;
    delete main_;
  }

  // A new connection, logged in as `role`; its id.
  int Connect(Role role) {
    const int id = nextId_++;
    pUsersCfg->sAdminPassword = kAdminPassword;  // as a row before may have changed them
    pUsersCfg->usersImem = {UserItem{kOperatorLogin, kOperatorPassword, 7, {}}};
    Json::Value login(Json::objectValue);
    login["Signature"] = "ID_AUTHORIZATION";
    if (role == Role::kOperator) {
      login["Login"] = kOperatorLogin;
      login["Password"] = kOperatorPassword;
    } else if (role == Role::kAdministrator || role == Role::kRoot) {
      login["Login"] = "admin";
      login["Password"] = kAdminPassword;
      if (role == Role::kRoot) login["RootUser"] = "1";
    }
    if (role != Role::kNone && role != Role::kDemo) {
      Send(id, login);
      EXPECT_EQ(loginResults_[id], 1) << "login of connection " << id;
    }
    signatures_[id].clear();
    return id;
  }

  void Send(int id, const Json::Value& request) {
    const std::string frame = JsonFrame::Frame(request);
    auto* pack = new TcpPack;
    pack->id = id;
    pack->len = static_cast<int>(frame.size());
    pack->buf = new char[frame.size()];
    std::memcpy(pack->buf, frame.data(), frame.size());
    main_->ResiveMessage(MES_CLIENT_DATA, reinterpret_cast<long>(pack), 11, id);
    QCoreApplication::processEvents();  // a read the worker left for its next turn
  }

  void Close(int id) { main_->ResiveMessage(MES_CLIENT_CLOSED, 0, 0, id); }

  // The Signatures of the frames posted for the connection since it was made.
  const std::vector<std::string>& Replies(int id) { return signatures_[id]; }

 private:
  void Posted(long mes, long w, long l, long id) {
    if (mes == MES_LOGIN_RESULT) loginResults_[static_cast<int>(id)] = static_cast<int>(w);
    if (!PostedFrame::IsFrame(mes)) return;
    const PostedFrame posted(mes, w, l);
    const char* bytes = posted.Data();
    Json::Value frame;
    if (l >= 2 && JsonFrame::Parse(bytes, bytes + l - 2, frame))
      signatures_[static_cast<int>(id)].push_back(JsonFrame::GetString(frame, "Signature"));
  }

  QTemporaryDir dir_;
  CMainThread* main_ = nullptr;
  int nextId_ = 1000;
  std::map<int, int> loginResults_;
  std::map<int, std::vector<std::string>> signatures_;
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
