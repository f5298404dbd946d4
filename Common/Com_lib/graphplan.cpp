/*
 * Keeps a plan's icons in the order they were added; looking one up by id scans them all.
 */
#include "graphplan.h"

#include "visualizer.h"

GraphPlan::GraphPlan() = default;

void GraphPlan::AddVisualizer(Visualizer* vis) { m_Visualizers.append(vis); }

Visualizer* GraphPlan::GetVisualizer(int id) const {
  for (Visualizer* vis : m_Visualizers)
    if (vis->m_ID == id) return vis;
  return nullptr;
}
