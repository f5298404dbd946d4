/*
 * Re-emits the button's plain click as clicked(actionID), so one slot can serve every action
 * button.
 */
#include "commandbutton.h"

CCommandButton::CCommandButton(int actionID, const QString& name, QWidget* parent)
    : QPushButton(name, parent), m_Name(name), m_actionID(actionID) {
  connect(this, &QPushButton::clicked, this, &CCommandButton::onClick);
}

CCommandButton::~CCommandButton() { disconnect(this, &QPushButton::clicked, this, &CCommandButton::onClick); }

void CCommandButton::onClick() { emit clicked(m_actionID); }
