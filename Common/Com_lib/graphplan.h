#pragma once
// A floor plan: its image and its icons.
#include <QList>
#include <QString>

class QPixmap;
class Visualizer;
class VisualizerPlanRef;

class GraphPlan {
 public:
  GraphPlan();
  GraphPlan(const GraphPlan&) = delete;
  GraphPlan& operator=(const GraphPlan&) = delete;

  void AddVisualizer(Visualizer* vis);
  QList<Visualizer*>* GetVisualizers() { return &m_Visualizers; }
  // The first icon with that id, or null.
  Visualizer* GetVisualizer(int id) const;

  QString fileName;
  QString gplanName;
  int planeID = 0;
  int m_numInList = 0;
  int m_lastVisID = 1;
  QPixmap* m_pix = nullptr;
  Visualizer* m_SelectedVis = nullptr;
  void* m_list_item = nullptr;
  QList<Visualizer*> m_Visualizers;
};
