#pragma once
// The serial port as the controller link uses it: a small adapter over QSerialPort with the
// operations of the link (open at a rate with 8N1 and no flow control, read what has
// arrived, write, wait for data in short slices). 14400 and 28800 baud are applied through
// termios2 after every settings update.
#include <QObject>
#include <QString>

class QSerialPort;

class CSerialPort {
 public:
  explicit CSerialPort(QObject* parent = nullptr);
  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // (Re)opens `name` for reading and writing at `rate`, 8 data bits, no parity, 1 stop bit,
  // no flow control.
  bool Open(const QString& name, int rate);
  void close();
  bool isOpen() const;
  bool setBaudRate(int rate);
  int handle() const;
  QString portName() const;

  // Bytes that have arrived, at most maxLen; never blocks. -1 on a read error.
  int read(uint8_t* buf, int maxLen);
  // Queues and flushes `len` bytes; -1 on failure.
  int write(const uint8_t* buf, int len);
  // Waits at most `ms` for new bytes.
  bool waitForReadyRead(int ms);
  // Drops bytes received and not read yet.
  void clearInput();

 private:
  QSerialPort* mPort;
};
