#pragma once
// The shared scripted server as the configurator's tests script it: it answers the
// administrator's login, the id list and the object sublists from a list of objects the
// test gives it.
#include <string>
#include <vector>

#include <json/json.h>

#include "scriptedserver.h"

struct FakeObject {
  int id;
  int type;             // "RtoType"."ID"
  std::string name;     // "RTO"."FriendlyName"
  std::string typeName; // "RtoType"."FriendlyName"
  int parentBcp;
};

class ObjectServer : public ScriptedServer {
 public:
  explicit ObjectServer(std::string password);
  void SetObjects(std::vector<FakeObject> objects) { mObjects = std::move(objects); }
  // The sizes of the ID_GET_RTO_SUBLIST requests, in arrival order.
  std::vector<int> SublistSizes() const;
  // A refused login closes the connection, as a server that restarts meanwhile would.
  bool closeAfterRefusal = false;
  // The connection is closed instead of answering the sublist request with this number
  // (counted from 1 over the server's life); 0: never.
  int dropAtSublist = 0;
  // The ID_GET_RTO_SUBLIST reply with the objects of these ids.
  Json::Value Sublist(const std::vector<int>& ids) const;
  Json::Value IdList() const;

 private:
  void AnswerLogin(int connection, const Json::Value& request);
  void AnswerSublist(int connection, const Json::Value& request);
  Json::Value Item(const FakeObject& o) const;

  std::string mPassword;
  std::vector<FakeObject> mObjects;
};

// n objects with ids 1..n of alternating intrusion (1) and zone (32) types.
std::vector<FakeObject> SampleObjects(int n);
