// The last information each unit showed (Display.LastInfo), written as it changes and read
// back at start: a counter's current ticket as its rData ID ("0" for none), a main
// display's information text. Rows are addressed by d_Id: a counter and a main display may
// share a d_Number.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>

namespace hall {

class Database;
class DbWork;

// Writes LastInfo of the Display row `dId`. False when the write failed (logged) or no
// such row exists.
bool SetDisplayLastInfo(Database &db, int32_t dId, const QByteArray &text);

// Its statement in a work of the caller's: the rows changed (0: no such row), -1 on failure.
int WriteLastInfo(DbWork &work, int32_t dId, const QByteArray &text);

// LastInfo of the Display row `dId` into `text`: empty for no row or a null column. False
// (logged, `text` emptied) when it could not be read, so a restore can tell a failure
// from a unit that showed nothing.
bool GetDisplayLastInfo(Database &db, int32_t dId, QByteArray &text);

// LastInfo of every Display row in one read, by d_Id (a null column as empty text). False
// (logged, `texts` emptied) when it could not be read.
bool GetDisplayLastInfos(Database &db, std::map<int32_t, QByteArray> &texts);

} // namespace hall
