#pragma once
// A reply frame {"RtoList": {"0": item, "1": item, ...}, "Signature": ..., "VERSION": "1"}
// written item by item, byte for byte as JsonFrame::Frame writes the whole value, so that a
// long list can be built in slices of the worker's time. The items go into the text in the
// order the writer keeps its keys ("0", "1", "10", "100", "11", ...): NextPosition tells
// which list position is to be added next.
#include <json/json.h>
#include <string>
#include <vector>

class ListFrameWriter {
 public:
  static constexpr size_t kDone = static_cast<size_t>(-1);

  explicit ListFrameWriter(size_t count);
  // The list position whose item comes next, kDone when every item is in.
  size_t NextPosition() const { return mAdded < mOrder.size() ? mOrder[mAdded] : kDone; }
  // Adds the item of NextPosition().
  void Add(const Json::Value& item);
  // The whole frame with its end mark; "Signature" must sort after "RtoList" and before
  // "VERSION", as every Signature that begins with "ID_" does.
  std::string Finish(const std::string& signature) const;

 private:
  std::vector<size_t> mOrder;  // list positions in the order of their keys' text
  size_t mAdded = 0;
  std::string mText;
};
