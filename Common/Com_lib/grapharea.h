#pragma once
// A floor plan on screen: the plan image with its icons, selection, dragging and blinking. The scene
// is the plan's frame (planframe.h): the image is stretched to it, icons stand at their
// positions in it, and the view shows the whole frame as large as it fits, keeping the
// aspect ratio, at every size of the view.
#include <QGraphicsView>
#include <QList>
#include <QPoint>
#include <QString>

class GraphPlan;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QPixmap;
class QTimer;
class RTOObject;
class Visualizer;

class GraphArea : public QGraphicsView {
  Q_OBJECT
 public:
  explicit GraphArea(QWidget* parent = nullptr);
  ~GraphArea() override;

  void SetNoMove(bool move) { m_visNotMove = move; }
  void LoadPlan(GraphPlan* gp);
  void ClearArea();
  // A new icon on the current plan (owning pixmap), placed at (x, y); null without a plan.
  Visualizer* AddVisualizer(QPixmap* pixmap, QString fname, long rtoID, int x, int y);
  // A new icon for rto with the image of its type's default icon set.
  Visualizer* AddVisualizer(RTOObject* rto, int x, int y);
  // Deletes the icon's item and the icon; the caller takes it out of its plan first.
  void RemoveVisualizer(Visualizer* vis);
  // Redraws an icon after a change of its image or blinking flag.
  void ChangeVisualizer(Visualizer* vis);
  void SetVisPos(Visualizer* vis, qreal x, qreal y);
  // Selects vis; with shortBlink > 0 it blinks briefly to draw the eye.
  void SelectVis(Visualizer* vis, int shortBlink);
  // No icon of the current plan is selected any more.
  void ClearSelection();
  // Hit test in scene coordinates on the icons' shapes; selects and returns the icon hit.
  Visualizer* SelectVis(qreal x, qreal y);
  void BlinkVisualizer(Visualizer* vis);

  // The program directory for the icon files (default: the executable's directory).
  void SetProgramDir(const QString& dir) { m_programDir = dir; }
  GraphPlan* CurrentPlan() const { return m_curGPlan; }
  QGraphicsPixmapItem* PlanImageItem() const { return m_pixItemGP; }
  const QList<Visualizer*>& BlinkingList() const { return m_blinkingVisList; }

 signals:
  void visSelected(int id);

 public slots:
  void TimerBlinkSlot();
  void TimerAMSlot();
  void TimerShortBlinkSlot();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // A new size only scales the frame: items, selection and blinking stay as they are.
  void resizeEvent(QResizeEvent* event) override;

 private:
  QGraphicsPixmapItem* AddIconItem(Visualizer* vis);
  void Mark(Visualizer* vis);
  void Unmark(Visualizer* vis);
  void MakeSelected(Visualizer* vis);
  void StopShortBlink();
  void DetachItems(GraphPlan* gp);
  void ClearScene();
  void FitFrame();

  GraphPlan* m_curGPlan = nullptr;
  QGraphicsPixmapItem* m_pixItemGP = nullptr;
  QGraphicsScene* m_qGraphicsScene = nullptr;
  bool m_movVis = false;
  bool m_visNotMove = false;
  QTimer* m_BlinkVisTimer = nullptr;
  QTimer* m_antiMoveTimer = nullptr;
  QTimer* m_shortBlinkTimer = nullptr;
  int m_revBlink = 0;
  QList<Visualizer*> m_blinkingVisList;
  Visualizer* m_shortBlinkVis = nullptr;
  QPoint m_selVisPressed;
  QPointF m_pressScene;  // the press or last drag step in scene coordinates
  int m_shortBlinkPhase = 0;
  QString m_programDir;
};
