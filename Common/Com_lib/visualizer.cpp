/*
 * Each icon kind sets its own sign name, and the icon owns and frees its pixmap.
 */
#include "visualizer.h"

#include <QPixmap>

Visualizer::Visualizer() : m_signName(QStringLiteral("Default")) {}

Visualizer::~Visualizer() { delete m_pix; }

void Visualizer::SetPixMap(QPixmap* pix) {
  if (pix == m_pix) return;
  delete m_pix;
  m_pix = pix;
}

VisualizerPlanRef::VisualizerPlanRef() { m_signName = QStringLiteral("plan_ref"); }
