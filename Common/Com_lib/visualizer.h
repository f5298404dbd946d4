#pragma once
// An icon on a plan: the object (or, with a negative object id, the plan reference) it
// shows, its position and image.
#include <QString>

class QGraphicsPixmapItem;
class QPixmap;

class Visualizer {
 public:
  Visualizer();
  virtual ~Visualizer();
  Visualizer(const Visualizer&) = delete;
  Visualizer& operator=(const Visualizer&) = delete;

  QPixmap* GetPixMap() const { return m_pix; }
  // Frees the current image and keeps pix, which the icon owns from then on.
  void SetPixMap(QPixmap* pix);

  QString m_fileName;
  QString m_signName;
  int m_ID = 0;
  int m_rtoType = 0;
  int m_rtoObjID = 0;
  double x = 0;
  double y = 0;
  int m_planID = -1;
  QGraphicsPixmapItem* m_graphItem = nullptr;  // the plan view's item; not owned
  bool m_isSelected = false;
  bool m_Blinking = false;
  QPixmap* m_pix = nullptr;  // owned
};

// An icon that opens another plan.
class VisualizerPlanRef : public Visualizer {
 public:
  VisualizerPlanRef();
};
