#pragma once
// What the tests and the benchmarks reach inside the worker, and nothing more: the friend
// that CMainThread names for them.
#include <cstdint>
#include <json/json.h>
#include <memory>

#include "mainthread.h"
#include "messagepipe.h"
#include "msgque.h"
#include "requesttable.h"

class WorkerTestPeer {
 public:
  // Makes a controller known to the fleet without starting anything (the test keeps
  // owning it).
  static void RegisterBcp(CMainThread& worker, CBcp* bcp) { worker.bcpList.append(bcp); }

  // The worker's two pipes, to leave messages in them that it has not taken.
  static MessagePipe& ControllerPipe(CMainThread& worker) { return worker.mControllerPipe; }
  static MessagePipe& ClientPipe(CMainThread& worker) { return worker.mClientPipe; }

  // A work record handed to a controller of the fleet, as the worker hands it.
  static void PutMessageToBcp(CMainThread& worker, long serial, std::unique_ptr<MSGQ> message) {
    worker.PutMessageToBcp(serial, std::move(message));
  }

  // The merge of controller `serial`'s configuration, as a reading's end starts it.
  static bool SaveRtoConfig(CMainThread& worker, uint16_t serial) { return worker.SaveRtoConfig(serial); }

  // Runs the handler of the request table's row for `signature` as the dispatcher does once
  // the access is checked; false for a Signature the table does not have.
  static bool Handle(CMainThread& worker, const char* signature, const Json::Value& request, int id) {
    const ClientRequest* row = FindClientRequest(signature);
    if (!row) return false;
    (worker.*row->handler)(request, id);
    return true;
  }
};
