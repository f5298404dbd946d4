#include "serialport.h"

#include <QSerialPort>

#include "bytecasts.h"
#include "qslog.h"
#include "serialbaud_linux.h"

namespace {
constexpr qint64 kReadBufferSize = 4096;  // bounds what a chattering line can pile up
constexpr int kWriteWaitMs = 1000;
}  // namespace

CSerialPort::CSerialPort(QObject* parent) : mPort(new QSerialPort(parent)) { mPort->setReadBufferSize(kReadBufferSize); }

CSerialPort::~CSerialPort() { delete mPort; }

bool CSerialPort::Open(const QString& name, int rate) {
  if (mPort->isOpen()) mPort->close();
  mPort->setPortName(name);
  if (!mPort->open(QIODevice::ReadWrite)) return false;
  bool ok = setBaudRate(rate);
  ok = mPort->setDataBits(QSerialPort::Data8) && ok;
  ok = mPort->setParity(QSerialPort::NoParity) && ok;
  ok = mPort->setStopBits(QSerialPort::OneStop) && ok;
  ok = mPort->setFlowControl(QSerialPort::NoFlowControl) && ok;
  if (IsTermios2Rate(rate)) ok = set_DMX_baud_linux(handle(), rate, 10) == 0 && ok;
  if (!ok) {
    LOG_DEBUG() << "serial settings not fully applied:" << mPort->errorString();
  }
  return true;
}

void CSerialPort::close() { mPort->close(); }

bool CSerialPort::isOpen() const { return mPort->isOpen(); }

bool CSerialPort::setBaudRate(int rate) {
  LOG_DEBUG() << "isOpen = " << mPort->isOpen();
  bool ok = mPort->setBaudRate(rate);
  if (IsTermios2Rate(rate) && mPort->isOpen()) ok = set_DMX_baud_linux(handle(), rate, 10) == 0;
  return ok;
}

int CSerialPort::handle() const { return mPort->isOpen() ? static_cast<int>(mPort->handle()) : -1; }

QString CSerialPort::portName() const { return mPort->portName(); }

int CSerialPort::read(uint8_t* buf, int maxLen) {
  if (maxLen <= 0) return 0;
  if (mPort->bytesAvailable() == 0) mPort->waitForReadyRead(0);  // takes in what the device holds
  return static_cast<int>(mPort->read(BytesOf(buf), maxLen));
}

int CSerialPort::write(const uint8_t* buf, int len) {
  if (mPort->write(BytesOf(buf), len) != len) return -1;
  mPort->flush();  // usually all of it, without a wait
  while (mPort->bytesToWrite() > 0)
    if (!mPort->waitForBytesWritten(kWriteWaitMs)) return -1;
  return len;
}

bool CSerialPort::waitForReadyRead(int ms) { return mPort->bytesAvailable() > 0 || mPort->waitForReadyRead(ms); }

void CSerialPort::clearInput() {
  // Read and dropped rather than flushed: a flush of the line's input waits on the
  // terminal layer and costs more than the exchange itself.
  if (mPort->bytesAvailable() > 0 || mPort->waitForReadyRead(0)) mPort->readAll();
}
