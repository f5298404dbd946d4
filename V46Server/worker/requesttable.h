#pragma once
// The client requests the worker answers: one row per Signature with its handler and who
// may send it, so that a new request's access is set where the request is added.
#include <json/json.h>
#include <string>
#include <vector>

class CMainThread;

// Who may send a request. An administrator is a connection logged in with the login "admin"
// and the administrator's password (the console's root connection is one too). In demo mode
// anyone may send anything.
enum class RequestAccess { kAnyone, kLoggedIn, kAdministrator };

struct ClientRequest {
  const char* signature;
  void (CMainThread::*handler)(const Json::Value& request, int id);
  RequestAccess access;
  // The Signature of the refusal a request too large to be read gets; null for a request
  // that has no answer.
  const char* refusal = nullptr;
};

// Every row, in the order of the table.
const std::vector<ClientRequest>& ClientRequests();
// The row of a Signature; null for one the server does not know (which needs a login all
// the same, and in demo mode goes to the demo commands).
const ClientRequest* FindClientRequest(const std::string& signature);
