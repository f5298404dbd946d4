/*
 * Holds the worker's table of client requests and a lookup of a row by its Signature.
 * ClientRequests builds the table once, as a function-local static vector, on its first call. Each
 * row pairs a Signature with a CMainThread handler, the access it needs and the Signature of its
 * refusal. FindClientRequest builds, on its own first call, a hash map from each row's Signature
 * to a pointer into that vector. The pointers stay valid because the vector is static and is not
 * changed after it is built.
 */
#include "requesttable.h"

#include <unordered_map>

#include "mainthread.h"

namespace {

// Short aliases that keep each row of the table on one line.
constexpr RequestAccess kAnyone = RequestAccess::kAnyone;
constexpr RequestAccess kLoggedIn = RequestAccess::kLoggedIn;
constexpr RequestAccess kAdmin = RequestAccess::kAdministrator;

}  // namespace

const std::vector<ClientRequest>& ClientRequests() {
  // Built on the first call and kept for the rest of the process. A row that gives no fourth value
  // takes the default null refusal (ID_BYE, ID_SET_LIST_RTO_EVENTS and the other set requests).
  // The refusal's Signature may differ from the request's: ID_DO_ACTION is refused as
  // ID_DO_ACTION_RESULT.
  static const std::vector<ClientRequest> table = {
      // Before a login.
      {"ID_CHECK_DEMO", &CMainThread::CheckDemo, kAnyone, "ID_CHECK_DEMO"},
      {"ID_AUTHORIZATION", &CMainThread::AuthorizationProcess, kAnyone, "ID_AUTHORIZATION"},
      // Any logged-in connection: operators' workstations and the configurator.
      {"ID_PING", &CMainThread::SendPing, kLoggedIn, "ID_PING"},
      {"ID_BYE", &CMainThread::DisConnectClient, kLoggedIn},
      {"ID_GET_MEMORY_USED", &CMainThread::GetMemoryUsed, kLoggedIn, "ID_GET_MEMORY_USED"},
      {"ID_GET_ALLRTO_LIST", &CMainThread::SendJsonAllRtoList, kLoggedIn, "ID_GET_ALLRTO_LIST"},
      {"ID_GET_ALL_ID_RTO_LIST", &CMainThread::SendJsonAllIdRtoList, kLoggedIn, "ID_GET_ALL_ID_RTO_LIST"},
      {"ID_GET_RTO_SUBLIST", &CMainThread::SendJsonRtosubList, kLoggedIn, "ID_GET_RTO_SUBLIST"},
      {"ID_GET_RTO_ACTIONLIST", &CMainThread::SendRtoActionList, kLoggedIn, "ID_GET_RTO_ACTIONLIST"},
      {"ID_SET_LIST_RTO_EVENTS", &CMainThread::SetRtoListForEventMonitoring, kLoggedIn},
      {"ID_RTO_EVENT", &CMainThread::WasRecivedEventMessage, kLoggedIn},
      {"ID_RTO_STATE", &CMainThread::WasRecivedStateMessage, kLoggedIn},
      {"ID_EVENT_ACCEPT", &CMainThread::WasAsseptedRtoState, kLoggedIn},
      {"ID_DO_ACTION", &CMainThread::DoRtoAction, kLoggedIn, "ID_DO_ACTION_RESULT"},
      // The administrator's console.
      {"ID_GET_BCP_LIST", &CMainThread::SendBcpList, kAdmin, "ID_GET_BCP_LIST"},
      {"ID_GET_BCP_CONFIG", &CMainThread::SendBcpConfig, kAdmin, "ID_GET_BCP_CONFIG"},
      {"BCP_CONFIG", &CMainThread::BcpConfigurationProcess, kAdmin, "BCP_CONFIG"},
      {"ID_CHANGE_BCP_NUMBER", &CMainThread::ChangeBcpNumber, kAdmin},
      {"ID_CONNECTION_STATUS", &CMainThread::SendBcpConnectionsStatus, kAdmin, "ID_CONNECTION_STATUS"},
      {"ID_DELETE_NOT_EXIST_RTO", &CMainThread::ClearNotActualRtoForBcp, kAdmin, "ID_DELETE_NOT_EXIST_RTO"},
      {"ID_SEND_CONFIG", &CMainThread::SendConfigurationPacker, kAdmin, "ID_SEND_CONFIG"},
      {"ID_GET_USERS_LIST", &CMainThread::SendJsonUsersList, kAdmin, "ID_GET_USERS_LIST"},
      {"ID_SAVE_USERS_LIST", &CMainThread::SaveJsonUsersList, kAdmin, "ID_SAVE_USERS_LIST"},
      {"ID_SET_ADMIN_PASSWORD", &CMainThread::ChangeAdminPassword, kAdmin, "ID_SET_ADMIN_PASSWORD"},
      {"ID_CHECK_ADMIN_PASSWORD", &CMainThread::CheckAdminPasswordRequest, kAdmin, "ID_CHECK_ADMIN_PASSWORD"},
      {"ID_GET_PROTOCOL_PARAMS", &CMainThread::SendProtocolParams, kAdmin, "ID_GET_PROTOCOL_PARAMS"},
      {"ID_SET_PROTOCOL_PARAMS", &CMainThread::SaveProtocolParams, kAdmin},
      {"ID_GET_LOG_STATUS", &CMainThread::SendLogParams, kAdmin, "ID_GET_LOG_STATUS"},
      {"ID_SET_LOG_STATUS", &CMainThread::SaveLogParams, kAdmin},
      {"ID_SAVE_ALLRTO_LIST_DEMO", &CMainThread::SaveJsonAllRtoListDemo, kAdmin, "ID_SAVE_ALLRTO_LIST_DEMO"},
  };
  return table;
}

const ClientRequest* FindClientRequest(const std::string& signature) {
  // Built once from the table. If a Signature were repeated, emplace would keep the first row. The
  // stored pointers point into the static vector, so they are valid whenever a lookup runs.
  static const std::unordered_map<std::string, const ClientRequest*> bySignature = [] {
    std::unordered_map<std::string, const ClientRequest*> map;
    for (const ClientRequest& row : ClientRequests()) map.emplace(row.signature, &row);
    return map;
  }();
  const auto row = bySignature.find(signature);
  // An unknown Signature gives null, and the caller decides how to treat it.
  return row == bySignature.end() ? nullptr : row->second;
}
