// Whole-file writes that replace the old file atomically: a reader sees the old bytes or
// the new ones, never a half-written file.
#pragma once

#include <QByteArray>
#include <QString>

namespace hall {

// Writes `bytes` as the whole content of `path` through a temporary file renamed over the
// old one. A failure is logged once (the path and the system's reason) and gives false;
// the old file is then left as it was.
bool SaveFileAtomically(const QString &path, const QByteArray &bytes);
// The same, not logged: on failure `failure` names the file and the system's reason, for a
// program that shows it instead (one without a log).
bool SaveFileAtomically(const QString &path, const QByteArray &bytes, QString &failure);

} // namespace hall
