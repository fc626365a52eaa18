// The window "Display Message": the texts of the numbered messages a counter's display
// shows on the key "z". Edited as Unicode, stored as VNI bytes. "&New Message" adds the next
// number (a new database has none); rows are not deleted here, and their numbers are
// read-only. An edited row is written when the user
// leaves it and when the window closes; the engine reads each message from the table when
// it is asked for, so the next request shows the new text.
#pragma once

#include <QDialog>

namespace Ui {
class frmMessage;
}

namespace hall {

class Database;
class EditedGrid;
struct UniVniTable;

class frmMessage : public QDialog
{
    Q_OBJECT

public:
    // `db` and `uniVni` must outlive the window. Every showing reads the table afresh.
    frmMessage(Database &db, const UniVniTable &uniVni, QWidget *parent = nullptr);
    ~frmMessage() override;

protected:
    void showEvent(QShowEvent *event) override;

public slots:
    void done(int result) override;

private:
    void Load();
    // "&New Message": the pending edits written, a row with the next number added and its
    // text's editor opened.
    void OnAddMessage();

    Ui::frmMessage *m_ui = nullptr;
    Database &m_db;
    EditedGrid *m_grid = nullptr;
};

} // namespace hall
