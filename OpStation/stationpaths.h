#pragma once
// Paths of the workstation's installation files below its program directory. Names that
// come from the server or from armconf.dat become part of a path only as plain names, so
// no such name can lead out of Config/Planes or Config/Icons.
#include <QString>

namespace StationPaths {

// A single file or directory name: not empty, not "." or "..", no "/" or "\", no
// control characters.
bool IsPlainName(const QString& name);

// programDir + "/Config/Planes/" + fileName; empty when fileName is not a plain name.
QString PlanImage(const QString& programDir, const QString& fileName);
// The icon of an object state: .../Config/Icons/<drawType>/<signName>/<stateName>.bmp;
// empty when the icon set or the state name is not a plain name.
QString StateIcon(const QString& programDir, const QString& drawType, const QString& signName,
                  const QString& stateName);
// The draw type's fallback: .../Config/Icons/<drawType>/Default/default.bmp.
QString DefaultIcon(const QString& programDir, const QString& drawType);
// A plan reference's stored path, which must read "/Config/Icons/" followed by plain
// names; empty otherwise.
QString StoredIcon(const QString& programDir, const QString& storedPath);
// The alarm sound.
QString AlarmSound(const QString& programDir);

}  // namespace StationPaths
