// The workstation while its server hangs or is gone: the reconnection opens no box, the
// status bar says how it goes, and the operator goes on working meanwhile.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "commandbutton.h"
#include "grapharea.h"
#include "jsonframe.h"
#include "sentactions.h"
#include "staleveil.h"
#include "stationwindow.h"
#include "tablemodel.h"
#include "ui_mainwindow.h"

namespace {

class Outage : public StationWindowTest {};

// A server stopped as by SIGSTOP takes the connection and answers nothing: each attempt
// waits for its login reply. During that wait no box is open, the status bar says what is
// going on, and ">", the plan selector and the accept button work.
TEST_F(Outage, AHungServersReconnectionOpensNoBoxAndEveryControlStaysUsable) {
  StartWindow(4, true);
  RaiseTwoAlarms();
  const QStringList waitsBefore = prompts.waits;
  Ui::MainWindow* f = window->Form();
  server.mute = true;
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 8000));
  const int connectionLost = server.Connections();
  bool looked = false;
  QWidget* modal = nullptr;
  QString status, counter;
  int planAfterStep = 0, planChosen = 0;
  bool acceptUsable = false;
  server.onRequest = [&](const Json::Value& request) {
    if (looked || JsonFrame::GetString(request, "Signature") != "ID_AUTHORIZATION") return;
    looked = true;
    QTimer::singleShot(0, [&] {  // inside the wait for the login reply
      modal = QApplication::activeModalWidget();
      status = window->statusBar()->currentMessage();
      QTest::mouseClick(f->pushButtonRight, Qt::LeftButton);
      counter = f->labelCount->text();
      planAfterStep = window->CurrentPlan()->planeID;
      f->comboBoxPlanes->setCurrentIndex(f->comboBoxPlanes->findData(1));
      planChosen = window->CurrentPlan()->planeID;
      acceptUsable = f->pushButtonAccept->isEnabled() && f->pushButtonAccept->isVisible();
    });
  };
  ASSERT_TRUE(WaitUntil([&] { return looked && !counter.isEmpty(); }, 15000));
  EXPECT_GT(server.Connections(), connectionLost) << "the attempt connected anew";
  EXPECT_TRUE(modal == nullptr || modal == window.get()) << modal->windowTitle().toStdString();
  EXPECT_EQ(prompts.waits.size(), waitsBefore.size()) << "a box during the reconnection: " << prompts.waits.join("|").toStdString();
  EXPECT_TRUE(status.startsWith("Потеряно соединение с сервером")) << status.toStdString();
  EXPECT_TRUE(status.contains("Проверка логина и пароля")) << status.toStdString();
  EXPECT_EQ(counter, "2:2") << "\">\" did nothing";
  EXPECT_EQ(planAfterStep, 2) << "the plan did not follow the step";
  EXPECT_EQ(planChosen, 1) << "the plan selector did nothing";
  EXPECT_TRUE(acceptUsable);

  server.onRequest = nullptr;
  server.mute = false;
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost(); }, 15000));
  EXPECT_EQ(window->statusBar()->currentMessage(), "Установлено соединение с сервером");
  EXPECT_EQ(prompts.waits.size(), waitsBefore.size()) << prompts.waits.join("|").toStdString();
  EXPECT_EQ(prompts.brokenNotices, 0);
}

// A server that is gone: every attempt is told in the red status bar, never in a box.
TEST_F(Outage, AGoneServerIsToldInTheStatusBarWithoutABox) {
  StartWindow(2);
  const QStringList waitsBefore = prompts.waits;
  server.StopListening();
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return window->statusBar()->currentMessage().contains("Сервер недоступен"); }, 15000));
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Потеряно соединение с сервером"));
  EXPECT_EQ(window->statusBar()->styleSheet(), "background-color: rgb(255, 0, 0);color: rgb(255, 255, 255);");
  EXPECT_EQ(prompts.waits.size(), waitsBefore.size()) << prompts.waits.join("|").toStdString();
  EXPECT_EQ(prompts.brokenNotices, 0);
}

// While the connection is lost the plan and the state board are veiled as not up to date,
// and stay so after the next login until their states have been asked for again.
TEST_F(Outage, ThePlanAndTheBoardAreVeiledUntilTheStatesAreReloaded) {
  StartWindow(2);
  StaleVeil* plan = window->PlanVeil();
  StaleVeil* board = window->BoardVeil();
  EXPECT_FALSE(plan->isVisible());
  EXPECT_FALSE(board->isVisible());
  const QImage clear = window->PlanView()->grab().toImage();
  bool veiledAtReload = false;
  int reloads = 0;
  server.admit = [&](int connection, const Json::Value& request) {
    if (connection > 1 && JsonFrame::GetString(request, "Signature") == "ID_GET_RTO_SUBLIST") {
      veiledAtReload = (reloads++ == 0 || veiledAtReload) && plan->isVisible() && board->isVisible();
    }
    return true;
  };
  server.Drop(1);
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 10000));
  EXPECT_TRUE(plan->isVisible());
  EXPECT_TRUE(board->isVisible());
  EXPECT_EQ(plan->geometry(), window->PlanView()->rect());
  EXPECT_EQ(board->geometry(), window->Form()->widgetStates->rect());
  EXPECT_TRUE(plan->Caption().contains("не обновляются"));
  EXPECT_NE(window->PlanView()->grab().toImage(), clear) << "the veil is not drawn";
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost() && reloads > 0 && !window->IsRefreshing(); }, 15000));
  EXPECT_TRUE(veiledAtReload) << "unveiled before the states were reloaded";
  EXPECT_FALSE(plan->isVisible());
  EXPECT_FALSE(board->isVisible());
}

// A command whose result does not come is told in the result line, naming the command and
// the object, with a row in the event table: past the bound on a live connection (the
// behaviour itself is a time), at once when the connection is lost. While the connection
// is lost no command is offered, also for an object selected meanwhile, and none goes; once
// the states are reloaded after the login they are offered again.
TEST_F(Outage, NoCommandIsOfferedWhileLostAndOneWithoutResultIsTold) {
  StartWindow(2);
  const auto selectWithActions = [&](int rtoID) {
    window->SelectRTO(window->UsedObject(rtoID));
    return window->CommandButtons().size() == 1;
  };
  const auto lastRow = [&] {
    TableModel* t = window->EventTable();
    QStringList texts;
    for (int c = 2; c < 5; ++c) texts << t->data(t->index(0, c), Qt::DisplayRole).toString();
    return texts.join(" | ").toStdString();
  };
  ASSERT_TRUE(selectWithActions(1));
  server.actionResult.clear();  // the controller never answers
  window->CommandButtons().first()->click();
  ASSERT_TRUE(server.WaitFor("ID_DO_ACTION"));
  const QString unanswered = "Нет ответа на команду: Поставить на охрану (Зона 1 : ШС 1)";
  EXPECT_TRUE(WaitUntil([&] { return window->statusBar()->currentMessage() == unanswered; }, SentActions::kAnswerMs + 5000))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(lastRow(), "Нет ответа на команду | Зона 1 : ШС 1 | Поставить на охрану");

  window->CommandButtons().first()->click();
  ASSERT_TRUE(server.WaitFor("ID_DO_ACTION", 2));
  server.mute = true;  // the server hangs
  ASSERT_TRUE(WaitUntil([&] { return window->IsConnectionLost(); }, 8000));
  EXPECT_TRUE(window->statusBar()->currentMessage().startsWith("Потеряно соединение с сервером. " + unanswered))
      << window->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(lastRow(), "Нет ответа на команду | Зона 1 : ШС 1 | Поставить на охрану");
  ASSERT_EQ(window->CommandButtons().size(), 1);
  EXPECT_FALSE(window->CommandButtons().first()->isEnabled()) << "a command offered while the connection is lost";
  window->CommandButtons().first()->click();
  ASSERT_TRUE(selectWithActions(2));
  EXPECT_FALSE(window->CommandButtons().first()->isEnabled()) << "offered for an object selected meanwhile";
  window->CommandButtons().first()->click();
  window->CommandPressed(257);  // as a click would, past the button

  ASSERT_TRUE(WaitUntil([&] { return server.CountOf("ID_AUTHORIZATION") > 1; }, 15000));
  EXPECT_TRUE(window->statusBar()->currentMessage().contains(unanswered)) << "told through the reconnection: "
      << window->statusBar()->currentMessage().toStdString();
  server.mute = false;
  ASSERT_TRUE(WaitUntil([&] { return !window->IsConnectionLost() && !window->IsRefreshing(); }, 15000));
  ASSERT_TRUE(WaitUntil([&] { return window->CommandButtons().first()->isEnabled(); }, 5000));
  EXPECT_EQ(server.CountOf("ID_DO_ACTION"), 2) << "a command went while the connection was lost";
  server.actionResult = "Выполнено";
  window->CommandButtons().first()->click();
  EXPECT_TRUE(WaitUntil([&] {
    return window->statusBar()->currentMessage() ==
           "Результат выполнения последней операции: Поставить на охрану (Зона 2 : ШС 2): Выполнено";
  }, 5000)) << window->statusBar()->currentMessage().toStdString();
}

}  // namespace
