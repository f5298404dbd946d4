#include "eventframe.h"

#include <cstring>

#include "styledwriter.h"

namespace EventFrame {

namespace {

// A member line: its indentation, the quoted name, " : " and the quoted value.
void Member(std::string& out, const char* indentAndName, const std::string& value) {
  out.append(indentAndName);
  JsonFrame::AppendQuoted(value, out);
}

void Member(std::string& out, const char* indentAndName, const char* value) {
  out.append(indentAndName);
  JsonFrame::AppendQuoted(value, value + std::strlen(value), out);
}

}  // namespace

std::string Text(const ControllerEvent& e, uint32_t number, const std::string& parameter) {
  std::string out;
  out.reserve(320 + e.rtoName.size() + parameter.size() + std::strlen(e.eventName));
  // The members in the writer's order (sorted by name), nested objects on lines of their own.
  Member(out, "{\n   \"Date\" : ", e.date);
  Member(out, ",\n   \"Event\" : \n   {\n      \"FriendlyName\" : ", e.eventName);
  Member(out, ",\n      \"ID\" : ", std::to_string(e.eventId));
  Member(out, ",\n      \"Type\" : ", std::to_string(e.eventType));
  Member(out, "\n   },\n   \"EventCurrentId\" : ", std::to_string(number));
  Member(out, ",\n   \"EventParametrs\" : ", parameter);
  Member(out, ",\n   \"RTO\" : \n   {\n      \"FriendlyName\" : ", e.rtoName);
  Member(out, ",\n      \"ID\" : ", std::to_string(e.rtoId));
  out.append("\n   },\n   \"Signature\" : \"ID_RTO_EVENT\"");
  Member(out, ",\n   \"Time\" : ", e.time);
  out.append(",\n   \"VERSION\" : \"1\"\n}\n");
  return out;
}

}  // namespace EventFrame
