/*
 * Wraps Json::Reader2 so callers feed raw bytes with Add and take messages with Next, skipping
 * frames that fail to parse; Reset swaps in a fresh reader.
 */
#include "framereader.h"

#include <QDebug>
#include <exception>

FrameReader::FrameReader() : m_reader(new Json::Reader2) {}

FrameReader::~FrameReader() = default;

bool FrameReader::Add(const char* data, int len) {
  if (m_reader->AddData(data, len)) return true;
  qWarning() << "Server sent too much without a frame end; connection closed";
  // The fresh reader holds none of the bytes received so far.
  Reset();
  return false;
}

bool FrameReader::Next(Json::Value& message) {
  for (;;) {
    const Json::Reader2::FrameResult result = m_reader->TakeFrame(message);
    if (result == Json::Reader2::kFrame) return true;
    if (result == Json::Reader2::kNoFrame) return false;
    // The loop moves on to the next frame instead of stopping at a bad one.
    qWarning() << (result == Json::Reader2::kTooLarge ? "Frame dropped: nested too deep" : "Frame dropped: not a JSON message");
  }
}

void FrameReader::Reset() { m_reader.reset(new Json::Reader2); }

void FrameReader::TakeHeldBytes(FrameReader& other) {
  int held = 0;
  const char* bytes = other.m_reader->GetBuffer(held);
  if (held > 0) m_reader->AddData(bytes, held);
}

void HandleOrDrop(const std::string& signature, const std::function<void()>& handle) {
  try {
    handle();
  } catch (const std::exception& e) {
    qWarning() << "Message dropped:" << QString::fromStdString(signature) << e.what();
  }
}
