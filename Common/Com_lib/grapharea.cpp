#include "grapharea.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include "graphplan.h"
#include "planframe.h"
#include "rtoobject.h"
#include "visualizer.h"

namespace {

constexpr int kBlinkMs = 500;
constexpr int kDragDelayMs = 200;
constexpr int kShortBlinkStartMs = 100;
constexpr int kShortBlinkStepMs = 100;
constexpr int kShortBlinkPhases = 10;  // five times hidden and shown again
constexpr qreal kIconZ = 1;

QTimer* NewTimer(GraphArea* owner, void (GraphArea::*slot)()) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, owner, slot);
  return timer;
}

void SetItemVisible(Visualizer* vis, bool visible) {
  if (vis->m_graphItem) vis->m_graphItem->setVisible(visible);
}

}  // namespace

GraphArea::GraphArea(QWidget* parent)
    : QGraphicsView(parent),
      m_qGraphicsScene(new QGraphicsScene(this)),
      m_BlinkVisTimer(NewTimer(this, &GraphArea::TimerBlinkSlot)),
      m_antiMoveTimer(NewTimer(this, &GraphArea::TimerAMSlot)),
      m_shortBlinkTimer(NewTimer(this, &GraphArea::TimerShortBlinkSlot)),
      m_programDir(QCoreApplication::applicationDirPath()) {
  // The frame always fits the view: nothing to scroll.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A plan drawn smaller or larger than its image keeps its thin lines and its texts.
  setRenderHint(QPainter::SmoothPixmapTransform);
  m_qGraphicsScene->setSceneRect(PlanFrame::Rect());
  setScene(m_qGraphicsScene);
}

// The plan may be gone before the view: the destructor does not touch it.
GraphArea::~GraphArea() = default;

QGraphicsPixmapItem* GraphArea::AddIconItem(Visualizer* vis) {
  QGraphicsPixmapItem* item = m_qGraphicsScene->addPixmap(*vis->m_pix);
  item->setZValue(kIconZ);
  vis->m_graphItem = item;
  return item;
}

// The icons of a plan whose items leave the scene must not point at them any more.
void GraphArea::DetachItems(GraphPlan* gp) {
  for (Visualizer* vis : gp->m_Visualizers) vis->m_graphItem = nullptr;
}

void GraphArea::ClearScene() {
  if (m_curGPlan) DetachItems(m_curGPlan);
  m_qGraphicsScene->clear();
  m_pixItemGP = nullptr;
}

void GraphArea::StopShortBlink() {
  m_shortBlinkTimer->stop();
  if (m_shortBlinkVis) SetItemVisible(m_shortBlinkVis, true);
  m_shortBlinkVis = nullptr;
  m_shortBlinkPhase = 0;
}

void GraphArea::LoadPlan(GraphPlan* gp) {
  if (!gp) return;
  m_BlinkVisTimer->stop();
  m_blinkingVisList.clear();
  StopShortBlink();
  ClearScene();
  m_curGPlan = gp;
  if (gp->m_pix && !gp->m_pix->isNull()) {
    m_pixItemGP = m_qGraphicsScene->addPixmap(*gp->m_pix);
    m_pixItemGP->setTransform(QTransform::fromScale(qreal(PlanFrame::kWidth) / gp->m_pix->width(),
                                                    qreal(PlanFrame::kHeight) / gp->m_pix->height()));
  }
  // A plan shown anew has no selection: an icon selected the last time it was shown must
  // not take the mark again at its next redraw, beside the one selected then.
  gp->m_SelectedVis = nullptr;
  for (Visualizer* vis : gp->m_Visualizers) {
    vis->m_isSelected = false;
    if (!vis->m_pix) continue;
    AddIconItem(vis);
    SetVisPos(vis, vis->x, vis->y);
    BlinkVisualizer(vis);
  }
  FitFrame();
}

// As large as the view allows, the same scale across and down; the view's alignment
// centres what is left over. At a view of the frame's size a unit is one pixel.
void GraphArea::FitFrame() {
  const QSizeF view = viewport()->size();
  const QRectF frame = sceneRect();
  if (view.isEmpty() || frame.isEmpty()) return;
  const qreal scale = qMin(view.width() / frame.width(), view.height() / frame.height());
  setTransform(QTransform::fromScale(scale, scale));
}

void GraphArea::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  FitFrame();
}

void GraphArea::ClearArea() {
  if (!m_pixItemGP) return;
  m_BlinkVisTimer->stop();
  m_blinkingVisList.clear();
  StopShortBlink();
  ClearScene();
}

Visualizer* GraphArea::AddVisualizer(QPixmap* pixmap, QString fname, long rtoID, int x, int y) {
  if (!m_curGPlan || !pixmap) return nullptr;
  Visualizer* vis = rtoID < 0 ? new VisualizerPlanRef : new Visualizer;
  vis->m_fileName = fname;
  vis->SetPixMap(pixmap);
  AddIconItem(vis);
  vis->m_ID = m_curGPlan->m_lastVisID++;
  vis->m_rtoObjID = int(rtoID);
  m_curGPlan->AddVisualizer(vis);
  SetVisPos(vis, x, y);
  return vis;
}

Visualizer* GraphArea::AddVisualizer(RTOObject* rto, int x, int y) {
  if (!m_curGPlan || !rto) return nullptr;
  auto* vis = new Visualizer;
  const QString path =
      m_programDir + "/Config/Icons/" + rto->m_drawType + "/" + vis->m_signName + "/" + rto->m_defaultFileName;
  auto* pix = new QPixmap(path);
  if (!pix->isNull()) pix->setMask(pix->createHeuristicMask(true));
  vis->m_fileName = path;
  vis->SetPixMap(pix);
  AddIconItem(vis);
  vis->m_ID = m_curGPlan->m_lastVisID++;
  vis->m_rtoObjID = rto->m_ID;
  m_curGPlan->AddVisualizer(vis);
  SetVisPos(vis, x, y);
  return vis;
}

void GraphArea::RemoveVisualizer(Visualizer* vis) {
  if (!vis) return;
  if (m_shortBlinkVis == vis) StopShortBlink();
  m_blinkingVisList.removeAll(vis);
  if (m_blinkingVisList.isEmpty()) m_BlinkVisTimer->stop();
  if (m_curGPlan && m_curGPlan->m_SelectedVis == vis) m_curGPlan->m_SelectedVis = nullptr;
  if (vis->m_graphItem) {
    m_qGraphicsScene->removeItem(vis->m_graphItem);
    delete vis->m_graphItem;
  }
  delete vis;
}

void GraphArea::ChangeVisualizer(Visualizer* vis) {
  if (!m_curGPlan || !vis) return;
  if (m_shortBlinkVis == vis) StopShortBlink();
  if (vis->m_graphItem) {
    m_qGraphicsScene->removeItem(vis->m_graphItem);
    delete vis->m_graphItem;
    vis->m_graphItem = nullptr;
  }
  if (vis->m_pix) {
    AddIconItem(vis);
    SetVisPos(vis, vis->x, vis->y);
    if (vis->m_isSelected) Mark(vis);
  }
  BlinkVisualizer(vis);
}

// An icon drawn outside the frame could be neither seen nor clicked, and one stored there (an
// older file, another tool) may be the one in alarm: a drawn icon stands whole inside the
// frame, at the nearest place to the one given.
void GraphArea::SetVisPos(Visualizer* vis, qreal x, qreal y) {
  if (!vis) return;
  QPointF at(x, y);
  if (vis->m_graphItem) at = PlanFrame::NearestInside(at, vis->m_graphItem->boundingRect().size());
  vis->x = at.x();
  vis->y = at.y();
  if (vis->m_graphItem) vis->m_graphItem->setPos(at);
}

void GraphArea::Mark(Visualizer* vis) {
  if (vis->m_graphItem) vis->m_graphItem->setGraphicsEffect(new QGraphicsDropShadowEffect);
}

void GraphArea::Unmark(Visualizer* vis) {
  if (vis->m_graphItem) vis->m_graphItem->setGraphicsEffect(nullptr);
}

void GraphArea::MakeSelected(Visualizer* vis) {
  Visualizer* old = m_curGPlan->m_SelectedVis;
  if (old && old->m_ID != vis->m_ID) {
    Unmark(old);
    old->m_isSelected = false;
  }
  m_curGPlan->m_SelectedVis = vis;
  vis->m_isSelected = true;
  Mark(vis);
}

void GraphArea::ClearSelection() {
  if (!m_curGPlan || !m_curGPlan->m_SelectedVis) return;
  Unmark(m_curGPlan->m_SelectedVis);
  m_curGPlan->m_SelectedVis->m_isSelected = false;
  m_curGPlan->m_SelectedVis = nullptr;
}

void GraphArea::SelectVis(Visualizer* vis, int shortBlink) {
  if (!m_curGPlan || !vis) return;
  MakeSelected(vis);
  if (shortBlink > 0) {
    StopShortBlink();
    m_shortBlinkVis = vis;
    m_shortBlinkTimer->start(kShortBlinkStartMs);
  }
}

Visualizer* GraphArea::SelectVis(qreal x, qreal y) {
  if (!m_curGPlan) return nullptr;
  for (Visualizer* vis : m_curGPlan->m_Visualizers) {
    QGraphicsPixmapItem* item = vis->m_graphItem;
    if (item && item->contains(QPointF(x, y) - item->pos())) {
      MakeSelected(vis);
      return vis;
    }
  }
  return nullptr;
}

void GraphArea::BlinkVisualizer(Visualizer* vis) {
  if (!vis) return;
  auto sameID = [vis](Visualizer* other) { return other->m_ID == vis->m_ID; };
  if (vis->m_Blinking && std::any_of(m_blinkingVisList.begin(), m_blinkingVisList.end(), sameID)) return;
  const bool wasRunning = m_BlinkVisTimer->isActive();
  m_BlinkVisTimer->stop();
  if (vis->m_Blinking) {
    if (m_blinkingVisList.isEmpty()) m_BlinkVisTimer->start(kBlinkMs);
    m_blinkingVisList.append(vis);
    m_revBlink = 0;
  } else {
    m_blinkingVisList.erase(std::remove_if(m_blinkingVisList.begin(), m_blinkingVisList.end(), sameID),
                            m_blinkingVisList.end());
    SetItemVisible(vis, true);
  }
  if (wasRunning) m_BlinkVisTimer->start(kBlinkMs);
  if (m_blinkingVisList.isEmpty()) m_BlinkVisTimer->stop();
}

void GraphArea::TimerBlinkSlot() {
  ++m_revBlink;
  const bool visible = m_revBlink % 2 == 0;
  for (Visualizer* vis : m_blinkingVisList) SetItemVisible(vis, visible);
}

void GraphArea::TimerAMSlot() {
  m_movVis = true;
  m_antiMoveTimer->stop();
}

// Hides the icon on even phases and shows it on odd ones, every 100 ms, ending visible:
// the same one second as five hide-and-show waits, without a nested event loop.
void GraphArea::TimerShortBlinkSlot() {
  if (!m_shortBlinkVis || m_shortBlinkPhase >= kShortBlinkPhases) {
    StopShortBlink();
    return;
  }
  SetItemVisible(m_shortBlinkVis, m_shortBlinkPhase % 2 == 1);
  ++m_shortBlinkPhase;
  m_shortBlinkTimer->start(kShortBlinkStepMs);
}

void GraphArea::mousePressEvent(QMouseEvent* event) {
  m_movVis = false;
  if (!m_curGPlan) return;
  const QPointF scenePos = mapToScene(event->pos());
  Visualizer* hit = SelectVis(scenePos.x(), scenePos.y());
  if (!hit) return;
  m_selVisPressed = event->pos();
  m_pressScene = scenePos;
  emit visSelected(hit->m_ID);
  m_antiMoveTimer->start(kDragDelayMs);
}

void GraphArea::mouseMoveEvent(QMouseEvent* event) {
  if (m_visNotMove || !m_movVis || !m_curGPlan || !m_curGPlan->m_SelectedVis) return;
  Visualizer* vis = m_curGPlan->m_SelectedVis;
  qDebug() << "mouseMoveEvent";
  if (!vis->m_graphItem) return;
  const QPointF scenePos = mapToScene(event->pos());
  const QPointF next = QPointF(vis->x, vis->y) - (m_pressScene - scenePos);
  if (PlanFrame::Holds(next, vis->m_graphItem->boundingRect().size())) {
    SetVisPos(vis, next.x(), next.y());
    m_selVisPressed = event->pos();
    m_pressScene = scenePos;
  }
}

void GraphArea::mouseReleaseEvent(QMouseEvent*) {
  m_movVis = false;
  qDebug() << "mouseReleaseEvent";
}
