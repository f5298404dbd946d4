#pragma once
// Thread ids and thread message numbers carried by sPostMessage and MSGQ.

enum ThreadId : unsigned {
  THREAD_ID_PING = 0,
  THREAD_ID_MAIN = 1,
  THREAD_ID_WEB = 2,
  THREAD_ID_TCP_SERVER = 3,
  THREAD_ID_FIRST_CLIENT = 1000,
  THREAD_ID_FIRST_BCP = 2000,
};

// The numbers of one direction form one enum type, so that the two meanings of 1 stay apart
// (threadpayload.h keys the payloads by number and type).

// Both ways between the worker and the client server.
enum ClientLinkMessage : long {
  MES_CLIENT_CLOSED = 0,  // TcpServer <-> core: a connection ended
};

// To the worker.
enum ToWorkerMessage : long {
  MES_CLIENT_DATA = 1,           // TcpClient -> core: w = TcpPack*, l = 11
  MES_CONFIG_LOADED = 1025,      // controller -> core: w = serial, l = kConfigRead or kConfigReadFailed
  MES_TCO_STATE = 1027,          // controller -> core (sPostRtoState): w = serial, l = TcoStatus*
  MES_PROTOCOL_RECORD = 1028,    // controller -> core: w = serial, l = PostedRecord* (the record, its parameter text and protocol line)
  MES_RTO_EVENT = 1029,          // controller -> core: w = serial, l = ControllerEvent* (the texts of its frame)
  MES_ACTION_DONE = 1031,        // controller -> core: w = DoAcitonCmd*, l = 1 when the link failed
  MES_BCP_RECONFIGURE = 1032,    // controller -> core: w = serial
  MES_MASTER_CLOCK = 1033,       // controller -> core: w = serial, l = packed time
  MES_TIME_SYNC = 1034,          // controller -> core: w = serial
  MES_LINK_ERROR = 1035,         // controller -> core: w = serial, l = 3 no reply, 4 send error
  MES_PING_RESULT = 1038,        // CPingProcedure -> core: w = serial, l = 0 or QString*
  MES_CONFIG_PACKET_DONE = 1040, // controller -> core: w = BcpConfigurePacket*
  MES_LOADING_PROGRESS = 1041,   // controller -> core: w = serial, l = zones read so far
  MES_CONNECTION_STATUS = 1042,  // controller -> core: w = serial, l = Json::Value*
};

// To the client server (TcpServer), from the worker.
enum ToClientServerMessage : long {
  MES_LOGIN_RESULT = 1,          // w = 1 or 0
  MES_SEND_EVENT = 2,            // a numbered event's frame (live or replayed), as 7
  MES_SEND_BUFFER = 3,           // w = char[] frame, l = byte count
  MES_SEND_BUFFER_SPARE = 4,     // taken as 3; nothing sends it
  MES_CLIENT_BYTES_READ = 5,     // w = bytes of connection id the core has read
  MES_AFTER_RING_SAVE = 6,       // w = ring save number; what follows waits until it is written
  MES_SEND_SHARED = 7,           // w = a SharedFrame reference (ShareIntoWord), l = byte count
};

// To a controller, as a work record (MSGQ) in its queue.
enum ToControllerMessage : long {
  MES_RELOAD_CONFIG = 1024,
  MES_STATUS_LIST = 1026,        // w = QList<TcoStatus*>*
  MES_DO_ACTION = 1030,          // w = DoAcitonCmd*, handed back with MES_ACTION_DONE
  MES_CONFIG_PACKET = 1039,      // w = BcpConfigurePacket*, handed back with MES_CONFIG_PACKET_DONE
};

// How a configuration reading ended (l of MES_CONFIG_LOADED).
constexpr long kConfigRead = 0;
constexpr long kConfigReadFailed = 1;

constexpr long LINK_ERROR_NO_REPLY = 3;
constexpr long LINK_ERROR_SEND = 4;
