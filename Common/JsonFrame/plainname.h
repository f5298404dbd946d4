#pragma once
// A text from a peer or a file that becomes part of a path must be one plain name, so that
// it cannot lead out of the directory it is meant for.
#include <QString>

// Not empty, not "." or "..", no "/" or "\", no control characters.
bool IsPlainName(const QString& name);
