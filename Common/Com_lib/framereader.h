#pragma once
// The client programs' reading of the server's byte stream: whole messages out, in order,
// and the run of one message's handler, so that no message of an unexpected shape stops
// a program.
#include <QString>
#include <functional>
#include <initializer_list>
#include <json/json.h>
#include <memory>
#include <string>
#include <vector>

#include "jsonframe.h"
#include "reader2.h"

class FrameReader {
 public:
  FrameReader();
  ~FrameReader();

  // Appends received bytes; false when the server sent more than a frame may hold: the
  // caller gives the connection up. The bytes held are dropped then.
  bool Add(const char* data, int len);
  // The next whole message; false when none is complete. A frame that is no JSON message
  // is logged and dropped, and the frames behind it are still read.
  bool Next(Json::Value& message);
  // Starts afresh: bytes of an earlier connection do not belong to the next one.
  void Reset();
  // Takes over the bytes another reader holds and has not yet made a message of.
  void TakeHeldBytes(FrameReader& other);

 private:
  std::unique_ptr<Json::Reader2> m_reader;
};

// Runs the handler of one message. A JSON library exception (a wrong-typed access the
// handler did not check) drops the message with a log line naming it.
void HandleOrDrop(const std::string& signature, const std::function<void()>& handle);

// The table from a message's "Signature" to the member function that handles it.
template <class Owner>
class MessageRoutes {
 public:
  using Handler = void (Owner::*)(const Json::Value&);
  struct Route {
    const char* signature;
    Handler handler;
  };

  MessageRoutes(std::initializer_list<Route> routes) : m_routes(routes) {}

  Handler Find(const std::string& signature) const {
    for (const Route& route : m_routes)
      if (signature == route.signature) return route.handler;
    return nullptr;
  }
  // Hands the message to its handler; false when its signature has none.
  bool Dispatch(Owner& owner, const Json::Value& message) const {
    const std::string signature = JsonFrame::GetString(message, "Signature");
    return Run(owner, Find(signature), signature, message);
  }
  static bool Run(Owner& owner, Handler handler, const std::string& signature, const Json::Value& message) {
    if (!handler) return false;
    HandleOrDrop(signature, [&] { (owner.*handler)(message); });
    return true;
  }

 private:
  std::vector<Route> m_routes;
};
