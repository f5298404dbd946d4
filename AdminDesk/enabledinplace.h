#pragma once
// Controls are disabled while a request runs. Qt hands the focus of a control it disables
// to the next field, and the scroll area then scrolls to that field: the next click lands
// on another control. Here the focus waits on no widget instead, and returns to the control
// when it is enabled again, unless the user has put it elsewhere meanwhile.
class QWidget;

void SetEnabledInPlace(QWidget* control, bool enabled);
