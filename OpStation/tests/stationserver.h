#pragma once
// The shared scripted server on port 8081 as the workstation's tests script it: it answers
// logins by a rule, object sublists with alarm loops, action lists and actions, and echoes
// pings. It runs in the test's thread; the window's waits handle its events.
#include <QString>
#include <functional>
#include <json/json.h>
#include <map>
#include <string>

#include "scriptedserver.h"

class StationServer : public ScriptedServer {
 public:
  StationServer();
  // Decides each login; the default accepts every login.
  std::function<bool(const QString& login, const QString& password)> acceptLogin;
  // Called after each login reply with its result.
  std::function<void(bool accepted)> afterLogin;
  // The result every action gets ("result" of ID_DO_ACTION_RESULT); none while empty, as
  // from a controller that never answers.
  std::string actionResult = "Выполнено";
  // The state the object lists give an object (ready unless set).
  void SetListedState(int rtoID, int stateID, int stateType, const std::string& name);
  // The name the object lists give an object ("Зона <id> : ШС <id>" unless set).
  void SetListedName(int rtoID, const std::string& name) { mListedNames[std::to_string(rtoID)] = name; }
  // Edits each object item before it is listed; false leaves the object out, as a server
  // that does not hold it. Unset: every object is listed as the setters above make it.
  std::function<bool(const std::string& id, Json::Value& item)> listItem;
  // A pushed state of an object (ID_RTO_STATE), its keyword also as its shown name.
  static Json::Value StateMessage(int rtoID, int stateID, int stateType, const std::string& name);

 private:
  void AnswerLogin(int connection, const Json::Value& request);
  void AnswerSublist(int connection, const Json::Value& request);
  Json::Value ObjectItem(const std::string& id) const;

  std::map<std::string, Json::Value> mListedStates;
  std::map<std::string, std::string> mListedNames;
};
