// The source table of the VNI data files: the 134 Vietnamese letters in glyph-table order,
// each as Unicode and as VNI bytes (data/vni/letters.tsv).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace hall::vnigen {

struct VniLetter
{
    QString unicode; // one character, NFC
    QByteArray vni;  // one or two bytes
};

// Reads and checks the table: 134 rows "index TAB letter TAB hex bytes" numbered from 0,
// lines starting with "#" skipped, row k + 67 the capital of row k. False with `error` set
// when anything is off.
bool ReadVniLetters(const QString &path, QList<VniLetter> &letters, QString &error);

} // namespace hall::vnigen
