// The designer's field and logo lists: pressing on an entry and moving drags its token
// ("$VAR(n)", "$BMP(file)") as plain text.
#pragma once

#include <QListWidget>

namespace hall {

class TokenList final : public QListWidget
{
    Q_OBJECT

public:
    explicit TokenList(QWidget *parent = nullptr);

    // Adds an entry that drags `token`.
    void AddToken(const QString &caption, const QString &token);
    static QString TokenOf(const QListWidgetItem *item);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
};

} // namespace hall
