/*
 * Holds one object event; the constructor moves its name, parameter and time in.
 */
#include "rtoevent.h"

#include <utility>

RTOEvent::RTOEvent(QString name, QString param, QDateTime dt)
    : m_Name(std::move(name)), m_Param(std::move(param)), m_DateTime(std::move(dt)) {}
