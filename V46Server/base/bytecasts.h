#pragma once
// Where the server reads memory as another type, besides the payloads of its thread messages
// (threadpayload.h): a packed record as its bytes and bytes as a packed record, bytes of one
// char type as another, a socket address as the generic one that the socket calls take.
// Each cast is written once, here, with its reason.
#include <sys/socket.h>

// The bytes of a packed record, or of an array of them, for a file or a link: any object
// may be read and written as chars.
template <class T>
const char* BytesOf(const T* object) {
  return reinterpret_cast<const char*>(object);
}
template <class T>
char* BytesOf(T* object) {
  return reinterpret_cast<char*>(object);
}

// Bytes as unsigned ones, for decoding and for the controller's frames.
inline const unsigned char* AsUnsigned(const char* bytes) { return reinterpret_cast<const unsigned char*>(bytes); }

// A packed record read in place over bytes that hold one (the caller has checked their
// length): a controller's reply records lie over the data bytes of its frame.
template <class R>
const R* RecordOver(const unsigned char* bytes) {
  static_assert(alignof(R) == 1, "only a packed record may lie over bytes at any address");
  return reinterpret_cast<const R*>(bytes);
}

// A socket address of one family (sockaddr_in, sockaddr_storage) as the socket calls take
// it: they read its family field to tell its real type.
template <class T>
sockaddr* AsSockaddr(T* address) {
  return reinterpret_cast<sockaddr*>(address);
}
template <class T>
const sockaddr* AsSockaddr(const T* address) {
  return reinterpret_cast<const sockaddr*>(address);
}
