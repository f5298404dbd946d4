#include "listframe.h"

#include <algorithm>
#include <numeric>

#include "jsonframe.h"

namespace {

// Two levels deep: the reply, then "RtoList".
const std::string kItemIndent(6, ' ');

}  // namespace

ListFrameWriter::ListFrameWriter(size_t count) : mOrder(count) {
  std::iota(mOrder.begin(), mOrder.end(), size_t{0});
  std::vector<std::string> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = std::to_string(i);
  std::sort(mOrder.begin(), mOrder.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
}

void ListFrameWriter::Add(const Json::Value& item) {
  const std::string text = JsonFrame::StyledText(item);
  if (mAdded > 0) mText += ",\n";
  mText += kItemIndent + "\"" + std::to_string(mOrder[mAdded]) + "\" : \n" + kItemIndent;
  // The item's lines, each indented by two levels; its last line feed ends the member.
  for (size_t at = 0; at < text.size(); ++at) {
    mText += text[at];
    if (text[at] == '\n' && at + 1 < text.size()) mText += kItemIndent;
  }
  mText.pop_back();
  ++mAdded;
}

std::string ListFrameWriter::Finish(const std::string& signature) const {
  Json::Value tail(Json::objectValue);
  tail["Signature"] = signature;
  tail["VERSION"] = "1";
  // "{\n   \"Signature\" ..." of the rest: its members follow the list's.
  const std::string rest = JsonFrame::Frame(tail).substr(2);
  const std::string list = mOrder.empty() ? "null" : "\n   {\n" + mText + "\n   }";
  return "{\n   \"RtoList\" : " + list + ",\n" + rest;
}
