#pragma once
// Who may send each client request, as the console and the workstations rely on it: the
// one hand-written list that the request table's test and the tests of the running server
// check against. Changing a request's access is a change of this list too.
#include <string>
#include <vector>

namespace requestaccess {

enum class Who {
  kAnyone,         // also before a login
  kLoggedIn,       // any login
  kAdministrator,  // the administrator's login or the console's root connection
};

struct Rule {
  const char* signature;
  Who who;
};

inline const std::vector<Rule>& Rules() {
  static const std::vector<Rule> kRules = {
      {"ID_CHECK_DEMO", Who::kAnyone},
      {"ID_AUTHORIZATION", Who::kAnyone},

      {"ID_PING", Who::kLoggedIn},
      {"ID_BYE", Who::kLoggedIn},
      {"ID_GET_ALLRTO_LIST", Who::kLoggedIn},
      {"ID_GET_ALL_ID_RTO_LIST", Who::kLoggedIn},
      {"ID_GET_RTO_SUBLIST", Who::kLoggedIn},
      {"ID_SET_LIST_RTO_EVENTS", Who::kLoggedIn},
      {"ID_GET_RTO_ACTIONLIST", Who::kLoggedIn},
      {"ID_DO_ACTION", Who::kLoggedIn},
      {"ID_EVENT_ACCEPT", Who::kLoggedIn},
      {"ID_GET_MEMORY_USED", Who::kLoggedIn},
      {"ID_RTO_EVENT", Who::kLoggedIn},
      {"ID_RTO_STATE", Who::kLoggedIn},

      {"ID_GET_BCP_LIST", Who::kAdministrator},
      {"ID_GET_BCP_CONFIG", Who::kAdministrator},
      {"BCP_CONFIG", Who::kAdministrator},
      {"ID_CHANGE_BCP_NUMBER", Who::kAdministrator},
      {"ID_CONNECTION_STATUS", Who::kAdministrator},
      {"ID_DELETE_NOT_EXIST_RTO", Who::kAdministrator},
      {"ID_SEND_CONFIG", Who::kAdministrator},
      {"ID_GET_USERS_LIST", Who::kAdministrator},
      {"ID_SAVE_USERS_LIST", Who::kAdministrator},
      {"ID_SET_ADMIN_PASSWORD", Who::kAdministrator},
      {"ID_CHECK_ADMIN_PASSWORD", Who::kAdministrator},
      {"ID_GET_PROTOCOL_PARAMS", Who::kAdministrator},
      {"ID_SET_PROTOCOL_PARAMS", Who::kAdministrator},
      {"ID_GET_LOG_STATUS", Who::kAdministrator},
      {"ID_SET_LOG_STATUS", Who::kAdministrator},
      {"ID_SAVE_ALLRTO_LIST_DEMO", Who::kAdministrator},
  };
  return kRules;
}

// The signatures of the rules for `who`, in the order of the list.
inline std::vector<std::string> SignaturesFor(Who who) {
  std::vector<std::string> out;
  for (const Rule& r : Rules())
    if (r.who == who) out.push_back(r.signature);
  return out;
}

}  // namespace requestaccess
