// The server's address saved on a full disk (a small file system of the test's own): the old
// AdminConfig.dat stays whole, the console says it was not saved and still connects.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include "consoletest.h"
#include "jsonframe.h"
#include "smalldisk.h"
#include "startup.h"
#include "ui_dialog.h"
#include "ui_setipaddressserver.h"

namespace {

constexpr qint64 kDiskBytes = 64 * 1024;

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

}  // namespace

TEST(AddressOnAFullDisk, TheOldFileStaysAndTheFailureIsTold) {
  bFlagDemoMode = false;
  QTemporaryDir dir;
  SmallDisk disk;
  if (!disk.Mount(dir.path() + "/Config", kDiskBytes)) GTEST_SKIP() << "needs root for a tmpfs of its own";
  ConsoleServer server;
  ConsoleBoxes boxes;
  server.onRequest = [&server](const Json::Value& m) {
    if (JsonFrame::GetString(m, "Signature") == "ID_AUTHORIZATION")
      server.Send(Msg("ID_AUTHORIZATION", {{"result", "OK"}}));
  };
  // The saved address leads nowhere; the one typed in is on a disk with no room.
  quint16 deadPort;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    deadPort = probe.serverPort();
  }
  IP_CONFIG old;
  ASSERT_TRUE(SaveIpAddressServer(disk.Dir(), "127.0.0.1", deadPort, old));
  const QString path = AdminConfigPath(disk.Dir());
  const QByteArray before = Read(path);
  ASSERT_EQ(before.size(), 24);
  ASSERT_TRUE(disk.Fill());
  boxes.Answer("Не удалось подключиться к серверу. ", QMessageBox::Yes);
  OnModal<SetIpAddressServer>([&server](SetIpAddressServer* d) {
    d->ui->lineEditIpAddress->setText("127.0.0.1");
    d->ui->lineEditPort->setText(QString::number(server.Port()));
    d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
  });
  OnModal<Dialog>([](Dialog* d) {
    d->ui->lineEditPassword->setText("pw");
    d->ui->pushButton->click();
  });
  ConsoleStartup startup({}, dir.path());
  ASSERT_TRUE(startup.Run()) << "the address typed in is used all the same";
  ASSERT_EQ(boxes.Count("Не удалось сохранить адрес сервера. "), 1) << boxes.Texts().join('\n').toStdString();
  EXPECT_TRUE(boxes.shown[boxes.shown.size() - 1].informative.startsWith(path + ": ")) << "which file";
  EXPECT_TRUE(boxes.shown[boxes.shown.size() - 1].informative.contains(": нет места на диске (")) << "why, in Russian";
  EXPECT_EQ(Read(path), before) << "the old file whole";
  EXPECT_EQ(QDir(disk.Dir()).entryList(QDir::Files | QDir::Hidden), QStringList({"AdminConfig.dat", SmallDisk::kFiller}));

  // With room again the next address is saved.
  disk.Free();
  IP_CONFIG next;
  ASSERT_TRUE(SaveIpAddressServer(disk.Dir(), "10.0.0.7", 8081, next));
  IP_CONFIG read;
  ASSERT_TRUE(CheckIpAddress(disk.Dir(), read));
  EXPECT_EQ(AddressOf(read), "10.0.0.7");
}
