// File names with one canonical spelling each, found whatever their case on disk: a data
// folder brought over from another install mixes "log"/"Log" and "voice.ini"/"Voice.ini".
#pragma once

#include <QString>

namespace hall {

// The path of `name` inside `folder`: the entry that exists there under any case of the
// name (the canonical spelling first when several do), or the canonical spelling when none
// exists yet, so a file created through it gets that spelling.
QString FindFileNoCase(const QString &folder, const QString &name);

} // namespace hall
