/*
 * Builds an action from its id, type code and moved-in name.
 */
#include "rtoaction.h"

#include <utility>

RTOAction::RTOAction(int id, int rType, QString name) : ID(id), rtoType(rType), m_name(std::move(name)) {}
