#pragma once
// Reading of the demo events file: a sequence of JSON records with title comments
// before them; any text between records is ignored.
#include <QByteArray>
#include <json/json.h>
#include <vector>

// The records of the text in file order. Linear in the size of the text: each record's
// end is found by matching its braces (outside strings and comments) before it is parsed.
// A record that does not parse ends the reading.
std::vector<Json::Value> ReadDemoRecords(const QByteArray& text);
