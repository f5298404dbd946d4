#pragma once
// A worker without its threads, inside the test process: what it posts to the client server
// is collected, and the requests of connections logged in as a role go through its own
// dispatcher.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ServerDefines.h"
#include "global_def.h"
#include "jsonframe.h"
#include "mainthread.h"
#include "postedframe.h"
#include "qtutils.h"
#include "serverconfig.h"
#include "tcpclient.h"
#include "threadpayload.h"
#include "usersconfig.h"

namespace workertest {

constexpr char kAdminPassword[] = "AdminSecret1";
constexpr char kOperatorLogin[] = "operator";
constexpr char kOperatorPassword[] = "OperatorSecret1";

enum class Role { kNone, kOperator, kAdministrator, kRoot, kDemo };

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
inline const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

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
    auto pack = std::make_unique<TcpPack>();
    pack->id = id;
    pack->len = static_cast<int>(frame.size());
    pack->buf = std::make_unique<char[]>(frame.size());
    std::memcpy(pack->buf.get(), frame.data(), frame.size());
    const MessageWords words = WordsOf<MES_CLIENT_DATA>(std::move(pack), 11);
    main_->ResiveMessage(MES_CLIENT_DATA, words.w, words.l, id);
    QCoreApplication::processEvents();  // a read the worker left for its next turn
  }

  void Close(int id) { main_->ResiveMessage(MES_CLIENT_CLOSED, 0, 0, id); }

  CMainThread& Main() { return *main_; }
  // The numbers of every message posted to the client server, in order.
  const std::vector<long>& Posted() const { return posted_; }

  // The Signatures of the frames posted for the connection since it was made.
  const std::vector<std::string>& Replies(int id) { return signatures_[id]; }

 private:
  void Posted(long mes, long w, long l, long id) {
    posted_.push_back(mes);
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
  std::vector<long> posted_;
};

}  // namespace workertest
