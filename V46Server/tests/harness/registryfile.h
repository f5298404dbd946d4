#pragma once
// Writes RtoConfig.cfg images from the file's byte layout, independently of the server code.
#include <QByteArray>
#include <vector>

// `objects` objects shared out evenly among the `serials` (a divisor of `objects`): each
// controller's first object is its zone number 1, the others detectors 1, 2, ... of it;
// ids from 1 in that order.
QByteArray MakeRegistryFile(const std::vector<int>& serials, int objects);
