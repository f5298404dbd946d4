#pragma once
// Objects that travel in the words of thread messages. A message is four longs (sPostMessage,
// MSGQ); one that carries an object carries its pointer in one of its two words, and the
// receiver owns the object. The helpers here are the only way a payload gets into a word or
// out of one: the sender hands a std::unique_ptr in and keeps nothing, the receiver takes a
// std::unique_ptr out. Which type each message carries, and in which word, is the table
// below, so the compiler checks both ends, and a message that is dropped (refused, not
// understood, left over at a stop) frees what it carries.
#include <QList>
#include <QObject>  // emit
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "ServerDefines.h"
#include "msgque.h"

class QString;
namespace Json {
class Value;
}
struct BcpConfigurePacket;
struct ControllerEvent;
struct DoAcitonCmd;
struct PostedRecord;
struct TcoStatus;
struct TcpPack;

enum class PayloadWord { W, L };

template <class T, PayloadWord In>
struct PayloadAs {
  using Type = T;
  static constexpr PayloadWord kIn = In;
};

// The payload of each message that carries one. A message without an entry carries values
// only. The numbers of one direction are one enum type, so message 1 to the worker (bytes)
// and message 1 to the client server (a login result) are told apart here.
template <auto Mes>
struct MessagePayload;
template <> struct MessagePayload<MES_CLIENT_DATA> : PayloadAs<TcpPack, PayloadWord::W> {};
template <> struct MessagePayload<MES_TCO_STATE> : PayloadAs<TcoStatus, PayloadWord::L> {};
template <> struct MessagePayload<MES_PROTOCOL_RECORD> : PayloadAs<PostedRecord, PayloadWord::L> {};
template <> struct MessagePayload<MES_RTO_EVENT> : PayloadAs<ControllerEvent, PayloadWord::L> {};
template <> struct MessagePayload<MES_ACTION_DONE> : PayloadAs<DoAcitonCmd, PayloadWord::W> {};
template <> struct MessagePayload<MES_PING_RESULT> : PayloadAs<QString, PayloadWord::L> {};
template <> struct MessagePayload<MES_CONFIG_PACKET_DONE> : PayloadAs<BcpConfigurePacket, PayloadWord::W> {};
template <> struct MessagePayload<MES_CONNECTION_STATUS> : PayloadAs<Json::Value, PayloadWord::L> {};
template <> struct MessagePayload<MES_SEND_BUFFER> : PayloadAs<char[], PayloadWord::W> {};
template <> struct MessagePayload<MES_SEND_BUFFER_SPARE> : PayloadAs<char[], PayloadWord::W> {};
template <> struct MessagePayload<MES_STATUS_LIST> : PayloadAs<QList<TcoStatus*>, PayloadWord::W> {};
template <> struct MessagePayload<MES_DO_ACTION> : PayloadAs<DoAcitonCmd, PayloadWord::W> {};
template <> struct MessagePayload<MES_CONFIG_PACKET> : PayloadAs<BcpConfigurePacket, PayloadWord::W> {};

// How a payload is freed: deleted, except where said.
template <class T>
struct PayloadDeleter : std::default_delete<T> {
  PayloadDeleter() = default;
  PayloadDeleter(std::default_delete<T>) {}  // so that a plain std::unique_ptr converts
};
// A list of detector states owns its entries (defined in cbcp_thread.cpp).
template <>
struct PayloadDeleter<QList<TcoStatus*>> {
  void operator()(QList<TcoStatus*>* list) const;
};

template <auto Mes>
using PayloadOf = typename MessagePayload<Mes>::Type;
template <auto Mes>
using Owned = std::unique_ptr<PayloadOf<Mes>, PayloadDeleter<PayloadOf<Mes>>>;

// A pointer as a message word (a long by the message's shape) and back: the only casts
// between pointers and words. The payloads of the table go through the typed helpers
// below; a payload that counts its own holders (SharedFrame, clients/sharedframe.h) hands
// its references over with these two.
template <class T>
long PointerIntoWord(T* pointer) {
  return reinterpret_cast<long>(pointer);
}
template <class T>
T* PointerFromWord(long word) {
  return reinterpret_cast<T*>(word);
}

namespace payload_detail {
template <class P>
long ToWord(P payload) {
  return PointerIntoWord(payload.release());  // ownership goes with the word to the receiver
}
template <auto Mes>
Owned<Mes> FromWord(long word) {
  // The inverse of ToWord, for a word that the table says holds this message's payload.
  return Owned<Mes>(PointerFromWord<std::remove_extent_t<PayloadOf<Mes>>>(word));
}
}  // namespace payload_detail

struct MessageWords {
  long w, l;
};

// The two words of message `Mes`: the payload, handed over, in its word and `other` in the
// other one.
template <auto Mes>
MessageWords WordsOf(Owned<Mes> payload, long other) {
  const long word = payload_detail::ToWord(std::move(payload));
  if constexpr (MessagePayload<Mes>::kIn == PayloadWord::W) return {word, other};
  else return {other, word};
}

// Emits message `Mes` from `sender` (its sPostMessage) with these words.
template <auto Mes, class Sender>
void PostOwned(Sender& sender, Owned<Mes> payload, long other, long id) {
  const MessageWords words = WordsOf<Mes>(std::move(payload), other);
  emit sender.sPostMessage(Mes, words.w, words.l, id);
}

// The payload of a received message `Mes`, now owned by the caller (null when none was sent).
template <auto Mes>
Owned<Mes> TakeOwned(long w, long l) {
  return payload_detail::FromWord<Mes>(MessagePayload<Mes>::kIn == PayloadWord::W ? w : l);
}

// Frees the payload of a message that is not handled: one of `Mes`, or none.
template <auto... Mes>
void FreePayloadOf(long mes, long w, long l) {
  ((mes == Mes ? void(TakeOwned<Mes>(w, l)) : void()), ...);
}

// A work record for a controller that owns its payload until the controller takes it.
template <auto Mes>
std::unique_ptr<MSGQ> RecordWith(Owned<Mes> payload) {
  static_assert(MessagePayload<Mes>::kIn == PayloadWord::W, "work records carry their payload in w");
  auto m = std::make_unique<MSGQ>();
  m->msg = static_cast<unsigned long>(Mes);
  m->w = static_cast<unsigned long>(payload_detail::ToWord(std::move(payload)));
  m->freePayload = [](unsigned long w) { payload_detail::FromWord<Mes>(static_cast<long>(w)); };
  return m;
}

// The payload of a work record `Mes`, now owned by the caller (also of a record filled in
// by hand); null for another record, or once taken.
template <auto Mes>
Owned<Mes> TakeOwned(MSGQ& m) {
  if (m.msg != static_cast<unsigned long>(Mes)) return nullptr;
  m.freePayload = nullptr;
  const long word = static_cast<long>(m.w);
  m.w = 0;
  return payload_detail::FromWord<Mes>(word);
}

// A frame's bytes as the payload of a message to the client server.
inline std::unique_ptr<char[]> FrameBytes(const std::string& frame) {
  auto bytes = std::make_unique<char[]>(frame.size());
  std::memcpy(bytes.get(), frame.data(), frame.size());
  return bytes;
}
